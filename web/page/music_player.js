// The music: downloaded and decoded ahead, played from the sample that matches the picture, looped as the
// desktop's mixer wraps, and joined to a run that started without it whenever it arrives. The run's
// state is the player's: what is asked here of a run comes as functions from it.
import { clockFloor, clockKind, elapsedMs, heardAudioTime, pageSeconds, runOnAudio,
         runOnPage } from './clock.js';
import { fetchChecked, musicFiles } from './loading.js';
import { hideMessage, showProgress } from './screen.js';

const musicRate = 22050; // the desktop's mixing rate: the loop points are frames at this rate
const startLeadSeconds = 0.05; // the first sample is scheduled this far ahead, so none is cut
const resumeWaitMs = 1000;
const outputWaitMs = 1500; // an output whose time has not moved by then has not started
const outputPollMs = 250;

let audio = null; // { context, buffer, loop, output } once loaded, or what went wrong: { problem }
let source = null; // the buffer's source while the music plays
let state = 'loading'; // 'loading' (downloading or decoding), 'ready' or 'failed'
let decoding = false;
let joinStepMs = null; // how far the clock moved when the music joined a run late
let level = 1; // the output's gain: the volume, or 0 when muted

export function musicAudio() {
    return audio;
}

export function musicSource() {
    return source;
}

export function musicState() {
    return state;
}

export function musicDecoding() {
    return decoding;
}

export function musicJoinStepMs() {
    return joinStepMs;
}

// The output asked to open inside the viewer's gesture, where the browser asks for one.
export function resumeInGesture() {
    if (audio && audio.context) {
        audio.context.resume().catch(function () {});
    }
}

// The music ready to play ({ context, buffer, loop, output }), or what went wrong in words ({ problem }),
// once the site's list of files (`listed`) has come; `outputRuns` is called whenever the output opens.
export function loadMusic(listed, outputRuns) {
    return listed.then(function () { return decodedMusic(outputRuns); },
                       function () { return { problem: null }; })
        .then(function (result) {
            audio = result;
            state = result.buffer ? 'ready' : 'failed';
            return result;
        });
}

async function decodedMusic(outputRuns) {
    let context;
    try {
        context = new AudioContext({ sampleRate: musicRate });
    } catch (error) {
        try {
            context = new AudioContext();
        } catch (again) {
            return { problem: 'This browser gives the page no sound output: the demo plays silent.' };
        }
    }
    try {
        const [file, loopFile] = await Promise.all(musicFiles.map(fetchChecked));
        const loop = JSON.parse(new TextDecoder().decode(loopFile));
        let buffer;
        decoding = true;
        showProgress();
        try {
            buffer = await context.decodeAudioData(file);
        } catch (error) {
            context.close();
            return { problem: 'The music (music.mp3) cannot be decoded by this browser: the demo plays ' +
                              'silent.' };
        } finally {
            decoding = false;
        }
        // The sound's level, set by the volume and mute.
        const output = context.createGain();
        output.gain.value = level;
        output.connect(context.destination);
        // An output that opens after the start's wait: the music joins the run once it runs.
        context.addEventListener('statechange', function () {
            if (context.state === 'running') {
                outputRuns();
            }
        });
        return { context: context, buffer: buffer, loop: loop, output: output };
    } catch (error) {
        context.close();
        return { problem: error.message + ' The demo plays silent.' };
    }
}

// The output's gain from 0 to 1, as an amplitude.
export function setMusicLevel(gain) {
    level = gain;
    if (audio && audio.output) {
        audio.output.gain.setValueAtTime(level, audio.context.currentTime);
    }
}

// A loop point in seconds whose product with the rate is the frame exactly, so that the browser loops on
// whole frames.
function exactSeconds(frames, rate) {
    const view = new DataView(new ArrayBuffer(8));
    let seconds = frames / rate;
    for (let i = 0; i < 8 && seconds * rate !== frames; i++) {
        view.setFloat64(0, seconds);
        const bits = view.getBigUint64(0) + (seconds * rate < frames ? 1n : -1n);
        view.setBigUint64(0, bits);
        seconds = view.getFloat64(0);
    }
    return seconds;
}

// The music's second pass repeats for ever from the frame where the mixer's output settles into it.
export function setLoop(node, loop) {
    node.loop = true;
    node.loopStart = exactSeconds(loop.loopStart, loop.rate);
    node.loopEnd = exactSeconds(loop.loopEnd, loop.rate);
}

// Where in the buffer the music is after the given seconds of playing, looping as it plays.
function bufferOffset(seconds) {
    const loop = audio.loop;
    const start = loop.loopStart / loop.rate, end = loop.loopEnd / loop.rate;
    return seconds < end ? seconds : start + (seconds - start) % (end - start);
}

export function stopMusic() {
    if (source) {
        source.stop();
        source.disconnect();
        source = null;
    }
}

// Plays the music so that the sample heard at context time `heard` is the one at `seconds` of the run,
// and the run's clock becomes the music's.
function playMusic(heard, seconds) {
    stopMusic();
    const node = audio.context.createBufferSource();
    node.buffer = audio.buffer;
    setLoop(node, audio.loop);
    node.connect(audio.output);
    const when = audio.context.currentTime + startLeadSeconds;
    const startTime = heard - seconds;
    node.start(when, bufferOffset(when - startTime));
    source = node;
    runOnAudio(audio.context, startTime);
}

// The music from `seconds` of the run, its first sample a moment ahead; until it is heard the picture
// waits there.
export function playMusicFrom(seconds) {
    playMusic(audio.context.currentTime + startLeadSeconds, seconds);
}

// The output running, or false where it cannot be had.
export async function resumeAudio() {
    if (!audio || !audio.context) {
        return false;
    }
    // A context with no output to open may never settle its resume: a second is plenty for one that can.
    try {
        await Promise.race([audio.context.resume(), new Promise(function (resolve) {
            setTimeout(resolve, resumeWaitMs);
        })]);
    } catch (error) {
        return false;
    }
    return audio.context.state === 'running';
}

export function suspendAudio() {
    if (audio && audio.context) {
        audio.context.suspend();
    }
}

// The music arrives while the picture runs on the page's clock: it joins at the sample that matches the
// picture, and the clock moves to it from the same time, so the picture does not jump. `playing` says
// whether a run still plays.
export async function joinMusic(playing) {
    if (!playing() || clockKind() !== 'page' || !audio || !audio.buffer) {
        return;
    }
    if (!await resumeAudio() || !playing() || clockKind() !== 'page') {
        return;
    }
    const before = elapsedMs();
    playMusic(heardAudioTime(audio.context), pageSeconds());
    joinStepMs = elapsedMs() - before;
    hideMessage('music');
    console.info('The music joined at ' + (before / 1000).toFixed(2) + ' s; the clock moved by ' +
                 joinStepMs.toFixed(1) + ' ms');
}

// An output may say it runs and yet play nothing for a while (Firefox's, as it opens, now and then for
// good): when its time has not moved a moment after the start, the picture runs on the page's clock from
// where it is, and the music joins once the output's time moves. `thisRun` says whether the run that
// started is still on, `playing` whether it plays.
export function watchOutput(thisRun, playing) {
    const context = audio.context;
    setTimeout(function () {
        if (!thisRun() || clockKind() !== 'audio' || context.currentTime > 0) {
            return;
        }
        stopMusic();
        runOnPage(clockFloor());
        console.info('The sound output has not started: the demo runs on the page\'s clock until it does');
        const poll = setInterval(function () {
            if (!thisRun() || clockKind() !== 'page') {
                clearInterval(poll);
            } else if (context.currentTime > 0) {
                clearInterval(poll);
                joinMusic(playing);
            }
        }, outputPollMs);
    }, outputWaitMs);
}
