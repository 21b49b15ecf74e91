// The keys: space for full screen (and a start), Escape to end the demo as on the desktop, any other key
// to start; during a run the keys of video players (a table of run keys), each key showing the controls.
// A control that needs a key (a button's Enter and space, the volume slider's arrows) keeps it.
import { jumpSeconds, togglePlay } from './controls/controls.js';
import { showControls } from './controls/timebar.js';
import { enterFullScreen, toggleFullScreen } from './full_screen.js';
import { player } from './player.js';

// Keys that only move the focus or change another key: they start nothing.
const focusKeys = new Set(['Tab', 'Shift', 'Control', 'Alt', 'Meta']);
const sliderKeys = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp',
                            'PageDown']);
const volumeStep = 0.1; // Up and Down

function jumpBy(seconds) {
    player.currentTime = player.currentTime + seconds;
}

// A share of the scheduled part, for the digit keys.
function jumpToShare(share) {
    player.currentTime = share * player.duration;
}

// The keys a run takes, each with what it does; the browser's own use of the key is kept from it.
const runKeys = new Map([
    ['k', togglePlay],
    ['MediaPlayPause', togglePlay],
    ['m', function () { player.muted = !player.muted; }],
    ['f', toggleFullScreen],
    ['j', function () { jumpBy(-jumpSeconds); }],
    ['l', function () { jumpBy(jumpSeconds); }],
    ['ArrowLeft', function () { jumpBy(-jumpSeconds); }],
    ['ArrowRight', function () { jumpBy(jumpSeconds); }],
    [',', function () { player.stepFrames(-1); }],
    ['.', function () { player.stepFrames(1); }],
    ['Home', function () { player.currentTime = 0; }],
    ['End', function () { jumpToShare(1); }],
    ['ArrowUp', function () { player.volume = player.volume + volumeStep; }],
    ['ArrowDown', function () { player.volume = player.volume - volumeStep; }],
]);
for (let digit = 0; digit <= 9; digit++) {
    runKeys.set(String(digit), function () { jumpToShare(digit / 10); });
}

function controlNeeds(event) {
    const target = event.target;
    if (!(target instanceof Element)) {
        return false;
    }
    if (target.matches('input[type="range"]')) {
        return sliderKeys.has(event.key);
    }
    return target.matches('button') && (event.key === 'Enter' || event.key === ' ');
}

function onKey(event) {
    if (controlNeeds(event) || event.ctrlKey || event.altKey || event.metaKey) {
        showControls();
        return;
    }
    if (event.key === ' ') {
        event.preventDefault();
        enterFullScreen();
        if (!player.running) {
            player.play();
        }
        return;
    }
    if (event.key === 'Escape') {
        player.stop();
        return;
    }
    if (focusKeys.has(event.key)) {
        showControls();
        return;
    }
    if (!player.running) {
        player.play();
        return;
    }
    const action = runKeys.get(event.key);
    if (action) {
        event.preventDefault();
        action();
    }
    showControls();
}

export function setUpKeys() {
    window.addEventListener('keydown', onKey);
}
