// The run's clock: the music's while it plays (the sample being heard now), else the page's own.

const latencyReadMs = 1000; // how often the output latency is asked for
const stampNearMs = 500; // an output timestamp farther than this from the page's time is in another base
const stampRateSlack = 0.1; // and so is one that runs faster or slower than the page's time by this much

// Firefox takes its first answer on the output's latency (outputLatency, and getOutputTimestamp, which
// reads it) under the lock that its audio callback needs for every block, and waits there for the sound
// server, which may be waiting on that very callback: asked while a block is on its way, the tab freezes
// for good. There the page asks neither and takes the latency Firefox gives over PulseAudio.
const asksLatency = !/\bFirefox\//.test(navigator.userAgent);
const firefoxLatencySeconds = 0.048;

let stampCheck = null;
let latency = { seconds: 0, readAt: -Infinity };

// The run's time in milliseconds heard. Right after a start or a jump the music begins a moment ahead:
// the picture waits at the jump.
export function elapsedMs(session) {
    // A paused run stands at the frame it holds.
    if (session.paused) {
        return session.floorSeconds * 1000;
    }
    let seconds;
    if (session.clock === 'audio') {
        seconds = heardAudioTime(session) - session.startTime;
    } else {
        seconds = (performance.now() - session.pageStart) / 1000;
    }
    return Math.max(session.floorSeconds, seconds) * 1000;
}

// The run's time in seconds heard, never before its start.
export function runSeconds(session) {
    return Math.max(0, elapsedMs(session) / 1000);
}

// The context time being heard now. The output timestamp, carried forward by the page's clock, moves
// smoothly where currentTime steps by whole audio callbacks, but only where it keeps the page's time base:
// in WebKit its performanceTime runs in another one, faster than performance.now() and ahead of it. There,
// and wherever it has no timestamp, the heard time is currentTime less the output latency.
export function heardAudioTime(session) {
    const audio = session.audio.context;
    // Nothing is heard before the output runs.
    if (audio.currentTime === 0) {
        return 0;
    }
    if (!asksLatency) {
        session.heardFrom = 'current time';
        return audio.currentTime - firefoxLatencySeconds;
    }
    if (session.heardFrom !== 'current time' && audio.getOutputTimestamp) {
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
                session.heardFrom = 'output timestamp';
                return stamp.contextTime + (now - stamp.performanceTime) / 1000;
            }
            session.heardFrom = 'current time';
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
