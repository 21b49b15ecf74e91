// The music: downloaded and decoded in pieces, the first seconds first, played from the sample that
// matches the picture, looped as the desktop's mixer wraps, and joined to a run that started without it
// whenever it arrives. Each piece that comes lengthens the buffer, and a playing source hands over to the
// longer one on a frame, sample for sample. The run's state is the player's: what is asked here of a run
// comes as functions from it.
import { audioStartTime, clockFloor, clockKind, elapsedMs, heardAudioTime, pageSeconds, runOnAudio,
         runOnPage } from './clock.js';
import { fetchChecked, musicFileNames } from './loading.js';
import { hideMessage, showProgress } from './screen.js';

const musicRate = 22050; // the desktop's mixing rate: the loop points are frames at this rate
const startLeadSeconds = 0.05; // the first sample is scheduled this far ahead, so none is cut
const resumeWaitMs = 1000;
const outputWaitMs = 1500; // an output whose time has not moved by then has not started
const outputPollMs = 250;

let audio = null; // { context, buffer, loop, output, complete } once playable, or what went wrong
let source = null; // the buffer's source while the music plays
let state = 'loading'; // 'loading' (downloading or decoding), 'ready' (the first piece on) or 'failed'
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

// The music ready to play from its first piece ({ context, buffer, loop, output, complete }), or what went
// wrong in words ({ problem }), once `after` has come (the site's list of files and the program, which
// goes first on the line); `outputRuns` is called whenever the output opens. The rest of the pieces follow
// on their own, each lengthening the buffer; complete says when the whole has come.
export function loadMusic(after, outputRuns) {
    return after.then(function () { return decodedMusic(outputRuns); },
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
        const [loopFile, first] = musicFileNames();
        const loop = JSON.parse(new TextDecoder().decode(await fetchChecked(loopFile)));
        const pieces = [await decodedPiece(context, first, await fetchChecked(first))];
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
        const music = { context: context, buffer: null, loop: loop, output: output, complete: false };
        music.buffer = joined(music, pieces);
        music.complete = pieces.length === loop.pieces.length;
        fetchTheRest(music, pieces);
        return music;
    } catch (error) {
        context.close();
        return { problem: error.message + ' The demo plays silent.' };
    }
}

// A piece decoded, or an Error in words.
async function decodedPiece(context, name, bytes) {
    decoding = true;
    showProgress();
    try {
        return await context.decodeAudioData(bytes);
    } catch (error) {
        throw new Error('The music (' + name + ') cannot be decoded by this browser.');
    } finally {
        decoding = false;
    }
}

// The pieces one after the other, each joined to the buffer as it comes; a piece that fails leaves the
// music as long as it is, said once on the console.
async function fetchTheRest(music, pieces) {
    const names = musicFileNames().slice(1);
    try {
        for (let i = pieces.length; i < music.loop.pieces.length; i++) {
            pieces.push(await decodedPiece(music.context, names[i], await fetchChecked(names[i])));
            music.buffer = joined(music, pieces);
            music.complete = pieces.length === music.loop.pieces.length;
            handOver();
        }
    } catch (error) {
        console.error(error.message + ' The music stops where its pieces end.');
    }
}

// One buffer of the pieces so far: each piece's kept frames at their place in the music, the frames
// before its cut and after it, which only smooth the codec's edges, left out. The list's frames are at
// the mixing rate; a context at another rate has the pieces decoded to its own.
function joined(music, pieces) {
    const loop = music.loop, context = music.context;
    const scale = context.sampleRate / loop.rate;
    const last = loop.pieces[pieces.length - 1];
    const buffer = context.createBuffer(2, Math.round((last.at + last.frames) * scale), context.sampleRate);
    pieces.forEach(function (decoded, i) {
        const piece = loop.pieces[i];
        const skip = Math.round(piece.skip * scale), at = Math.round(piece.at * scale);
        const frames = Math.min(Math.round(piece.frames * scale), decoded.length - skip, buffer.length - at);
        for (let c = 0; c < 2; c++) {
            const samples = decoded.getChannelData(Math.min(c, decoded.numberOfChannels - 1));
            buffer.copyToChannel(samples.subarray(skip, skip + frames), c, at);
        }
    });
    return buffer;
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

// The frame of the buffer (at the mixing rate) after `played` frames of playing, looping as it plays.
function loopedFrame(played) {
    const loop = audio.loop;
    const period = loop.loopEnd - loop.loopStart;
    return played < loop.loopEnd ? played : loop.loopStart + (played - loop.loopStart) % period;
}

// A context time on a whole frame at or after `seconds`, so that sources started and stopped there meet
// sample for sample.
function onFrame(seconds) {
    const rate = audio.context.sampleRate;
    return exactSeconds(Math.ceil(seconds * rate - 1e-6), rate);
}

export function stopMusic() {
    if (source) {
        source.stop();
        source.disconnect();
        source = null;
    }
}

// A source of the buffer as it stands from context time `when` on, at `played` frames of the music; it
// loops once the whole has come (a shorter buffer ends where its pieces end, and the next one takes over).
function startSource(when, played) {
    const node = audio.context.createBufferSource();
    node.buffer = audio.buffer;
    if (audio.complete) {
        setLoop(node, audio.loop);
    }
    node.connect(audio.output);
    node.start(when, exactSeconds(loopedFrame(played), audio.loop.rate));
    return node;
}

// Plays the music so that the sample heard at context time `heard` is the one at `seconds` of the run,
// and the run's clock becomes the music's. The start falls on a whole frame of the music.
function playMusic(heard, seconds) {
    stopMusic();
    const when = onFrame(audio.context.currentTime + startLeadSeconds);
    const played = Math.round((when - (heard - seconds)) * audio.loop.rate);
    source = startSource(when, played);
    runOnAudio(audio.context, when - played / audio.loop.rate);
}

// A longer buffer came: the playing source hands over to one of it on a frame a moment ahead, the same
// frame of the music on either side, so the join is sample-exact; the clock stays as it is.
function handOver() {
    if (!source || clockKind() !== 'audio') {
        return;
    }
    const when = onFrame(audio.context.currentTime + startLeadSeconds);
    const played = Math.round((when - audioStartTime()) * audio.loop.rate);
    const before = source;
    source = startSource(when, played);
    before.onended = function () { before.disconnect(); };
    before.stop(when);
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
