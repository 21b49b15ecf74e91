// The page around the demo: reads its address and starts either the player (loads and checks the
// program and the music with visible progress, starts picture and music on the first click or key, keeps
// the picture 4:3, jumps to any moment, ends on Escape) with its controls, keys and media session, or,
// with ?at, the test interface. window.glim is a read-only view of the page's state for the tests and
// anyone checking the page, each field read from the module that owns it; anything that goes wrong is
// said in words.
import { readAddress, sizeBeyondContext } from './address.js';
import { audioStartTime, clockFloor, clockKind, heardSource } from './clock.js';
import { setUpButtons } from './controls/controls.js';
import { setUpFlashingSwitch } from './controls/flashing_switch.js';
import { setUpTimeBar } from './controls/timebar.js';
import { setUpVolume } from './controls/volume.js';
import { setUpKeys } from './keys.js';
import { bytesInAll, bytesLoaded, fetchManifest, watchForStalls } from './loading.js';
import { setUpMediaSession } from './media_session.js';
import { addressMoment, followMoment, startMoment } from './moment.js';
import { loadMusic, musicAudio, musicDecoding, musicJoinStepMs, musicSource, musicState,
         setLoop } from './music_player.js';
import { player, setUpPlayer } from './player.js';
import { lastFrameDrawnMs, loadProgramFiles, makeContext, programModule, programWallToDemo,
         reduceFlashingChanged, sizeCanvas } from './program.js';
import { fail, pageFailed, readLoadingFrom, showMessage, showProgress, showProgressBar } from './screen.js';
import { keepOffline } from './offline.js';
import { setUpWakeLock } from './wake_lock.js';

const address = readAddress(location);

// The view's fields, as the tests read them: the program, the music and its source, the clocks, the
// demo time of the last frame drawn, the run's state and the bytes loaded.
const viewed = {
    module: programModule,
    audio: musicAudio,
    source: musicSource,
    startTime: audioStartTime,
    lastFrameMs: lastFrameDrawnMs,
    running: function () { return player.running; },
    ended: function () { return player.ended; },
    clock: clockKind,
    heardFrom: heardSource,
    floorSeconds: clockFloor,
    loaded: bytesLoaded,
    total: bytesInAll,
    musicState: musicState,
    joinStepMs: musicJoinStepMs,
    jumps: function () { return player.jumps; },
    reduceFlashing: function () { return player.reduceFlashing; },
    address: function () { return Object.freeze(Object.assign({}, address, { moment: addressMoment() })); },
    wallToDemo: programWallToDemo,
    // Paused as the tests mean it: a run holds its frame.
    paused: function () { return player.running && player.paused; },
    volume: function () { return player.volume; },
    muted: function () { return player.muted; },
};

function publish() {
    const view = { setLoop: setLoop };
    for (const name in viewed) {
        Object.defineProperty(view, name, { get: viewed[name], enumerable: true });
    }
    window.glim = Object.freeze(view);
    window.glimDemoTimeMs = lastFrameDrawnMs;
}

// What the start screen says of the loading, from the modules that own each part.
function loadingState() {
    return { loaded: bytesLoaded(), total: bytesInAll(), canStart: player.canStart,
             startWanted: player.startWanted, running: player.running, ended: player.ended,
             musicDecoding: musicDecoding(), musicState: musicState() };
}

function startPlayer() {
    followMoment(address.moment);
    setUpFlashingSwitch();
    setUpTimeBar();
    setUpButtons();
    setUpVolume();
    setUpMediaSession();
    setUpKeys();
    setUpWakeLock();
    // The program first on the line, then the music, its first piece soon after.
    const listed = fetchManifest(true);
    const programFetched = listed.then(loadProgramFiles);
    const musicLoaded = loadMusic(programFetched, player.takeMusic);
    musicLoaded.then(function (audio) {
        if (audio.problem && !pageFailed()) {
            showMessage(audio.problem, 'music');
        }
        if (audio.buffer) {
            player.takeMusic();
        }
        // The bar goes when nothing more loads: the program may still be on its way.
        if (player.canStart) {
            showProgressBar(false);
        }
        if (player.canStart && !player.running && !player.ended) {
            showProgress();
        }
    });
    programFetched.then(function () { player.load(); }, function (error) { fail(error.message); });
    Promise.all([programFetched, musicLoaded]).then(keepOffline, function () {});
    watchForStalls(function () { return musicState() !== 'loading' && player.canStart; });
    // A hidden tab pauses the run; coming back leaves it paused.
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') {
            player.pause();
        }
    });
    player.addEventListener('flashingchange', reduceFlashingChanged);
    window.addEventListener('resize', player.redrawHeld);
    document.addEventListener('fullscreenchange', player.redrawHeld);
    document.getElementById('notice').addEventListener('click', function () {
        if (!player.running) {
            player.play();
        }
    });
}

setUpPlayer(address.reduceFlashing, startMoment);
readLoadingFrom(loadingState);
publish();
window.addEventListener('resize', sizeCanvas);
document.addEventListener('fullscreenchange', sizeCanvas);

function startTestInterface() {
    import('./test-interface.js').then(function (testInterface) { testInterface.runTestInterface(address); },
                                       function (error) {
                                           fail('The page\'s test interface could not be loaded (' +
                                                error.message + ').');
                                       });
}

// A test address that cannot be drawn, in words, or null: its values, and its size against the context.
function addressProblem(context) {
    return address.problem || (address.test ? sizeBeyondContext(address, context) : null);
}

const context = makeContext(address);
if (!context) {
    fail('This browser gives the page no WebGL 2, which the demo needs to draw. Turn on hardware ' +
         'acceleration or WebGL in the browser\'s settings, or use a current Firefox, Chrome, Edge or ' +
         'Safari.');
} else if (addressProblem(context)) {
    fail(addressProblem(context));
} else {
    sizeCanvas();
    if (address.test) {
        startTestInterface();
    } else {
        startPlayer();
    }
}
