// The player's buttons in the controls (play and pause, mute and the volume, the chapter list, a link to
// this moment, full screen) and what the picture does with a press: a tap shows or hides the controls and
// never seeks, a double tap at the left or right third jumps 10 s, a click pauses or goes on. A press that
// showed the controls is not taken by the control that appeared under it.
import { chapterSeconds, chapters } from '../chapters.js';
import { runSeconds } from '../clock.js';
import { togglePause } from '../pause.js';
import { moveTo } from '../run.js';
import { showMessage } from '../screen.js';
import { controlsShown, hideControls, pressWhileShown, showControls } from './timebar.js';
import { setVolume, toggleMute } from './volume.js';

const bar = document.getElementById('bar');
const playButton = document.getElementById('play');
const muteButton = document.getElementById('mute');
const volumeSlider = document.getElementById('volume');
const labelsButton = document.getElementById('labels');
const chapterList = document.getElementById('chapter-list');
const linkButton = document.getElementById('copy-link');
const fullScreenButton = document.getElementById('fullscreen');

export const jumpSeconds = 10; // a double tap at a side, j and l, Left and Right
const doubleTapMs = 350; // a second tap within this long at the same side is a double tap
const sideShare = 1 / 3; // the left and right thirds of the screen

let lastTap = null; // { at, side } of the tap before

export function fullScreenAvailable() {
    return !!(document.fullscreenEnabled && document.documentElement.requestFullscreen);
}

export function toggleFullScreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
    } else if (fullScreenAvailable()) {
        document.documentElement.requestFullscreen().catch(function () {});
    }
}

function showPlayState(session) {
    const word = session.paused ? 'Play' : 'Pause';
    playButton.textContent = word;
    playButton.setAttribute('aria-label', word);
}

function showVolume(session) {
    const word = session.muted ? 'Unmute' : 'Mute';
    muteButton.textContent = word;
    muteButton.setAttribute('aria-label', word);
    volumeSlider.value = String(session.muted ? 0 : session.volume);
}

function showFullScreen() {
    const word = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fullScreenButton.textContent = word;
    fullScreenButton.setAttribute('aria-label', word);
}

function clockText(seconds) {
    const whole = Math.floor(seconds);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
}

// The chapter list: one button a scene, placed by the program's factor from the time heard to demo time,
// which is the same for every run; one listener on the list serves them all.
function buildChapterList(session) {
    for (const chapter of chapters) {
        const seconds = chapterSeconds(chapter, session.wallToDemo);
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.seconds = String(seconds);
        button.textContent = clockText(seconds) + ' ' + chapter.name;
        button.setAttribute('aria-label', 'Chapter: ' + chapter.name + ' at ' + clockText(seconds));
        chapterList.appendChild(button);
    }
    chapterList.addEventListener('click', function (event) {
        const button = event.target.closest('button');
        if (button) {
            showChapterList(false);
            moveTo(session, Number(button.dataset.seconds));
        }
    });
}

function showChapterList(shown) {
    chapterList.hidden = !shown;
    labelsButton.setAttribute('aria-expanded', String(shown));
}

// The address of this moment, its whole second: copied where the browser lets the page, else shown.
function copyLink(session) {
    const link = location.origin + location.pathname + location.search + '#t=' +
                 Math.floor(runSeconds(session));
    const said = function (copied) {
        showMessage((copied ? 'Copied a link to this moment: ' : 'A link to this moment: ') + link, 'link');
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(link).then(function () { said(true); }, function () { said(false); });
    } else {
        said(false);
    }
}

function sideOf(event) {
    const share = event.clientX / window.innerWidth;
    return share < sideShare ? -1 : share > 1 - sideShare ? 1 : 0;
}

// A press that ends on the picture, not on a control or the start screen.
function onPictureUp(session, event) {
    if (!session.running || event.target.closest('#bar, #notice, #message')) {
        return;
    }
    if (event.pointerType === 'mouse') {
        if (event.button === 0) {
            togglePause(session);
        }
        return;
    }
    const side = sideOf(event);
    const double = lastTap && side !== 0 && lastTap.side === side && event.timeStamp - lastTap.at < doubleTapMs;
    lastTap = double ? null : { at: event.timeStamp, side: side };
    if (double) {
        moveTo(session, runSeconds(session) + side * jumpSeconds);
        showControls(session);
    } else if (pressWhileShown() && controlsShown() && !session.paused) {
        hideControls();
    } else {
        showControls(session);
    }
}

export function setUpPlayerControls(session) {
    fullScreenButton.hidden = !fullScreenAvailable();
    // A click that comes of the press which showed the controls lands on whatever appeared under it:
    // it is not taken. A click from the keyboard has no press (its detail is 0).
    bar.addEventListener('click', function (event) {
        if (event.detail > 0 && !pressWhileShown()) {
            event.stopPropagation();
            event.preventDefault();
        }
    }, true);
    bar.addEventListener('click', function () { showControls(session); });
    bar.addEventListener('input', function () { showControls(session); });
    playButton.addEventListener('click', function () { togglePause(session); });
    muteButton.addEventListener('click', function () { toggleMute(session); });
    volumeSlider.addEventListener('input', function () { setVolume(session, Number(volumeSlider.value)); });
    labelsButton.addEventListener('click', function () { showChapterList(chapterList.hidden); });
    linkButton.addEventListener('click', function () { copyLink(session); });
    fullScreenButton.addEventListener('click', toggleFullScreen);
    document.addEventListener('fullscreenchange', showFullScreen);
    window.addEventListener('pointerup', function (event) { onPictureUp(session, event); });
    session.events.addEventListener('start', function () {
        if (!chapterList.hasChildNodes()) {
            buildChapterList(session);
        }
        showPlayState(session);
        showVolume(session);
    });
    session.events.addEventListener('pause', function () { showPlayState(session); });
    session.events.addEventListener('resume', function () { showPlayState(session); });
    session.events.addEventListener('volume', function () { showVolume(session); });
    session.events.addEventListener('end', function () { showChapterList(false); });
}
