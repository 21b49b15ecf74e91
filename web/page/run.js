// A run of the demo: started on the viewer's click or key (from the address's moment), moved to any moment
// with its music at the matching sample, and ended as on the desktop, a fresh program then waiting for
// the next. What a run does is told on session.events ('move', 'start', 'end'), where the time bar and
// the controls listen. A paused run moves too, its picture held at the frame of the moment.
import { keptMoment, readMoment } from './address.js';
import { scheduledEndSeconds } from './chapters.js';
import { runSeconds } from './clock.js';
import { playMusicFrom, resumeAudio, stopMusic, watchOutput } from './music_player.js';
import { holdAt } from './pause.js';
import { makeProgram } from './program.js';
import { fail, sayEnded, showMessage, showNotice, showProgress, showProgressBar } from './screen.js';

const jumpFps = 60; // a jump shows what a steady run at this rate shows
const addressEveryMs = 250; // how often the address is brought to the run's second

// The address's fragment as the page last wrote or took it. One that differs was typed and its hashchange
// is still to come: written over before then, a viewer who types the second the run is about to leave
// would see the address already at that second, and typing it again would change nothing.
let shownHash = location.hash;

function writeAddress(url) {
    history.replaceState(null, '', url);
    shownHash = location.hash;
}

function tell(session, what) {
    session.events.dispatchEvent(new Event(what));
}

// The picture and the clock at `seconds` of the run: the state of the frames before it set without
// drawing them, the music at the matching sample.
export function moveTo(session, seconds) {
    seconds = Math.max(0, seconds);
    if (session.paused) {
        holdAt(session, seconds);
        session.jumps++;
        tell(session, 'move');
        return;
    }
    session.module._glimJump(Math.ceil(seconds * jumpFps - 1e-9), jumpFps);
    session.floorSeconds = seconds;
    if (session.clock === 'audio') {
        playMusicFrom(session, seconds);
    } else {
        session.pageStart = performance.now() - seconds * 1000;
    }
    session.jumps++;
    tell(session, 'move');
}

// The moment an address names, kept to the scheduled part; one that is not a number is set aside with
// a short word (the run then starts at the beginning, or goes on where it is).
function addressMoment(session, moment, otherwise) {
    if (moment.bad !== undefined) {
        return { note: '#t= wants seconds, not ' + moment.bad + ': ' + otherwise + '.' };
    }
    if (moment.seconds === undefined) {
        return {};
    }
    return { seconds: keptMoment(moment.seconds, scheduledEndSeconds(session.wallToDemo)) };
}

// A click or key on the start screen: a run now, or as soon as the program is ready.
export function requestStart(session) {
    if (session.running || session.failed) {
        return;
    }
    if (session.audio && session.audio.context) {
        // Inside the gesture, so that the browser lets the sound start.
        session.audio.context.resume().catch(function () {});
    }
    session.startWanted = true;
    if (session.canStart) {
        start(session);
    } else if (!session.ended) {
        showProgress(session);
    }
}

async function start(session) {
    if (session.running || !session.canStart) {
        return;
    }
    session.startWanted = false;
    session.running = true;
    session.runCount++;
    showNotice(false);
    const from = addressMoment(session, session.address.moment, 'the demo starts at the beginning');
    const withMusic = await resumeAudio(session) && !!session.audio.buffer;
    // Escape while the sound was being started has ended this run already.
    if (!session.running) {
        return;
    }
    session.clock = withMusic ? 'audio' : 'page';
    session.ended = false;
    moveTo(session, from.seconds || 0);
    session.module._glimStart();
    if (withMusic) {
        watchOutput(session);
    }
    if (from.note) {
        showMessage(from.note, 'moment');
    }
    if (session.musicState === 'failed' && session.audio.problem) {
        showMessage(session.audio.problem, 'music');
    } else if (!withMusic && session.musicDecoding) {
        showMessage('The page is still decoding the music: the demo starts without it, and the music joins ' +
                    'in step as soon as it is ready.', 'music');
    } else if (!withMusic && session.musicState === 'loading') {
        showMessage('The music is still loading: the demo starts without it, and the music joins in step ' +
                    'as soon as it has arrived.', 'music');
    }
    tell(session, 'start');
}

// The run stops where it is: picture and music, and the address no longer follows it.
function stopRun(session) {
    session.running = false;
    stopMusic(session);
    if (session.audio && session.audio.context) {
        session.audio.context.suspend();
    }
    session.clock = 'none';
    session.floorSeconds = 0;
}

// Escape ends the demo as on the desktop: picture and music stop; a fresh program waits for another run.
export function end(session) {
    if (!session.running) {
        return;
    }
    stopRun(session);
    session.ended = true;
    session.module._glimStop();
    // The address no longer names a moment: the next run starts from the beginning.
    writeAddress(location.pathname + location.search);
    session.address.moment = {};
    tell(session, 'end');
    sayEnded();
    session.canStart = false;
    session.startWanted = false;
    makeProgram(session).then(function () { programMade(session); },
                              function (error) { fail(session, error.message); });
}

// A program is ready: the start screen says so, and a start asked for meanwhile is taken.
export function programMade(session) {
    if (session.failed) {
        return;
    }
    session.canStart = true;
    showProgressBar(session.loaded < session.total);
    if (!session.ended) {
        showProgress(session);
    }
    if (session.startWanted) {
        start(session);
    }
}

// What runs follow once the page is up. The address carries the run's moment, so that it can be shared;
// a moment typed into it moves the run there. A program that stopped on an error of its own ends the run
// where it is.
export function setUpRuns(session) {
    let shownSecond = -1;
    setInterval(function () {
        if (!session.running || session.clock === 'none') {
            shownHash = location.hash;
            return;
        }
        const second = Math.floor(runSeconds(session));
        if (second !== shownSecond && location.hash === shownHash) {
            shownSecond = second;
            writeAddress('#t=' + second);
        }
    }, addressEveryMs);
    // The moment the viewer gave, from the event: by the time it is handled, the address may have been
    // typed again.
    window.addEventListener('hashchange', function (event) {
        shownHash = location.hash;
        session.address.moment = readMoment(new URL(event.newURL).hash);
        if (!session.running) {
            return;
        }
        const to = addressMoment(session, session.address.moment, 'the demo goes on where it is');
        if (to.note) {
            showMessage(to.note, 'moment');
        } else if (to.seconds !== undefined && Math.floor(runSeconds(session)) !== Math.floor(to.seconds)) {
            moveTo(session, to.seconds);
        }
    });
    session.events.addEventListener('abort', function () {
        if (session.running) {
            stopRun(session);
            tell(session, 'end');
        }
    });
}
