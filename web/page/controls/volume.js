// The sound's level: the volume as the gain of the music's output, an amplitude from 0 to 1, so that half
// the volume is half the amplitude (-6 dB); mute sets the gain to 0 and keeps the volume for unmuting.
// Changes are told on session.events ('volume').

const volumeStep = 0.1; // Up and Down

function applyVolume(session) {
    const audio = session.audio;
    if (audio && audio.output) {
        audio.output.gain.setValueAtTime(session.muted ? 0 : session.volume, audio.context.currentTime);
    }
}

function tell(session) {
    session.events.dispatchEvent(new Event('volume'));
}

export function setVolume(session, volume) {
    session.volume = Math.min(1, Math.max(0, Math.round(volume * 100) / 100));
    // Raising the volume of muted sound unmutes it, as video players do.
    if (session.volume > 0) {
        session.muted = false;
    }
    applyVolume(session);
    tell(session);
}

export function stepVolume(session, steps) {
    setVolume(session, session.volume + steps * volumeStep);
}

export function toggleMute(session) {
    session.muted = !session.muted;
    applyVolume(session);
    tell(session);
}

export function setUpVolume(session) {
    // The music's output exists once the music has loaded: it takes the level set before.
    session.events.addEventListener('start', function () { applyVolume(session); });
    session.events.addEventListener('move', function () { applyVolume(session); });
}
