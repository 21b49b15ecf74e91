// The keys: space for full screen (and a start), Escape to end the demo as on the desktop, any other key
// to start; during a run the keys of video players (a table of run keys), each key showing the controls.
// A control that needs a key (a button's Enter and space, the volume slider's arrows) keeps it.
import { scheduledEndSeconds } from './chapters.js';
import { runSeconds } from './clock.js';
import { jumpSeconds, toggleFullScreen } from './controls/controls.js';
import { stepFrames, togglePause } from './pause.js';
import { end, moveTo, requestStart } from './run.js';
import { showControls } from './controls/timebar.js';
import { stepVolume, toggleMute } from './controls/volume.js';

// Keys that only move the focus or change another key: they start nothing.
const focusKeys = new Set(['Tab', 'Shift', 'Control', 'Alt', 'Meta']);
const sliderKeys = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp',
                            'PageDown']);

function requestFullScreen() {
    const page = document.documentElement;
    if (!document.fullscreenElement && page.requestFullscreen) {
        page.requestFullscreen().catch(function () {});
    }
}

function jumpBy(session, seconds) {
    moveTo(session, runSeconds(session) + seconds);
}

// A share of the scheduled part, for the digit keys.
function jumpToShare(session, share) {
    moveTo(session, share * scheduledEndSeconds(session.wallToDemo));
}

// The keys a run takes, each with what it does; the browser's own use of the key is kept from it.
const runKeys = new Map([
    ['k', togglePause],
    ['MediaPlayPause', togglePause],
    ['m', toggleMute],
    ['f', toggleFullScreen],
    ['j', function (session) { jumpBy(session, -jumpSeconds); }],
    ['l', function (session) { jumpBy(session, jumpSeconds); }],
    ['ArrowLeft', function (session) { jumpBy(session, -jumpSeconds); }],
    ['ArrowRight', function (session) { jumpBy(session, jumpSeconds); }],
    [',', function (session) { stepFrames(session, -1); }],
    ['.', function (session) { stepFrames(session, 1); }],
    ['Home', function (session) { moveTo(session, 0); }],
    ['End', function (session) { jumpToShare(session, 1); }],
    ['ArrowUp', function (session) { stepVolume(session, 1); }],
    ['ArrowDown', function (session) { stepVolume(session, -1); }],
]);
for (let digit = 0; digit <= 9; digit++) {
    runKeys.set(String(digit), function (session) { jumpToShare(session, digit / 10); });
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

function onKey(session, event) {
    if (controlNeeds(event) || event.ctrlKey || event.altKey || event.metaKey) {
        showControls(session);
        return;
    }
    if (event.key === ' ') {
        event.preventDefault();
        requestFullScreen();
        if (!session.running) {
            requestStart(session);
        }
        return;
    }
    if (event.key === 'Escape') {
        end(session);
        return;
    }
    if (focusKeys.has(event.key)) {
        showControls(session);
        return;
    }
    if (!session.running) {
        requestStart(session);
        return;
    }
    const action = runKeys.get(event.key);
    if (action) {
        event.preventDefault();
        action(session);
    }
    showControls(session);
}

export function setUpKeys(session) {
    window.addEventListener('keydown', function (event) { onKey(session, event); });
}
