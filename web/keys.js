// The keys: space for full screen (and a start), Escape to end the demo as on the desktop, any other key
// to start; during a run Left and Right 10 s back or on and Home the start, each key showing the
// controls. A key of a new control is one more row in the table of run keys.
import { runSeconds } from './clock.js';
import { end, moveTo, requestStart } from './run.js';
import { showControls } from './timebar.js';

const stepSeconds = 10; // Left and Right

function requestFullScreen() {
    const page = document.documentElement;
    if (!document.fullscreenElement && page.requestFullscreen) {
        page.requestFullscreen().catch(function () {});
    }
}

// The keys a run takes, each with what it does; the browser's own use of the key is kept from it.
const runKeys = new Map([
    ['ArrowLeft', function (session) { moveTo(session, runSeconds(session) - stepSeconds); }],
    ['ArrowRight', function (session) { moveTo(session, runSeconds(session) + stepSeconds); }],
    ['Home', function (session) { moveTo(session, 0); }],
]);

function onKey(session, event) {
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
