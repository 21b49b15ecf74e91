// The page around the demo: reads its address, makes the one session record that its modules share,
// and starts either the player (loads and checks the program and the music with visible progress, starts
// picture and music on the first click or key, keeps the picture 4:3, jumps to any moment, ends on
// Escape) or, with ?at, the test interface. window.glim is a read-only view of the session for the tests
// and anyone checking the page; anything that goes wrong is said in words.
import { readAddress, sizeBeyondContext } from './address.js';
import { setUpKeys } from './keys.js';
import { fetchManifest, watchForStalls } from './loading.js';
import { joinMusic, loadMusic, setLoop } from './music_player.js';
import { setUpPlayer } from './player.js';
import { loadProgramFiles, makeContext, makeProgram, sizeCanvas } from './program.js';
import { programMade, requestStart, setUpRuns } from './run.js';
import { fail, showMessage, showProgress, showProgressBar } from './screen.js';
import { setUpControls } from './controls/timebar.js';

// The session's fields the view shows, as the tests read them: the program, the music and its source,
// the clocks, the demo time of the last frame drawn, the run's state and the bytes loaded.
const viewed = ['module', 'audio', 'source', 'startTime', 'lastFrameMs', 'running', 'ended', 'clock',
                'heardFrom', 'floorSeconds', 'loaded', 'total', 'musicState', 'joinStepMs', 'jumps',
                'reduceFlashing', 'address', 'wallToDemo', 'paused', 'volume', 'muted'];

function makeSession(address) {
    return {
        address: address,
        reduceFlashing: address.reduceFlashing, // the picture's flashes held back (flash.js follows it)
        flashLimiter: null, // the limiter over the present program's frames
        events: new EventTarget(), // what a run does: 'move', 'start', 'end'; the program's 'abort'
        context: null, // the page's one WebGL 2 context
        module: null, // the program of the present run, or the one waiting for the next
        wallToDemo: null, // the program's factor from the time heard to demo time
        lastFrameMs: -1, // the demo time of the last frame drawn, -1 before a run's first
        failed: false,
        canStart: false, // a program is ready for a run
        startWanted: false, // the viewer asked for a run before one could start
        running: false,
        ended: false,
        runCount: 0,
        jumps: 0,
        loaded: 0, // bytes of the files the start screen counts
        total: 0,
        clock: 'none', // 'audio', 'page', 'frames' (the test interface) or 'none'
        heardFrom: 'none', // 'output timestamp' or 'current time'
        pageStart: 0, // the page's time at the run's 0, on the page's clock
        startTime: 0, // the context time at the run's 0, on the music's
        floorSeconds: 0, // the picture waits here until the music, started a moment ahead, is heard
        audio: null, // { context, buffer, loop } or { problem }
        source: null,
        musicState: 'loading', // 'loading' (downloading or decoding), 'ready' or 'failed'
        musicDecoding: false,
        joinStepMs: null, // how far the clock moved when the music joined a run late
        paused: false, // the run holds its frame (at floorSeconds), its music stopped
        volume: 1, // the sound's level from 0 to 1 as an amplitude: half the volume is -6 dB
        muted: false,
    };
}

function publish(session) {
    const view = { setLoop: setLoop };
    for (const name of viewed) {
        Object.defineProperty(view, name, { get: function () { return session[name]; }, enumerable: true });
    }
    window.glim = Object.freeze(view);
    window.glimDemoTimeMs = function () { return session.lastFrameMs; };
}

function startPlayer(session) {
    const loading = fetchManifest(session);
    const music = loading.then(function () { return loadMusic(session); },
                               function () { return { problem: null }; });
    music.then(function (audio) {
        session.audio = audio;
        session.musicState = audio.buffer ? 'ready' : 'failed';
        if (audio.problem && !session.failed) {
            showMessage(audio.problem, 'music');
        }
        if (audio.buffer) {
            joinMusic(session);
        }
        showProgressBar(false);
        if (session.canStart && !session.running && !session.ended) {
            showProgress(session);
        }
    });
    loading.then(function () { return loadProgramFiles(session); })
        .then(function () { return makeProgram(session); })
        .then(function () { programMade(session); }, function (error) { fail(session, error.message); });
    watchForStalls(session);
    setUpRuns(session);
    setUpControls(session);
    setUpPlayer(session);
    setUpKeys(session);
    document.getElementById('notice').addEventListener('click', function () { requestStart(session); });
}

const session = makeSession(readAddress(location));
publish(session);
window.addEventListener('resize', function () { sizeCanvas(session); });
document.addEventListener('fullscreenchange', function () { sizeCanvas(session); });

// A test address that cannot be drawn, in words, or null: its values, and its size against the context.
function addressProblem(session) {
    const address = session.address;
    return address.problem || (address.test ? sizeBeyondContext(address, session.context) : null);
}

function startTestInterface(session) {
    import('./test-interface.js').then(function (testInterface) { testInterface.runTestInterface(session); },
                                       function (error) {
                                           fail(session, 'The page\'s test interface could not be loaded (' +
                                                         error.message + ').');
                                       });
}

if (!makeContext(session)) {
    fail(session, 'This browser gives the page no WebGL 2, which the demo needs to draw. Turn on ' +
                  'hardware acceleration or WebGL in the browser\'s settings, or use a current Firefox, ' +
                  'Chrome, Edge or Safari.');
} else if (addressProblem(session)) {
    fail(session, addressProblem(session));
} else {
    sizeCanvas(session);
    if (session.address.test) {
        startTestInterface(session);
    } else {
        startPlayer(session);
    }
}
