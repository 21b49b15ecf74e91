// The page's words: the start screen (what is loading, what to do, a failure that ends the page's hopes)
// and the short messages over the picture.

const notice = document.getElementById('notice');
const noticeText = document.getElementById('notice-text');
const progress = document.getElementById('progress');
const progressFill = document.getElementById('progress-fill');
const hints = document.getElementById('hints');
const tryAgain = document.getElementById('try-again');
const message = document.getElementById('message');

const messageMs = 6000;
const endHints = 'Space or k: play from there \u00b7 then Home or 0: the start \u00b7 ?: all the keys';
// Where there is no keyboard or mouse, the words are of taps.
const touchOnly = matchMedia('(hover: none) and (pointer: coarse)').matches;
const startWords = touchOnly ? 'Tap to start.' : 'Click or press a key to start.';
const againWords = touchOnly ? 'Tap to start it again where it stopped.' :
    'Click or press a key to start it again where it stopped.';

// What the message over the picture says, by what each part is about ('download', 'music', 'moment'),
// in the order said: the music joining takes back its own word, not the address's.
const messageParts = new Map();

let failed = false;
let loadingState = null; // where the start screen reads the loading: a function, set once by the page

export function say(text) {
    noticeText.textContent = text;
}

export function showNotice(shown) {
    notice.hidden = !shown;
}

export function showProgressBar(shown) {
    progress.hidden = !shown;
}

// A problem that ends the page's hopes: said on the start screen, which stays, with a Try again that loads
// the page anew (and with it what failed). The first one is the cause; what fails after it only follows
// from it. Nothing can start, so no key is offered.
export function fail(text) {
    if (failed) {
        console.error(text);
        return;
    }
    failed = true;
    progress.hidden = true;
    hints.hidden = true;
    say(text);
    notice.hidden = false;
    notice.style.cursor = 'default';
    tryAgain.hidden = false;
    tryAgain.onclick = function () { location.reload(); };
    console.error(text);
}

export function pageFailed() {
    return failed;
}

// The start screen after a run: another can start, from the beginning or from an address's moment.
export function sayEnded() {
    say('The demo has ended. ' + againWords);
    hints.textContent = touchOnly ? '' : endHints;
    notice.hidden = false;
}

function showMessageParts() {
    message.textContent = Array.from(messageParts.values(), function (part) { return part.text; }).join(' ');
    message.hidden = messageParts.size === 0;
}

// A message about something, in place of what was said about it before, for a few seconds.
export function showMessage(text, about) {
    hideMessage(about);
    const timer = setTimeout(function () { hideMessage(about); }, messageMs);
    messageParts.set(about, { text: text, timer: timer });
    showMessageParts();
}

// A message that stays until it is taken back (a stalled download, until data comes again).
export function holdMessage(text, about) {
    hideMessage(about);
    messageParts.set(about, { text: text, timer: 0 });
    showMessageParts();
}

export function hideMessage(about) {
    const part = messageParts.get(about);
    if (part) {
        clearTimeout(part.timer);
        messageParts.delete(about);
        showMessageParts();
    }
}

function megabytes(bytes) {
    return (bytes / 1e6).toFixed(1);
}

// Where the start screen reads the loading's state: a function returning { loaded, total, canStart,
// startWanted, running, ended, musicDecoding, musicState }, each from the module that owns it.
export function readLoadingFrom(state) {
    loadingState = state;
}

// The start screen while files arrive: how much has come, and whether a run can start yet.
export function showProgress() {
    const state = loadingState && loadingState();
    if (failed || !state || state.total === 0) {
        return;
    }
    const percent = Math.min(100, 100 * state.loaded / state.total);
    progressFill.style.width = percent.toFixed(1) + '%';
    progress.setAttribute('aria-valuenow', String(Math.floor(percent)));
    const amount = megabytes(state.loaded) + ' of ' + megabytes(state.total) + ' MB';
    if (!state.canStart) {
        say('Loading: ' + amount + '.' +
            (state.startWanted ? ' The demo starts as soon as the program has loaded.' : ''));
    } else if (!state.running && !state.ended) {
        // Once its first piece is ready the music starts with the run: the rest that decodes is no news.
        let music = '';
        if (state.musicState === 'loading' && state.musicDecoding) {
            music = ' The page is decoding the music; it joins in step as soon as it is ready.';
        } else if (state.musicState === 'loading') {
            music = ' The music is still loading (' + amount + ' in all); it joins in step when it arrives.';
        }
        say(startWords + music);
    }
}
