// The controls over the picture: for now the time bar, the run's time and its scenes as chapters, shown
// while the viewer moves the mouse or presses a key and hidden when they stop. A click on the track jumps
// there. Further controls go in the bar beside the track (index.html's #bar) and are shown and hidden
// with it by showControls and hideControls.
import { chapterSeconds, chapters } from './chapters.js';
import { runSeconds } from './clock.js';
import { moveTo } from './run.js';

const bar = document.getElementById('bar');
const track = document.getElementById('track');
const played = document.getElementById('played');
const barChapter = document.getElementById('bar-chapter');
const barTime = document.getElementById('bar-time');

const barSeconds = 190; // the time bar's length: past the last scene, into the end titles
const hideMs = 2000; // the controls go after this long without input
const updateMs = 250;

let hideTimer = 0;
let chaptersBuilt = false;

function chapterAt(session, seconds) {
    let current = chapters[0];
    for (const chapter of chapters) {
        if (chapterSeconds(chapter, session.wallToDemo) <= seconds) {
            current = chapter;
        }
    }
    return current;
}

function clockText(seconds) {
    const whole = Math.floor(seconds);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
}

// The track's pieces, one a scene, placed by the program's factor from the time heard to demo time.
function buildChapters(session) {
    chaptersBuilt = true;
    for (let i = 0; i < chapters.length; i++) {
        const from = chapterSeconds(chapters[i], session.wallToDemo);
        const to = i + 1 < chapters.length ? chapterSeconds(chapters[i + 1], session.wallToDemo) : barSeconds;
        const piece = document.createElement('div');
        piece.className = 'chapter';
        piece.title = chapters[i].name + ' (' + clockText(from) + ')';
        piece.style.left = (100 * from / barSeconds) + '%';
        piece.style.width = (100 * (to - from) / barSeconds) + '%';
        track.insertBefore(piece, played);
    }
}

function updateBar(session) {
    if (!session.running) {
        return;
    }
    const seconds = runSeconds(session);
    played.style.width = Math.min(100, 100 * seconds / barSeconds) + '%';
    barChapter.textContent = chapterAt(session, seconds).name;
    barTime.textContent = clockText(seconds) + ' / ' + clockText(barSeconds);
}

// Input from the viewer during a run: the controls show, and go again after a while without it.
export function showControls(session) {
    if (!session.running) {
        return;
    }
    bar.hidden = false;
    document.body.classList.add('pointer');
    updateBar(session);
    clearTimeout(hideTimer);
    hideTimer = setTimeout(hideControls, hideMs);
}

export function hideControls() {
    clearTimeout(hideTimer);
    bar.hidden = true;
    document.body.classList.remove('pointer');
}

function onTrackClick(session, event) {
    const box = track.getBoundingClientRect();
    moveTo(session, barSeconds * Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)));
    showControls(session);
}

export function setUpControls(session) {
    session.events.addEventListener('start', function () {
        if (!chaptersBuilt) {
            buildChapters(session);
        }
    });
    session.events.addEventListener('move', function () { updateBar(session); });
    session.events.addEventListener('end', hideControls);
    window.addEventListener('mousemove', function () { showControls(session); });
    track.addEventListener('click', function (event) { onTrackClick(session, event); });
    setInterval(function () {
        if (!bar.hidden) {
            updateBar(session);
        }
    }, updateMs);
}
