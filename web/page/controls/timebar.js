// The controls over the picture: the time bar, the run's time and its scenes as chapters, and the
// player's buttons beside them (index.html's #bar), shown when a run starts and while the viewer moves the
// mouse, taps or presses a key, hidden after a while without input unless the run is paused. A press on
// the track jumps there and a drag scrubs, the frame shown as it goes; the track takes a press only
// while it was shown before the press, so that the tap that shows the controls never seeks; the time and
// scene under the pointer or the dragging finger show above it. The controls stay while the focus is in
// them. The time and the state drawn are the player's, redrawn on its events.
import { chapterSeconds, chapters } from '../chapters.js';
import { clockText } from '../clock.js';
import { player } from '../player.js';

const bar = document.getElementById('bar');
const track = document.getElementById('track');
const played = document.getElementById('played');
const barChapter = document.getElementById('bar-chapter');
const barTime = document.getElementById('bar-time');
const handle = document.getElementById('handle');
const preview = document.getElementById('preview');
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
    const barSeconds = player.total;
    track.setAttribute('aria-valuemax', String(barSeconds));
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
    const barSeconds = player.total;
    const share = Math.min(100, 100 * seconds / barSeconds) + '%';
    played.style.width = share;
    handle.style.left = share;
    const chapter = chapterAt(seconds);
    barChapter.textContent = chapter.name;
    barTime.textContent = clockText(seconds) + ' / ' + clockText(barSeconds);
    track.setAttribute('aria-valuenow', String(Math.floor(seconds)));
    track.setAttribute('aria-valuetext', clockText(seconds) + ' of ' + clockText(barSeconds) + ', ' +
                       chapter.name);
    const pieces = track.querySelectorAll('.chapter');
    for (let i = 0; i < pieces.length; i++) {
        pieces[i].classList.toggle('current', chapters[i] === chapter);
    }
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
        hideTimer = setTimeout(hideUnlessFocused, hideMs);
    }
}

// The controls go after a while, unless the keyboard's focus is in them: its place is never lost (a
// mouse's click leaves a focus that is not shown, and the controls go).
function hideUnlessFocused() {
    if (bar.querySelector(':focus-visible')) {
        hideTimer = setTimeout(hideUnlessFocused, hideMs);
    } else {
        hideControls();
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
    return player.total * Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
}

// The time and scene under the pointer, above the track, kept within the screen.
function showPreview(event) {
    const seconds = trackSeconds(event);
    preview.textContent = clockText(seconds) + ' ' + chapterAt(seconds).name;
    preview.hidden = false;
    const box = track.getBoundingClientRect();
    const half = preview.offsetWidth / 2;
    const x = Math.min(box.width - half, Math.max(half, event.clientX - box.left));
    preview.style.left = x + 'px';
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
    showPreview(event);
    showControls();
}

function onTrackMove(event) {
    if (scrub && event.pointerId === scrub.pointer) {
        player.currentTime = trackSeconds(event);
        showPreview(event);
        showControls();
    } else if (event.pointerType === 'mouse' && player.running) {
        showPreview(event);
    }
}

function onTrackUp(event) {
    if (!scrub || event.pointerId !== scrub.pointer) {
        return;
    }
    const resumeAfter = scrub.resumeAfter;
    scrub = null;
    preview.hidden = true;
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
    // At the end the controls stay, paused, beside the Replay; a stopped run has none.
    player.addEventListener('ended', showControls);
    player.addEventListener('emptied', hideControls);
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
    track.addEventListener('pointerleave', function () {
        if (!scrub) {
            preview.hidden = true;
        }
    });
}
