// The page as a player: pause and frame steps, the sound's level, the "Reduce flashing" switch, the
// player's buttons and taps, and the system's media controls, each set up on the session record.
import { setUpPlayerControls } from './controls/controls.js';
import { setUpFlashingSwitch } from './controls/flashing_switch.js';
import { setUpMediaSession } from './media_session.js';
import { setUpPause } from './pause.js';
import { setUpVolume } from './controls/volume.js';

export function setUpPlayer(session) {
    setUpFlashingSwitch(session);
    setUpPause(session);
    setUpVolume(session);
    setUpPlayerControls(session);
    setUpMediaSession(session);
}
