// The keys of the web's video players: Space and k play and pause (and start), f goes full screen and back,
// ? shows the keys; Escape closes what is open (the keys, the chapter list), then leaves full screen, and
// only then ends the run, whose moment the next run starts from; any other key starts. During a run the
// rest of the video players' keys (a table of run keys), each key showing the controls. A control that
// needs a key (a button's Enter and space, the volume slider's arrows) keeps it.
import { closeChapterList, jumpSeconds, togglePlay } from './controls/controls.js';
import { showControls } from './controls/timebar.js';
import { leaveFullScreen, toggleFullScreen } from './full_screen.js';
import { player } from './player.js';

const keysHelp = document.getElementById('keys-help');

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
    [' ', togglePlay],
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
    if (event.key === '?') {
        keysHelp.hidden = !keysHelp.hidden;
        return;
    }
    if (event.key === 'Escape') {
        if (!keysHelp.hidden) {
            keysHelp.hidden = true;
        } else if (!closeChapterList() && !leaveFullScreen()) {
            player.stop();
        }
        return;
    }
    if (focusKeys.has(event.key)) {
        showControls();
        return;
    }
    if (!player.running) {
        // Space would scroll, f would go full screen: here they start, as any key does.
        event.preventDefault();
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
