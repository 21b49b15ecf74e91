// The screen kept awake while the demo plays, as a playing video keeps it: a screen wake lock taken when
// the player plays and let go when it pauses or ends. The browser lets it go itself when the page is
// hidden; it is taken again when the page shows while the demo plays. Where the browser has no wake lock,
// or refuses one, nothing is done.
import { player } from './player.js';

let lock = null; // the lock held
let asking = false; // a request is on its way
let wanted = false;

function take() {
    wanted = true;
    if (!navigator.wakeLock || lock || asking || document.visibilityState !== 'visible') {
        return;
    }
    asking = true;
    navigator.wakeLock.request('screen').then(function (taken) {
        asking = false;
        taken.onrelease = function () {
            if (lock === taken) {
                lock = null;
            }
        };
        lock = taken;
        if (!wanted) {
            letGo();
        }
    }, function () {
        asking = false;
    });
}

function letGo() {
    wanted = false;
    if (lock) {
        const held = lock;
        lock = null;
        held.release().catch(function () {});
    }
}

export function setUpWakeLock() {
    player.addEventListener('play', take);
    player.addEventListener('pause', letGo);
    player.addEventListener('ended', letGo);
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible' && !player.paused) {
            take();
        }
    });
}
