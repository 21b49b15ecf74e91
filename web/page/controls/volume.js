// The sound's controls: the mute button and the volume slider, which ask the player for its volume (an
// amplitude from 0 to 1, so that half the volume is -6 dB) and mute, and show what it has.
import { player } from '../player.js';

const muteButton = document.getElementById('mute');
const volumeSlider = document.getElementById('volume');

function showVolume() {
    const word = player.muted ? 'Unmute' : 'Mute';
    muteButton.setAttribute('aria-label', word);
    muteButton.title = word;
    volumeSlider.value = String(player.muted ? 0 : player.volume);
}

export function setUpVolume() {
    muteButton.addEventListener('click', function () { player.muted = !player.muted; });
    volumeSlider.addEventListener('input', function () { player.volume = Number(volumeSlider.value); });
    player.addEventListener('volumechange', showVolume);
    player.addEventListener('play', showVolume);
}
