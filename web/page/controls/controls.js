// The player's buttons in the controls (play and pause, the chapter list, a link to this moment, full
// screen; the volume's are in volume.js), the Replay over the picture at the end, and what the picture does
// with a press: a tap shows or hides the controls and never seeks, a double tap at the left or right third
// jumps 10 s (and says so there), a click pauses or goes on, a double click goes full screen and back.
// A press that showed the controls is not taken by the control that appeared under it. Each icon button's
// name is what its icon shows (index.html draws the icon from the name).
import { chapterSeconds, chapters } from '../chapters.js';
import { clockText } from '../clock.js';
import { fullScreenAvailable, toggleFullScreen } from '../full_screen.js';
import { player } from '../player.js';
import { showMessage } from '../screen.js';
import { controlsShown, hideControls, pressWhileShown, showControls } from './timebar.js';

const bar = document.getElementById('bar');
const playButton = document.getElementById('play');
const labelsButton = document.getElementById('labels');
const chapterList = document.getElementById('chapter-list');
const linkButton = document.getElementById('copy-link');
const fullScreenButton = document.getElementById('fullscreen');
const replayButton = document.getElementById('replay');
const seekNote = document.getElementById('seek-note');

export const jumpSeconds = 10; // a double tap at a side, j and l, Left and Right
const doubleTapMs = 350; // a second tap within this long at the same side is a double tap
const sideShare = 1 / 3; // the left and right thirds of the screen
const seekNoteMs = 700; // how long "+10 s" shows after a double tap

let seekNoteTimer = 0;

let lastTap = null; // { at, side } of the tap before

// Play and pause, as the play button, k and the picture's click do.
export function togglePlay() {
    if (player.paused) {
        player.play();
    } else {
        player.pause();
    }
}

function nameButton(button, word) {
    button.setAttribute('aria-label', word);
    button.title = word;
}

function showPlayState() {
    nameButton(playButton, player.paused ? 'Play' : 'Pause');
    replayButton.hidden = !(player.running && player.ended);
}

function showFullScreen() {
    nameButton(fullScreenButton, document.fullscreenElement ? 'Leave full screen' : 'Full screen');
}

// The chapter now playing, marked in the list.
function markChapter() {
    let current = null;
    for (const button of chapterList.children) {
        if (Number(button.dataset.seconds) <= player.currentTime + 1e-6) {
            current = button;
        }
    }
    for (const button of chapterList.children) {
        button.setAttribute('aria-current', String(button === current));
    }
}

// The chapter list: one button a scene, placed by the program's factor from the time heard to demo time,
// which is the same for every run; one listener on the list serves them all.
function buildChapterList() {
    for (const chapter of chapters) {
        const seconds = chapterSeconds(chapter, player.wallToDemo);
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.seconds = String(seconds);
        button.textContent = clockText(seconds) + ' ' + chapter.name;
        chapterList.appendChild(button);
    }
    chapterList.addEventListener('click', function (event) {
        const button = event.target.closest('button');
        if (button) {
            closeChapterList();
            player.currentTime = Number(button.dataset.seconds);
        }
    });
}

function showChapterList(shown) {
    chapterList.hidden = !shown;
    labelsButton.setAttribute('aria-expanded', String(shown));
    if (shown) {
        markChapter();
    }
}

// Closes the chapter list with the focus back on its button; false when it was not open.
export function closeChapterList() {
    if (chapterList.hidden) {
        return false;
    }
    const within = chapterList.contains(document.activeElement);
    showChapterList(false);
    if (within) {
        labelsButton.focus();
    }
    return true;
}

function showSeekNote(side) {
    seekNote.textContent = (side > 0 ? '+' : '-') + jumpSeconds + ' s';
    seekNote.style.left = side > 0 ? '' : '10%';
    seekNote.style.right = side > 0 ? '10%' : '';
    seekNote.hidden = false;
    clearTimeout(seekNoteTimer);
    seekNoteTimer = setTimeout(function () { seekNote.hidden = true; }, seekNoteMs);
}

// The address of this moment, its whole second: copied where the browser lets the page, else shown.
function copyLink() {
    const link = location.origin + location.pathname + location.search + '#t=' +
                 Math.floor(player.currentTime);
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
function onPictureUp(event) {
    if (!player.running || event.target.closest('#bar, #notice, #message, #replay, #keys-help')) {
        return;
    }
    if (event.pointerType === 'mouse') {
        if (event.button === 0) {
            togglePlay();
        }
        return;
    }
    const side = sideOf(event);
    const double = lastTap && side !== 0 && lastTap.side === side && event.timeStamp - lastTap.at < doubleTapMs;
    lastTap = double ? null : { at: event.timeStamp, side: side };
    if (double) {
        player.currentTime = player.currentTime + side * jumpSeconds;
        showSeekNote(side);
        showControls();
    } else if (pressWhileShown() && controlsShown() && !player.paused) {
        hideControls();
    } else {
        showControls();
    }
}

export function setUpButtons() {
    fullScreenButton.hidden = !fullScreenAvailable();
    // A click that comes of the press which showed the controls lands on whatever appeared under it:
    // it is not taken. A click from the keyboard has no press (its detail is 0).
    bar.addEventListener('click', function (event) {
        if (event.detail > 0 && !pressWhileShown()) {
            event.stopPropagation();
            event.preventDefault();
        }
    }, true);
    bar.addEventListener('click', showControls);
    bar.addEventListener('input', showControls);
    playButton.addEventListener('click', togglePlay);
    labelsButton.addEventListener('click', function () { showChapterList(chapterList.hidden); });
    linkButton.addEventListener('click', copyLink);
    fullScreenButton.addEventListener('click', toggleFullScreen);
    document.addEventListener('fullscreenchange', showFullScreen);
    window.addEventListener('pointerup', onPictureUp);
    window.addEventListener('dblclick', function (event) {
        if (player.running && !event.target.closest('#bar, #notice, #message, #replay, #keys-help')) {
            toggleFullScreen();
        }
    });
    replayButton.addEventListener('click', function () { player.play(); });
    player.addEventListener('timeupdate', function () {
        if (!chapterList.hidden) {
            markChapter();
        }
    });
    player.addEventListener('play', function () {
        if (!chapterList.hasChildNodes()) {
            buildChapterList();
        }
        showPlayState();
    });
    player.addEventListener('pause', showPlayState);
    player.addEventListener('ended', function () {
        showChapterList(false);
        showPlayState();
    });
    player.addEventListener('emptied', function () {
        showChapterList(false);
        showPlayState();
    });
    player.addEventListener('error', function () { showChapterList(false); });
}
