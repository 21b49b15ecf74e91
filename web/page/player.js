// The player: the one owner of the run's state (whether a run is on, playing, paused or ended, its time,
// the sound's volume and mute, reduced flashing) and the only code that changes it. `player` speaks a
// media element's interface: play(), pause(), currentTime (setting it seeks), duration, paused, ended,
// muted, volume, and the events 'play', 'pause', 'timeupdate', 'seeking', 'seeked', 'volumechange' and
// 'ended' (the time has reached the total, where it stops); beside them 'emptied' when a run is stopped
// (Escape's end), 'error' when the program stops on an error of its own and 'flashingchange' for
// reduced flashing. The page's controls, keys and media session ask it for changes and draw from its
// events.
//
// A run starts on play() (as soon as a program is ready) from the moment the address names, with its
// music at the matching sample. At the total it ends as a video does: the time stops there, the end
// titles stay drawn, and play() starts again from 0. stop() ends it as the desktop's Escape does, a fresh
// program then waiting for the next. Paused, the picture holds a frame of a steady run and the music stops; going on is a
// jump to the held moment, so the music takes up at the matching sample as after any jump. Between runs
// the player is paused. Paused, nothing runs: the held frame is drawn once, the program's animation loop
// waits and the sound output is suspended, until the run goes on.
import { scheduledEndSeconds, wholeRunSeconds } from './chapters.js';
import { clockKind, elapsedMs, runOnPage, runSeconds, stopClock, waitAt } from './clock.js';
import { joinMusic, musicAudio, musicDecoding, musicState, playMusicFrom, resumeAudio,
         resumeInGesture, setMusicLevel, stopMusic, suspendAudio, watchOutput } from './music_player.js';
import { makeProgram, programModule, programWallToDemo, runProgramLoop } from './program.js';
import { fail, pageFailed, sayEnded, showMessage, showNotice, showProgress,
         showProgressBar } from './screen.js';

const frameRate = 60; // a jump, a held frame and a frame step are of a steady run at this rate
const timeUpdateMs = 250; // how often a playing run tells its time (and sees whether it has reached the total)
const totalSeconds = wholeRunSeconds; // the run's length: the scheduled part, then the end titles held

let running = false; // a run is on: its program draws, playing or paused
let paused = true;
let ended = false; // the run reached the total (and holds its last frame), or the last run was stopped
let heldFrame = 0; // the frame a paused run holds, of a steady run at frameRate
let volume = 1; // the sound's level from 0 to 1 as an amplitude: half the volume is -6 dB
let muted = false;
let reduceFlashing = false;
let jumps = 0;
let runCount = 0;
let canStart = false; // a program is ready for a run
let startWanted = false; // the viewer asked for a run before one could start
let ticker = 0; // the interval of a playing run's timeupdate
let startMoment = function () { return {}; };
let reopening = false; // a resumed run waits for its output to open again, its frame still held
let resumeWanted = 0; // counts the resumes asked for, so that one overtaken by a pause or another is dropped
const playWaits = []; // what play() promised, kept until the run plays

export const player = new EventTarget();

function tell(what) {
    player.dispatchEvent(new Event(what));
}

// The run plays: told, and play()'s promises kept.
function played() {
    tell('play');
    keepPlayPromises();
}

function keepPlayPromises() {
    for (const resolve of playWaits.splice(0)) {
        resolve();
    }
}

function holds() {
    return running && (paused || reopening);
}

function playing() {
    return running && !paused && !reopening;
}

function heldSeconds() {
    return heldFrame / frameRate;
}

// What a run gives its program.
const programAsks = {
    elapsedMs: function () { return holds() ? heldSeconds() * 1000 : elapsedMs(); },
    holds: holds,
    aborted: aborted,
    reduceFlashing: function () { return reduceFlashing; },
};

// The player as the page starts: `flashing` whether reduced flashing is on, `moment(duration)` the
// moment a run starts from: { seconds } ({} for the beginning) and maybe a note in words ({ note }).
export function setUpPlayer(flashing, moment) {
    reduceFlashing = !!flashing;
    startMoment = moment;
}

// The scheduled part in seconds heard: the end titles stay after it until the run is ended.
function duration() {
    const factor = programWallToDemo();
    return factor ? scheduledEndSeconds(factor) : NaN;
}

// The run's time in seconds heard: 0 between runs, the held frame's while paused.
function currentTime() {
    if (!running) {
        return 0;
    }
    return holds() ? heldSeconds() : runSeconds();
}

function setTicking(on) {
    clearInterval(ticker);
    ticker = on ? setInterval(tick, timeUpdateMs) : 0;
}

function tick() {
    if (playing() && runSeconds() >= totalSeconds) {
        finish();
    } else {
        tell('timeupdate');
    }
}

// The total reached: the run holds its last frame there, paused and ended.
function finish() {
    stopMusic();
    paused = true;
    ended = true;
    setTicking(false);
    hold(Math.round(totalSeconds * frameRate));
    tell('timeupdate');
    tell('pause');
    tell('ended');
}

// The frame of a steady run, drawn now and held; the run's time stands there.
function hold(frame) {
    heldFrame = Math.max(0, frame);
    waitAt(heldSeconds());
    programModule()._glimJump(heldFrame, frameRate);
    programModule()._glimDrawFrames(heldFrame, heldFrame, frameRate);
}

// The picture and the clock at `seconds` of the run: the state of the frames before it set without
// drawing them, the music at the matching sample. Paused, the first frame at or after the moment is drawn
// at once, as a playing run shows it after a jump.
function seek(seconds, onAudio) {
    seconds = Math.min(totalSeconds, Math.max(0, seconds));
    // A run that has ended and is moved back is no longer at its end.
    if (running && ended && seconds < totalSeconds) {
        ended = false;
    }
    tell('seeking');
    const frame = Math.ceil(seconds * frameRate - 1e-9);
    if (holds()) {
        hold(frame);
    } else {
        programModule()._glimJump(frame, frameRate);
        waitAt(seconds);
        if (onAudio) {
            playMusicFrom(seconds);
        } else {
            runOnPage(seconds);
        }
    }
    jumps++;
    tell('seeked');
    tell('timeupdate');
}

// Between runs there is nothing to move.
function seekTo(seconds) {
    if (running) {
        seek(seconds, clockKind() === 'audio');
    }
}

function applyVolume() {
    setMusicLevel(muted ? 0 : volume);
    tell('volumechange');
}

function setVolume(level) {
    volume = Math.min(1, Math.max(0, Math.round(level * 100) / 100));
    // Raising the volume of muted sound unmutes it, as video players do.
    if (volume > 0) {
        muted = false;
    }
    applyVolume();
}

function setMuted(on) {
    muted = !!on;
    applyVolume();
}

function setReduceFlashing(on) {
    reduceFlashing = !!on;
    tell('flashingchange');
}

// Music that arrived, or whose output opened, joins a playing run.
function takeMusic() {
    joinMusic(playing);
}

// A run now, or as soon as the program is ready; a paused run goes on. Resolves once it plays.
function play() {
    if (playing()) {
        return Promise.resolve();
    }
    const started = new Promise(function (resolve) { playWaits.push(resolve); });
    if (running && ended) {
        // Replay: from the beginning, with the music.
        ended = false;
        heldFrame = 0;
        resume();
    } else if (running) {
        resume();
    } else {
        requestStart();
    }
    return started;
}

function pause() {
    if (!running || paused) {
        return;
    }
    if (reopening) {
        resumeWanted++;
        // Paused again before the output opened: the frame is still held, the music not started.
        reopening = false;
        paused = true;
        suspendAudio();
        tell('pause');
        return;
    }
    // The frame under way when the viewer paused, not the one after it.
    const frame = Math.floor(runSeconds() * frameRate + 1e-9);
    stopMusic();
    suspendAudio();
    paused = true;
    setTicking(false);
    hold(frame);
    runProgramLoop(false);
    tell('pause');
}

// The run is no longer paused at once, as a media element's play() leaves it; the output, suspended while
// paused, opens again before the music is placed on its clock, as at a start (a place taken on a clock
// that has not yet run again would be heard late), and the frame stays held until then. A pause before it
// has opened takes the place of this resume.
function resume() {
    if (!running || !paused) {
        return;
    }
    resumeInGesture();
    paused = false;
    reopening = true;
    tell('play');
    const wanted = ++resumeWanted;
    resumeAudio().then(function () {
        if (wanted !== resumeWanted || !running || paused) {
            return;
        }
        reopening = false;
        runProgramLoop(true);
        seek(heldSeconds(), clockKind() === 'audio');
        // Music that arrived while the run was paused joins it now.
        takeMusic();
        setTicking(true);
        keepPlayPromises();
    });
}

// A step of whole frames back or on, pausing the run first.
function stepFrames(frames) {
    if (!running) {
        return;
    }
    pause();
    tell('seeking');
    hold(heldFrame + frames);
    jumps++;
    tell('seeked');
    tell('timeupdate');
}

// A click or key on the start screen: a run now, or as soon as the program is ready.
function requestStart() {
    if (running || pageFailed()) {
        return;
    }
    resumeInGesture();
    startWanted = true;
    if (canStart) {
        start();
    } else if (!ended) {
        showProgress();
    }
}

async function start() {
    if (running || !canStart || pageFailed()) {
        return;
    }
    startWanted = false;
    running = true;
    paused = false;
    runCount++;
    showNotice(false);
    const from = startMoment(duration());
    const withMusic = await resumeAudio() && !!musicAudio().buffer;
    // A stop while the sound was being started has ended this run already.
    if (!running) {
        return;
    }
    ended = false;
    seek(from.seconds || 0, withMusic);
    programModule()._glimStart();
    if (withMusic) {
        const run = runCount;
        watchOutput(function () { return running && runCount === run; }, playing);
    }
    if (from.note) {
        showMessage(from.note, 'moment');
    }
    const audio = musicAudio();
    if (musicState() === 'failed' && audio.problem) {
        showMessage(audio.problem, 'music');
    } else if (!withMusic && musicDecoding()) {
        showMessage('The page is still decoding the music: the demo starts without it, and the music joins ' +
                    'in step as soon as it is ready.', 'music');
    } else if (!withMusic && musicState() === 'loading') {
        showMessage('The music is still loading: the demo starts without it, and the music joins in step ' +
                    'as soon as it has arrived.', 'music');
    }
    setTicking(true);
    played();
}

// The run stops where it is: picture and music.
function stopRun() {
    const wasPlaying = !paused;
    running = false;
    paused = true;
    reopening = false;
    setTicking(false);
    stopMusic();
    suspendAudio();
    stopClock();
    if (wasPlaying) {
        tell('pause');
    }
}

// The run ends as on the desktop: picture and music stop; a fresh program waits for another run.
function stop() {
    if (!running) {
        return;
    }
    stopRun();
    ended = true;
    programModule()._glimStop();
    tell('emptied');
    sayEnded();
    canStart = false;
    startWanted = false;
    load();
}

// The program stopped on an error of its own: the run stops where it is.
function aborted() {
    if (running) {
        stopRun();
        tell('error');
    }
}

// A fresh program for the next run; the start screen says when it is ready, and a start asked for
// meanwhile is taken.
function load() {
    makeProgram(programAsks).then(programMade, function (error) { fail(error.message); });
}

function programMade() {
    if (pageFailed()) {
        return;
    }
    canStart = true;
    // The bar stays only for music still on its way; music that failed is said, not waited for.
    showProgressBar(musicState() === 'loading');
    if (!ended) {
        showProgress();
    }
    if (startWanted) {
        start();
    }
}

// A new size clears the picture: a paused run draws its frame again at it.
function redrawHeld() {
    if (holds()) {
        hold(heldFrame);
    }
}

function getter(read) {
    return { get: read, enumerable: true };
}

Object.defineProperties(player, {
    running: getter(function () { return running; }),
    paused: getter(function () { return paused; }),
    ended: getter(function () { return ended; }),
    currentTime: { get: currentTime, set: seekTo, enumerable: true },
    duration: getter(duration),
    // The run's whole length in seconds heard: the time stops there and the run has ended.
    total: getter(function () { return totalSeconds; }),
    volume: { get: function () { return volume; }, set: setVolume, enumerable: true },
    muted: { get: function () { return muted; }, set: setMuted, enumerable: true },
    reduceFlashing: { get: function () { return reduceFlashing; }, set: setReduceFlashing, enumerable: true },
    // The program's factor from the time heard to demo time, null before the first program.
    wallToDemo: getter(programWallToDemo),
    jumps: getter(function () { return jumps; }),
    canStart: getter(function () { return canStart; }),
    startWanted: getter(function () { return startWanted; }),
    play: { value: play },
    pause: { value: pause },
    stop: { value: stop },
    load: { value: load },
    stepFrames: { value: stepFrames },
    redrawHeld: { value: redrawHeld },
    takeMusic: { value: takeMusic },
});
Object.freeze(player);
