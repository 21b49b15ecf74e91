// The run as the system's media controls see it (a lock screen, a headset's button, a keyboard's media
// keys): the title, the authors and the icon; play, pause, seeks and stop moving the run as the page's
// own buttons do; the state and the position in the scheduled part kept current. Where the browser has
// an audio session, it is one of playback, so that a phone's silent switch does not mute the music.
import { player } from './player.js';

const seekSeconds = 10; // when the system does not say how far

const artwork = [
    { src: 'icon-32.png', sizes: '32x32', type: 'image/png' },
    { src: 'icon-256.png', sizes: '256x256', type: 'image/png' },
];

function updateState() {
    const media = navigator.mediaSession;
    if (!player.running) {
        media.playbackState = 'none';
        return;
    }
    media.playbackState = player.paused ? 'paused' : 'playing';
    if (media.setPositionState && player.wallToDemo) {
        // The end titles stay after the scheduled part: the position stops at its end.
        const duration = player.duration;
        media.setPositionState({ duration: duration, playbackRate: 1,
                                 position: Math.min(duration, player.currentTime) });
    }
}

// A handler the browser may not know: it says so by throwing, and the others still count.
function handle(action, handler) {
    try {
        navigator.mediaSession.setActionHandler(action, handler);
    } catch (error) {
        console.info('This browser has no media session action ' + action);
    }
}

export function setUpMediaSession() {
    if (navigator.audioSession) {
        navigator.audioSession.type = 'playback';
    }
    if (!navigator.mediaSession) {
        return;
    }
    if (window.MediaMetadata) {
        navigator.mediaSession.metadata = new MediaMetadata({ title: 'Glim sor buvet', artist: 'Tobin & Selk',
                                                              artwork: artwork });
    }
    handle('play', function () { player.play(); });
    handle('pause', function () { player.pause(); });
    handle('stop', function () { player.stop(); });
    // A seek between runs has nothing to move.
    const seek = function (to) {
        if (player.running) {
            player.currentTime = to(player.currentTime);
        }
    };
    handle('seekbackward', function (details) {
        seek(function (now) { return now - (details.seekOffset || seekSeconds); });
    });
    handle('seekforward', function (details) {
        seek(function (now) { return now + (details.seekOffset || seekSeconds); });
    });
    handle('seekto', function (details) { seek(function () { return details.seekTime; }); });
    for (const what of ['play', 'pause', 'seeked', 'ended', 'emptied', 'error']) {
        player.addEventListener(what, updateState);
    }
}
