// The "Reduce flashing" switch, on the start screen and in the controls: on from the start where the
// viewer's system asks for reduced motion, remembered for the next visit. The player holds the mode,
// which the picture's limiter reads every frame, so that a change takes effect at once.
import { player } from '../player.js';

const storageKey = 'glim.reduceFlashing';
const switches = document.querySelectorAll('button.flashing');

// The viewer's choice from an earlier visit, else what the system asks for.
function preferred() {
    let stored = null;
    try {
        stored = localStorage.getItem(storageKey);
    } catch (error) {
        // Storage refused (a private window, a policy): the system's preference alone.
    }
    if (stored === 'on' || stored === 'off') {
        return stored === 'on';
    }
    return matchMedia('(prefers-reduced-motion: reduce)').matches;
}

function showSwitches() {
    for (const button of switches) {
        button.setAttribute('aria-checked', String(player.reduceFlashing));
    }
}

function remember(on) {
    try {
        localStorage.setItem(storageKey, on ? 'on' : 'off');
    } catch (error) {
        // Not remembered, but on for this visit.
    }
}

export function setUpFlashingSwitch() {
    player.addEventListener('flashingchange', showSwitches);
    player.reduceFlashing = player.reduceFlashing || preferred();
    for (const button of switches) {
        button.addEventListener('click', function (event) {
            // On the start screen a click elsewhere starts the demo; this one only sets the switch.
            event.stopPropagation();
            player.reduceFlashing = !player.reduceFlashing;
            remember(player.reduceFlashing);
        });
    }
}
