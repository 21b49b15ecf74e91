// The files the demo needs: fetched with their progress shown, each checked against the site's manifest
// (its size always, its SHA-256 where the browser can compute it), and a download that stalls said so.
import { hideMessage, holdMessage, pageFailed, showProgress } from './screen.js';

export const programFiles = ['glim.js', 'glim.wasm', 'glim.data'];
const musicList = 'music-loop.json';
const musicPiece = /^music-(\d+)\.mp3$/; // the music's pieces, in the order of their numbers

const stallMs = 20000; // a download with no new byte for this long is said to have stalled
const stallCheckMs = 1000;

let manifest = null;
let activeDownloads = 0;
let lastProgressAt = performance.now();
let stalled = false;
const loadedBytes = {};
let loaded = 0; // bytes of the files the start screen counts
let total = 0;

export function bytesLoaded() {
    return loaded;
}

export function bytesInAll() {
    return total;
}

function noteProgress(name, bytes) {
    loadedBytes[name] = bytes;
    lastProgressAt = performance.now();
    if (stalled) {
        stalled = false;
        hideMessage('download');
    }
    let sum = 0;
    for (const file in loadedBytes) {
        sum += loadedBytes[file];
    }
    loaded = sum;
    showProgress();
}

// A watch on the downloads: twenty seconds without a byte is said, and taken back when bytes come again.
// It ends once nothing is downloading and `done` says that nothing more will be.
export function watchForStalls(done) {
    const watch = setInterval(function () {
        const waiting = activeDownloads > 0;
        if (!pageFailed() && waiting && performance.now() - lastProgressAt > stallMs && !stalled) {
            stalled = true;
            holdMessage('Nothing has arrived for 20 seconds: the connection may be down or very slow. The ' +
                        'page goes on when data comes again; reloading it starts over.', 'download');
        }
        if (!waiting && done()) {
            clearInterval(watch);
        }
    }, stallCheckMs);
}

function hex(buffer) {
    return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); })
        .join('');
}

// The file as bytes, or an Error whose message says in words what is wrong with it.
export async function fetchChecked(name) {
    activeDownloads++;
    try {
        return await fetchAndCheck(name);
    } finally {
        activeDownloads--;
    }
}

async function fetchAndCheck(name) {
    const entry = manifest.files[name];
    if (!entry) {
        throw new Error('The file ' + name + ' is not in the site\'s manifest: the site is incomplete.');
    }
    let response;
    try {
        response = await fetch(name);
    } catch (error) {
        throw new Error('The file ' + name + ' could not be downloaded (' + error.message + ').');
    }
    if (!response.ok) {
        throw new Error('The file ' + name + ' is missing from the site (the server answers ' +
                        response.status + ' ' + response.statusText + ').');
    }
    const bytes = new Uint8Array(entry.size);
    let got = 0;
    const reader = response.body.getReader();
    for (;;) {
        let part;
        try {
            part = await reader.read();
        } catch (error) {
            throw new Error('The download of ' + name + ' broke off after ' + got + ' of its ' + entry.size +
                            ' bytes.');
        }
        if (part.done) {
            break;
        }
        if (got + part.value.length > entry.size) {
            throw new Error('The file ' + name + ' is damaged: it is longer than the ' + entry.size +
                            ' bytes the site\'s manifest gives.');
        }
        bytes.set(part.value, got);
        got += part.value.length;
        noteProgress(name, got);
    }
    if (got !== entry.size) {
        throw new Error('The file ' + name + ' is damaged: it has ' + got + ' of its ' + entry.size +
                        ' bytes.');
    }
    // Only secure contexts (https, localhost, 127.0.0.1) have the digest; elsewhere the size is the whole
    // check.
    if (window.crypto && crypto.subtle) {
        const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
        if (digest !== entry.sha256) {
            throw new Error('The file ' + name + ' is damaged: its content differs from what the site\'s ' +
                            'manifest gives.');
        }
    }
    return bytes.buffer;
}

// The music's files: its list of loop points and pieces, then the pieces in their order, as the site's
// manifest names them.
export function musicFileNames() {
    const pieces = Object.keys(manifest.files).filter(function (name) { return musicPiece.test(name); });
    pieces.sort(function (a, b) { return musicPiece.exec(a)[1] - musicPiece.exec(b)[1]; });
    return [musicList].concat(pieces);
}

// The manifest, and from it the bytes the start screen counts: the program's, and the music's where it
// is wanted (the test interface draws without sound).
export async function fetchManifest(withMusic) {
    let response;
    try {
        response = await fetch('integrity.json', { cache: 'no-cache' });
    } catch (error) {
        throw new Error('The site could not be reached (' + error.message + ').');
    }
    if (!response.ok) {
        throw new Error('The file integrity.json is missing from the site (the server answers ' +
                        response.status + ' ' + response.statusText + ').');
    }
    try {
        manifest = await response.json();
    } catch (error) {
        throw new Error('The file integrity.json is damaged: it is not the list the page reads.');
    }
    const wanted = withMusic ? programFiles.concat(musicFileNames()) : programFiles;
    total = 0;
    for (const name of wanted) {
        total += manifest.files[name] ? manifest.files[name].size : 0;
    }
    showProgress();
}
