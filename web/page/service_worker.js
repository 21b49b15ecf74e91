// The offline worker: keeps a copy of the site after a visit, so that a page opened without the network
// plays from it, and never mixes two sites. A page whose address the network answers runs from the network
// as if the worker were not there; one that the network cannot reach runs wholly from the newest complete
// copy. A copy is named by the content of the site's integrity list, so that a new site (any file changed
// changes the list) is kept anew beside the old, which goes once no page runs from it.
'use strict';

const listName = 'integrity.json';
const copyPrefix = 'glim-site-';
const stateName = 'glim-state'; // the newest complete copy's name, and the pages that run from a copy
const currentKey = 'state/current';
const pageKeyPrefix = 'state/page/';
const keptMark = 'state/kept'; // in a copy: written last, when every file of the list is in it

// A page the network has not begun to answer by then opens from the copy: a connection that hangs rather
// than fails (a weak signal, a captive portal) would otherwise keep it blank.
const networkPatienceMs = 4000;

let offlinePages = null; // page (client id) to the copy it runs from; read back when the worker restarts
const offlineRead = readOfflinePages();
let keeping = null;

function stateUrl(key) {
    return new URL(key, self.registration.scope).href;
}

async function readOfflinePages() {
    const state = await caches.open(stateName);
    const pages = new Map();
    for (const request of await state.keys()) {
        const key = request.url.slice(self.registration.scope.length);
        if (key.startsWith(pageKeyPrefix)) {
            pages.set(key.slice(pageKeyPrefix.length), await (await state.match(request)).text());
        }
    }
    offlinePages = pages;
}

async function writeState(key, value) {
    const state = await caches.open(stateName);
    await state.put(stateUrl(key), new Response(value));
}

async function readState(key) {
    const answer = await (await caches.open(stateName)).match(stateUrl(key));
    return answer ? answer.text() : null;
}

function hex(buffer) {
    return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); })
        .join('');
}

async function sha256(bytes) {
    return hex(await crypto.subtle.digest('SHA-256', bytes));
}

// The file's bytes as the list gives them, or an error: the browser's cache is tried first (the page has
// just fetched these files), the server when that copy is not the listed one.
async function fetchListed(name, entry) {
    for (const mode of ['force-cache', 'reload']) {
        const response = await fetch(name, { cache: mode });
        if (!response.ok) {
            continue;
        }
        const bytes = await response.arrayBuffer();
        if (bytes.byteLength === entry.size && await sha256(bytes) === entry.sha256) {
            return new Response(bytes, { headers: { 'Content-Type': response.headers.get('Content-Type') ||
                                                                    'application/octet-stream' } });
        }
    }
    throw new Error(name + ' is not the file the site\'s list gives');
}

// Copies the site as the server has it now, unless a complete copy of that site is kept already; then
// makes it the one used offline and lets the older copies go.
async function keepSite() {
    const response = await fetch(listName, { cache: 'no-store' });
    if (!response.ok) {
        return;
    }
    const text = await response.text();
    const name = copyPrefix + await sha256(new TextEncoder().encode(text));
    const copy = await caches.open(name);
    if (!await copy.match(keptMark)) {
        const files = JSON.parse(text).files;
        for (const file of Object.keys(files)) {
            if (!await copy.match(file)) {
                await copy.put(file, await fetchListed(file, files[file]));
            }
        }
        await copy.put(listName, new Response(text, { headers: { 'Content-Type': 'application/json' } }));
        await copy.put(keptMark, new Response(String(Date.now())));
    }
    await writeState(currentKey, name);
    await letOldCopiesGo();
}

// Drops the record of pages that have closed, then every copy that is neither the newest nor run from.
async function letOldCopiesGo() {
    await offlineRead;
    const open = new Set((await self.clients.matchAll({ includeUncontrolled: true })).map(function (client) {
        return client.id;
    }));
    const state = await caches.open(stateName);
    for (const [page, copy] of offlinePages) {
        if (!open.has(page)) {
            offlinePages.delete(page);
            await state.delete(stateUrl(pageKeyPrefix + page));
        }
    }
    const used = new Set(offlinePages.values());
    used.add(await readState(currentKey));
    for (const name of await caches.keys()) {
        if (name.startsWith(copyPrefix) && !used.has(name)) {
            await caches.delete(name);
        }
    }
}

// A file's name in a copy: its path below the worker's folder, the folder itself being index.html.
function nameInSite(url) {
    const name = new URL(url).pathname.slice(new URL(self.registration.scope).pathname.length);
    return name || 'index.html';
}

// A page opened: from the network when it answers in time, else from the newest complete copy, which the
// page then runs from to its end. Without a copy the network is waited for as long as it takes.
async function openPage(event) {
    const network = fetch(event.request);
    const name = await readState(currentKey);
    const answer = name && await (await caches.open(name)).match(nameInSite(event.request.url));
    if (!answer) {
        return network;
    }
    let timer;
    const patience = new Promise(function (resolve) { timer = setTimeout(resolve, networkPatienceMs, null); });
    const first = await Promise.race([network.catch(function () { return null; }), patience]);
    clearTimeout(timer);
    if (first) {
        return first;
    }
    await offlineRead;
    offlinePages.set(event.resultingClientId, name);
    await writeState(pageKeyPrefix + event.resultingClientId, name);
    return answer;
}

// A file for a page that runs from a copy: from that copy only (a file the list does not name, from the
// network).
async function fromCopy(event) {
    await offlineRead;
    const name = offlinePages.get(event.clientId);
    if (name) {
        const answer = await (await caches.open(name)).match(nameInSite(event.request.url));
        if (answer) {
            return answer;
        }
    }
    return fetch(event.request);
}

self.addEventListener('install', function () {
    self.skipWaiting();
});

self.addEventListener('activate', function (event) {
    event.waitUntil(self.clients.claim());
});

// The page asks once it has loaded what it plays, so that the copy does not share the connection with it.
self.addEventListener('message', function (event) {
    if (event.data === 'keep') {
        keeping = keeping || keepSite().finally(function () { keeping = null; });
        event.waitUntil(keeping);
    }
});

self.addEventListener('fetch', function (event) {
    const request = event.request;
    if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) {
        return;
    }
    if (request.mode === 'navigate') {
        event.respondWith(openPage(event));
    } else if (!offlinePages || offlinePages.has(event.clientId)) {
        event.respondWith(fromCopy(event));
    }
});
