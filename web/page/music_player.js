// The music: downloaded and decoded ahead, played from the sample that matches the picture, looped as the
// desktop's mixer wraps, and joined to a run that started without it whenever it arrives.
import { elapsedMs, heardAudioTime } from './clock.js';
import { fetchChecked, musicFiles } from './loading.js';
import { hideMessage, showProgress } from './screen.js';

const musicRate = 22050; // the desktop's mixing rate: the loop points are frames at this rate
const startLeadSeconds = 0.05; // the first sample is scheduled this far ahead, so none is cut
const resumeWaitMs = 1000;
const outputWaitMs = 1500; // an output whose time has not moved by then has not started
const outputPollMs = 250;

// The music ready to play ({ context, buffer, loop }), or what went wrong in words ({ problem }).
export async function loadMusic(session) {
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
        const [file, loopFile] = await Promise.all(musicFiles.map(function (name) {
            return fetchChecked(session, name);
        }));
        const loop = JSON.parse(new TextDecoder().decode(loopFile));
        let buffer;
        session.musicDecoding = true;
        showProgress(session);
        try {
            buffer = await context.decodeAudioData(file);
        } catch (error) {
            context.close();
            return { problem: 'The music (music.mp3) cannot be decoded by this browser: the demo plays ' +
                              'silent.' };
        } finally {
            session.musicDecoding = false;
        }
        // The sound's level, set by the volume and mute controls.
        const output = context.createGain();
        output.gain.value = session.muted ? 0 : session.volume;
        output.connect(context.destination);
        // An output that opens after the start's wait: the music joins the run once it runs.
        context.addEventListener('statechange', function () {
            if (context.state === 'running') {
                joinMusic(session);
            }
        });
        return { context: context, buffer: buffer, loop: loop, output: output };
    } catch (error) {
        context.close();
        return { problem: error.message + ' The demo plays silent.' };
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
export function setLoop(source, loop) {
    source.loop = true;
    source.loopStart = exactSeconds(loop.loopStart, loop.rate);
    source.loopEnd = exactSeconds(loop.loopEnd, loop.rate);
}

// Where in the buffer the music is after the given seconds of playing, looping as it plays.
function bufferOffset(session, seconds) {
    const loop = session.audio.loop;
    const start = loop.loopStart / loop.rate, end = loop.loopEnd / loop.rate;
    return seconds < end ? seconds : start + (seconds - start) % (end - start);
}

export function stopMusic(session) {
    if (session.source) {
        session.source.stop();
        session.source.disconnect();
        session.source = null;
    }
}

// Plays the music so that the sample heard at context time `heard` is the one at `seconds` of the run.
export function playMusic(session, heard, seconds) {
    const audio = session.audio;
    stopMusic(session);
    const source = audio.context.createBufferSource();
    source.buffer = audio.buffer;
    setLoop(source, audio.loop);
    source.connect(audio.output);
    const when = audio.context.currentTime + startLeadSeconds;
    session.startTime = heard - seconds;
    source.start(when, bufferOffset(session, when - session.startTime));
    session.source = source;
}

// The music from `seconds` of the run, its first sample a moment ahead; until it is heard the picture
// waits there.
export function playMusicFrom(session, seconds) {
    playMusic(session, session.audio.context.currentTime + startLeadSeconds, seconds);
}

export async function resumeAudio(session) {
    const audio = session.audio;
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

// The music arrives while the picture runs on the page's clock: it joins at the sample that matches the
// picture, and the clock moves to it from the same time, so the picture does not jump.
export async function joinMusic(session) {
    if (!session.running || session.paused || session.clock !== 'page' || !session.audio ||
        !session.audio.buffer) {
        return;
    }
    if (!await resumeAudio(session) || !session.running || session.paused || session.clock !== 'page') {
        return;
    }
    const before = elapsedMs(session);
    playMusic(session, heardAudioTime(session), (performance.now() - session.pageStart) / 1000);
    session.clock = 'audio';
    session.joinStepMs = elapsedMs(session) - before;
    hideMessage('music');
    console.info('The music joined at ' + (before / 1000).toFixed(2) + ' s; the clock moved by ' +
                 session.joinStepMs.toFixed(1) + ' ms');
}

// An output may say it runs and yet play nothing for a while (Firefox's, as it opens, now and then for
// good): when its time has not moved a moment after the start, the picture runs on the page's clock from
// where it is, and the music joins once the output's time moves.
export function watchOutput(session) {
    const context = session.audio.context;
    const run = session.runCount;
    const thisRun = function () {
        return session.running && session.runCount === run;
    };
    setTimeout(function () {
        if (!thisRun() || session.clock !== 'audio' || context.currentTime > 0) {
            return;
        }
        stopMusic(session);
        session.pageStart = performance.now() - session.floorSeconds * 1000;
        session.clock = 'page';
        console.info('The sound output has not started: the demo runs on the page\'s clock until it does');
        const poll = setInterval(function () {
            if (!thisRun() || session.clock !== 'page') {
                clearInterval(poll);
            } else if (context.currentTime > 0) {
                clearInterval(poll);
                joinMusic(session);
            }
        }, outputPollMs);
    }, outputWaitMs);
}
