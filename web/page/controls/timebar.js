// The controls over the picture: the time bar, the run's time and its scenes as chapters, and the
// player's buttons beside them (index.html's #bar), shown when a run starts and while the viewer moves the
// mouse, taps or presses a key, hidden after a while without input unless the run is paused. A press on
// the track jumps there and a drag scrubs, the frame shown as it goes; the track takes a press only
// while it was shown before the press, so that the tap that shows the controls never seeks. The time and
// the state drawn are the player's, redrawn on its events.
import { chapterSeconds, chapters } from '../chapters.js';
import { clockText } from '../clock.js';
import { player } from '../player.js';

const bar = document.getElementById('bar');
const track = document.getElementById('track');
const played = document.getElementById('played');
const barChapter = document.getElementById('bar-chapter');
const barTime = document.getElementById('bar-time');

const barSeconds = 190; // the time bar's length: past the last scene, into the end titles
const hideMs = 2500; // the controls go after this long without input while the run plays

let hideTimer = 0;
let chaptersBuilt = false;
let shownAtPress = false; // whether the controls were shown when the present press began
let scrub = null; // a drag on the track: { pointer, resumeAfter }

function chapterAt(seconds) {
    let current = chapters[0];
    for (const chapter of chapters) {
        if (chapterSeconds(chapter, player.wallToDemo) <= seconds) {
            current = chapter;
        }
    }
    return current;
}

// The track's pieces, one a scene, placed by the program's factor from the time heard to demo time.
function buildChapters() {
    chaptersBuilt = true;
    for (let i = 0; i < chapters.length; i++) {
        const from = chapterSeconds(chapters[i], player.wallToDemo);
        const to = i + 1 < chapters.length ? chapterSeconds(chapters[i + 1], player.wallToDemo) : barSeconds;
        const piece = document.createElement('div');
        piece.className = 'chapter';
        piece.title = chapters[i].name + ' (' + clockText(from) + ')';
        piece.style.left = (100 * from / barSeconds) + '%';
        piece.style.width = (100 * (to - from) / barSeconds) + '%';
        track.insertBefore(piece, played);
    }
}

function updateBar() {
    if (!player.running) {
        return;
    }
    const seconds = player.currentTime;
    played.style.width = Math.min(100, 100 * seconds / barSeconds) + '%';
    barChapter.textContent = chapterAt(seconds).name;
    barTime.textContent = clockText(seconds) + ' / ' + clockText(barSeconds);
    track.setAttribute('aria-valuenow', String(Math.floor(seconds)));
    track.setAttribute('aria-valuetext', clockText(seconds) + ', ' + barChapter.textContent);
}

export function controlsShown() {
    return !bar.hidden;
}

// Whether the press under way began while the controls were shown: only then do they take it.
export function pressWhileShown() {
    return shownAtPress;
}

// Input from the viewer during a run: the controls show, and go again after a while without it.
export function showControls() {
    if (!player.running) {
        return;
    }
    bar.hidden = false;
    document.body.classList.add('pointer');
    updateBar();
    clearTimeout(hideTimer);
    if (!player.paused) {
        hideTimer = setTimeout(hideControls, hideMs);
    }
}

export function hideControls() {
    clearTimeout(hideTimer);
    // Focus in controls that go would be lost: it returns to the page.
    if (bar.contains(document.activeElement)) {
        document.activeElement.blur();
    }
    bar.hidden = true;
    document.body.classList.remove('pointer');
}

function trackSeconds(event) {
    const box = track.getBoundingClientRect();
    return barSeconds * Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
}

// A press on the track jumps; held, the run pauses while the pointer drags, each frame drawn as it
// passes, and goes on where the drag ends.
function onTrackDown(event) {
    if (!player.running || !shownAtPress || (event.pointerType === 'mouse' && event.button !== 0)) {
        return;
    }
    event.preventDefault();
    track.setPointerCapture(event.pointerId);
    scrub = { pointer: event.pointerId, resumeAfter: !player.paused };
    player.pause();
    player.currentTime = trackSeconds(event);
    showControls();
}

function onTrackMove(event) {
    if (scrub && event.pointerId === scrub.pointer) {
        player.currentTime = trackSeconds(event);
        showControls();
    }
}

function onTrackUp(event) {
    if (!scrub || event.pointerId !== scrub.pointer) {
        return;
    }
    const resumeAfter = scrub.resumeAfter;
    scrub = null;
    if (resumeAfter) {
        player.play();
    }
    showControls();
}

export function setUpTimeBar() {
    // The chapters are placed once, by the factor of the first run's program, which every program shares.
    player.addEventListener('play', function () {
        if (!chaptersBuilt) {
            buildChapters();
        }
        showControls();
    });
    player.addEventListener('pause', showControls);
    player.addEventListener('timeupdate', function () {
        if (!bar.hidden) {
            updateBar();
        }
    });
    player.addEventListener('ended', hideControls);
    player.addEventListener('error', hideControls);
    // A tap makes a mouse move of its own: only a real mouse shows the controls by moving.
    window.addEventListener('pointermove', function (event) {
        if (event.pointerType === 'mouse') {
            showControls();
        }
    });
    // Before anything else sees the press.
    window.addEventListener('pointerdown', function () { shownAtPress = !bar.hidden; }, true);
    track.addEventListener('pointerdown', onTrackDown);
    track.addEventListener('pointermove', onTrackMove);
    track.addEventListener('pointerup', onTrackUp);
    track.addEventListener('pointercancel', onTrackUp);
}
