// Pause and resume: the picture holds a frame of a steady 60 fps run and the music's source stops; going on
// is a jump to the held moment, so the music takes up at the matching sample as after any jump. While
// paused a jump or a frame step draws its frame at once. A hidden tab pauses the run and coming back
// leaves it paused. What happens is told on session.events ('pause', 'resume').
import { runSeconds } from './clock.js';
import { joinMusic, stopMusic } from './music_player.js';
import { moveTo } from './run.js';

const holdFps = 60; // a held frame, and a frame step, is one of a steady run at this rate

function tell(session, what) {
    session.events.dispatchEvent(new Event(what));
}

// The frame of a steady run at the given second, drawn now and held; the run's time stands there.
function holdFrame(session, frame) {
    session.heldFrame = Math.max(0, frame);
    session.floorSeconds = session.heldFrame / holdFps;
    session.module._glimJump(session.heldFrame, holdFps);
    session.module._glimDrawFrames(session.heldFrame, session.heldFrame, holdFps);
}

// A jump while paused: the first frame at or after the moment, as a jump during a run shows it.
export function holdAt(session, seconds) {
    holdFrame(session, Math.ceil(seconds * holdFps - 1e-9));
}

export function pause(session) {
    if (!session.running || session.paused) {
        return;
    }
    // The frame under way when the viewer paused, not the one after it.
    const frame = Math.floor(runSeconds(session) * holdFps + 1e-9);
    stopMusic(session);
    session.paused = true;
    holdFrame(session, frame);
    tell(session, 'pause');
}

export function resume(session) {
    if (!session.running || !session.paused) {
        return;
    }
    if (session.audio && session.audio.context) {
        // Inside the viewer's gesture, where the browser asks for one.
        session.audio.context.resume().catch(function () {});
    }
    session.paused = false;
    moveTo(session, session.heldFrame / holdFps);
    // Music that arrived while the run was paused joins it now.
    joinMusic(session);
    tell(session, 'resume');
}

export function togglePause(session) {
    if (session.paused) {
        resume(session);
    } else {
        pause(session);
    }
}

// A step of whole 60 fps frames back or on, pausing the run first.
export function stepFrames(session, frames) {
    if (!session.running) {
        return;
    }
    pause(session);
    holdFrame(session, session.heldFrame + frames);
    session.jumps++;
    tell(session, 'move');
}

export function setUpPause(session) {
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') {
            pause(session);
        }
    });
    // A new size clears the picture: the held frame is drawn again at it.
    const redraw = function () {
        if (session.running && session.paused) {
            holdFrame(session, session.heldFrame);
        }
    };
    window.addEventListener('resize', redraw);
    document.addEventListener('fullscreenchange', redraw);
    session.events.addEventListener('end', function () { session.paused = false; });
}
