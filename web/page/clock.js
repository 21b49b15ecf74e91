// The run's clock: the music's while it plays (the sample being heard now), else the page's own; and the
// run's time as the controls write it.

const latencyReadMs = 1000; // how often the output latency is asked for
const stampNearMs = 500; // an output timestamp farther than this from the page's time is in another base
const stampRateSlack = 0.1; // and so is one that runs faster or slower than the page's time by this much

// Firefox takes its first answer on the output's latency (outputLatency, and getOutputTimestamp, which
// reads it) under the lock that its audio callback needs for every block, and waits there for the sound
// server, which may be waiting on that very callback: asked while a block is on its way, the tab freezes
// for good. There the page asks neither and takes the latency Firefox gives over PulseAudio.
const asksLatency = !/\bFirefox\//.test(navigator.userAgent);
const firefoxLatencySeconds = 0.048;

let kind = 'none'; // 'audio', 'page', 'frames' (the test interface) or 'none'
let heardFrom = 'none'; // 'output timestamp' or 'current time'
let pageStart = 0; // the page's time at the run's 0, on the page's clock
let audioContext = null; // the music's context, on the music's clock
let startTime = 0; // the context time at the run's 0, on the music's clock
let floorSeconds = 0; // the picture waits here until the music, started a moment ahead, is heard
let stampCheck = null;
let latency = { seconds: 0, readAt: -Infinity };

export function clockKind() {
    return kind;
}

export function heardSource() {
    return heardFrom;
}

export function audioStartTime() {
    return startTime;
}

// Where the picture waits until the music is heard.
export function clockFloor() {
    return floorSeconds;
}

// The run's 0 on the page's clock, `seconds` ago.
export function runOnPage(seconds) {
    kind = 'page';
    pageStart = performance.now() - seconds * 1000;
}

// The run's 0 at `start` of the music's context time.
export function runOnAudio(context, start) {
    kind = 'audio';
    audioContext = context;
    startTime = start;
}

// The picture waits at `seconds` until the clock passes it.
export function waitAt(seconds) {
    floorSeconds = seconds;
}

export function stopClock() {
    kind = 'none';
    floorSeconds = 0;
}

// The test interface draws frames by number: no clock runs.
export function countFrames() {
    kind = 'frames';
}

// The seconds since the run's 0 on the page's clock.
export function pageSeconds() {
    return (performance.now() - pageStart) / 1000;
}

// The run's time in milliseconds heard. Right after a start or a jump the music begins a moment ahead:
// the picture waits at the jump.
export function elapsedMs() {
    const seconds = kind === 'audio' ? heardAudioTime(audioContext) - startTime : pageSeconds();
    return Math.max(floorSeconds, seconds) * 1000;
}

// The run's time in seconds heard, never before its start.
export function runSeconds() {
    return Math.max(0, elapsedMs() / 1000);
}

// The context time being heard now. The output timestamp, carried forward by the page's clock, moves
// smoothly where currentTime steps by whole audio callbacks, but only where it keeps the page's time base:
// in WebKit its performanceTime runs in another one, faster than performance.now() and ahead of it. There,
// and wherever it has no timestamp, the heard time is currentTime less the output latency.
export function heardAudioTime(audio) {
    // Nothing is heard before the output runs.
    if (audio.currentTime === 0) {
        return 0;
    }
    if (!asksLatency) {
        heardFrom = 'current time';
        return audio.currentTime - firefoxLatencySeconds;
    }
    if (heardFrom !== 'current time' && audio.getOutputTimestamp) {
        const stamp = audio.getOutputTimestamp();
        const now = performance.now();
        if (stamp.performanceTime > 0 && stamp.contextTime > 0) {
            if (!stampCheck) {
                stampCheck = { now: now, stamp: stamp.performanceTime };
            }
            const near = Math.abs(now - stamp.performanceTime) < stampNearMs;
            const span = now - stampCheck.now;
            const rate = span > 0 ? (stamp.performanceTime - stampCheck.stamp) / span : 1;
            const inStep = span < stampNearMs || Math.abs(rate - 1) < stampRateSlack;
            if (near && inStep) {
                heardFrom = 'output timestamp';
                return stamp.contextTime + (now - stamp.performanceTime) / 1000;
            }
            heardFrom = 'current time';
            console.info('The audio output timestamp runs in another time base: the page uses the context ' +
                         'time less the output latency');
        }
    }
    // The latency changes only with the output's route: read once a second, not every frame.
    const now = performance.now();
    if (now - latency.readAt > latencyReadMs) {
        latency = { seconds: audio.outputLatency || 0, readAt: now };
    }
    return audio.currentTime - latency.seconds;
}

// A time as the controls show it: minutes and whole seconds, "3:05".
export function clockText(seconds) {
    const whole = Math.floor(seconds);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
}
