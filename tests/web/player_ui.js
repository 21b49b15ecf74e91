// The page as a viewer meets it beyond its controls' work: what a shared link and an installed page show
// (the head's description and preview tags, the preview image at its declared size, the app manifest as
// Chromium parses it, no installability error), the offline worker (a visit kept, a reload without the
// network that plays, a new site kept anew and never mixed with the old), an accessibility checker
// (axe-core) in every state of the page, first screen to failures, none of its findings serious or
// critical (these in Chromium, whose DevTools protocol answers the install and offline questions); and in
// Chromium and Firefox the page as a video player, read by role, name and words: its keys, its end and
// Replay, its controls' names, places and focus, and on a phone buttons that stay where they are.
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const lib = require('./lib');

const siteDir = path.join(lib.webBuild, 'site');
const listName = 'integrity.json';

// The site as a check wants it served: files missing, replaced (with the list's entry following the new
// bytes), damaged (the list as built) or held back until released, and whether the
// network is down (each connection then breaks off before an answer, for the page and its worker alike).
const serving = { missing: [], replace: {}, damage: {}, hold: {}, down: false };

function resetServing() {
    for (const name in serving.hold) {
        serving.hold[name].release();
    }
    Object.assign(serving, { missing: [], replace: {}, damage: {}, hold: {}, down: false });
}

function hold(name) {
    let release;
    const released = new Promise(function (resolve) { release = resolve; });
    serving.hold[name] = { released: released, release: release };
}

function listServed() {
    const list = JSON.parse(fs.readFileSync(path.join(siteDir, listName), 'utf8'));
    for (const name in serving.replace) {
        const bytes = serving.replace[name];
        list.files[name] = { size: bytes.length, sha256: crypto.createHash('sha256').update(bytes).digest('hex') };
    }
    return Buffer.from(JSON.stringify(list, null, 2));
}

function serve() {
    return lib.serve(siteDir, {
        rewrite: function (name, bytes) {
            if (!bytes || serving.missing.includes(name)) {
                return null;
            }
            if (name === listName) {
                return listServed();
            }
            return serving.replace[name] || serving.damage[name] || bytes;
        },
        send: async function (response, bytes, name) {
            if (serving.down) {
                response.socket.destroy();
                return;
            }
            if (serving.hold[name]) {
                await serving.hold[name].released;
            }
            response.end(bytes);
        },
    });
}

async function open(browser, url, viewport) {
    const page = await browser.newPage();
    await page.setViewport(viewport || { width: 1280, height: 720, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', function (error) { errors.push(String(error)); });
    await page.goto(url);
    return { page: page, errors: errors };
}

function noticeText(page) {
    return page.evaluate('document.getElementById("notice-text").textContent');
}

async function waitForNotice(page, pattern) {
    await lib.waitWhileMoving(page, 'new RegExp(' + JSON.stringify(pattern.source) +
                              ').test(document.getElementById("notice-text").textContent)',
                              '[window.glim && window.glim.loaded, ' +
                              'document.getElementById("notice-text").textContent]');
    return noticeText(page);
}

async function startRun(page) {
    await waitForNotice(page, /Click or press a key to start/);
    await page.click('#notice');
    await lib.waitWhileMoving(page, 'window.glim.running && window.glimDemoTimeMs() > 300',
                              '[window.glim.musicState, window.glimDemoTimeMs()]', { pollMs: 50 });
}

// The width and height a JPEG's frame header gives.
function jpegSize(bytes) {
    for (let at = 2; at + 9 < bytes.length;) {
        const marker = bytes[at + 1];
        const length = bytes.readUInt16BE(at + 2);
        if (marker >= 0xc0 && marker <= 0xc3) {
            return { width: bytes.readUInt16BE(at + 7), height: bytes.readUInt16BE(at + 5) };
        }
        at += 2 + length;
    }
    return null;
}

const checks = {};

// The head a link preview and a home screen read, the image and the icons answering at their sizes, the
// app manifest as the browser parses it, and nothing that keeps the page from being installed.
checks.share = async function (browser, url) {
    const { page, errors } = await open(browser, url);
    await waitForNotice(page, /to start/);
    const head = await page.evaluate(function () {
        const meta = function (key) {
            const element = document.querySelector('meta[name="' + key + '"], meta[property="' + key + '"]');
            return element ? element.content : null;
        };
        const keys = ['description', 'viewport', 'theme-color', 'og:title', 'og:description', 'og:image',
                      'og:image:width', 'og:image:height', 'twitter:card'];
        const found = {};
        for (const key of keys) {
            found[key] = meta(key);
        }
        const link = function (rel) {
            const element = document.querySelector('link[rel="' + rel + '"]');
            return element ? element.href : null;
        };
        return Object.assign(found, { title: document.title, touchIcon: link('apple-touch-icon'),
                                      manifest: link('manifest') });
    });
    for (const key in head) {
        assert.ok(head[key], 'the head gives ' + key);
    }
    assert.match(head.viewport, /viewport-fit=cover/);
    assert.doesNotMatch(head.title, /space|fullscreen|full screen/i, 'the title names no key');
    assert.strictEqual(head['twitter:card'], 'summary_large_image');
    const image = Buffer.from(await (await fetch(new URL(head['og:image'], url))).arrayBuffer());
    assert.deepStrictEqual(jpegSize(image), { width: Number(head['og:image:width']),
                                              height: Number(head['og:image:height']) },
                           'the preview image has its declared size');

    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepStrictEqual(manifest.errors, [], 'the app manifest parses');
    assert.strictEqual(manifest.url, new URL('app.webmanifest', url).href);
    const parsed = JSON.parse(manifest.data);
    assert.strictEqual(parsed.orientation, 'landscape');
    assert.ok(parsed.name && parsed.short_name && parsed.display && parsed.start_url && parsed.theme_color &&
              parsed.background_color, 'the manifest names the app, its display and colours');
    const sizes = parsed.icons.map(function (icon) { return icon.sizes; }).sort();
    assert.deepStrictEqual(sizes, ['192x192', '512x512']);
    for (const icon of parsed.icons.concat([{ src: head.touchIcon }])) {
        const answer = await fetch(new URL(icon.src, manifest.url));
        assert.strictEqual(answer.status, 200, icon.src + ' answers');
        const png = lib.readPng(Buffer.from(await answer.arrayBuffer()));
        if (icon.sizes) {
            assert.strictEqual(png.width + 'x' + png.height, icon.sizes, icon.src + ' has its size');
        }
    }
    const installability = await cdp.send('Page.getInstallabilityErrors');
    console.log('  preview ' + head['og:image:width'] + 'x' + head['og:image:height'] + ' (' + image.length +
                ' bytes), manifest "' + parsed.name + '", installability errors: ' +
                JSON.stringify(installability.installabilityErrors));
    assert.deepStrictEqual(installability.installabilityErrors, []);
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// The copies the offline worker keeps, read from the page: the name of the one it uses offline and, per
// copy, whether it is complete and whether each file it holds is the one its list gives.
function keptCopies(page) {
    return page.evaluate(async function () {
        const hex = function (buffer) {
            return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); })
                .join('');
        };
        const state = await caches.open('glim-state');
        const current = await state.match('state/current');
        const copies = {};
        for (const name of await caches.keys()) {
            if (!name.startsWith('glim-site-')) {
                continue;
            }
            const copy = await caches.open(name);
            const list = await copy.match('integrity.json');
            const files = list ? (await list.json()).files : {};
            let wrong = 0;
            for (const file in files) {
                const answer = await copy.match(file);
                const bytes = answer ? await answer.arrayBuffer() : null;
                wrong += !bytes || hex(await crypto.subtle.digest('SHA-256', bytes)) !== files[file].sha256;
            }
            copies[name] = { complete: !!(await copy.match('state/kept')), files: Object.keys(files).length,
                             wrong: wrong };
        }
        return { current: current ? await current.text() : null, copies: copies };
    });
}

// Waits for the worker to have kept a site (another than the copy named `except`), for as long as the
// copies grow.
async function waitForKept(page, except) {
    let last = '', movedAt = Date.now();
    for (;;) {
        const kept = await keptCopies(page);
        if (kept.current && kept.current !== except) {
            return kept;
        }
        const progress = JSON.stringify(kept);
        if (progress !== last) {
            last = progress;
            movedAt = Date.now();
        } else if (Date.now() - movedAt > 30000) {
            throw new Error('the worker keeps nothing: ' + progress);
        }
        await lib.sleep(200);
    }
}

function copyName(list) {
    return 'glim-site-' + crypto.createHash('sha256').update(list).digest('hex');
}

// After one visit the site plays without the network, every file from the copy; a changed site is kept
// anew once visited, the old copy goes, and the next offline visit runs the new site throughout.
checks.offline = async function (browser, url) {
    const { page, errors } = await open(browser, url + 'index.html');
    await startRun(page);
    const first = await waitForKept(page);
    assert.strictEqual(first.current, copyName(listServed()), 'the copy is named by the list it kept');
    assert.deepStrictEqual(Object.values(first.copies), [{ complete: true, files: first.copies[first.current].files,
                                                            wrong: 0 }]);

    serving.down = true;
    await page.reload();
    await startRun(page);
    console.log('  offline: the reload played from a copy of ' + first.copies[first.current].files + ' files');

    // A connection that hangs: the page is held back by the server, and the copy opens in its place.
    serving.down = false;
    hold('index.html');
    const asked = Date.now();
    await page.reload();
    await startRun(page);
    console.log('  hanging connection: the copy opened after ' + (Date.now() - asked) + ' ms');
    resetServing();

    // A new site: its page differs by a byte, and so does its list.
    serving.down = false;
    const html = fs.readFileSync(path.join(siteDir, 'index.html'));
    serving.replace['index.html'] = Buffer.concat([html, Buffer.from('<!-- the next site -->\n')]);
    await page.reload();
    assert.match(await page.content(), /the next site/, 'online, the page is the server\'s');
    await startRun(page);
    const second = await waitForKept(page, first.current);
    assert.strictEqual(second.current, copyName(listServed()));
    assert.deepStrictEqual(Object.keys(second.copies), [second.current], 'the old copy has gone');
    assert.strictEqual(second.copies[second.current].wrong, 0);

    serving.down = true;
    await page.reload();
    assert.match(await page.content(), /the next site/, 'offline, the page is the new site\'s');
    await startRun(page);
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// The checker's findings, serious and critical ones apart, with the elements they are about.
async function accessibility(page) {
    if (await page.evaluate('typeof axe') === 'undefined') {
        await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    }
    const found = await page.evaluate(async function () {
        const results = await axe.run(document, { resultTypes: ['violations'] });
        return results.violations.map(function (v) {
            return { id: v.id, impact: v.impact, targets: v.nodes.map(function (n) { return n.target.join(' '); }) };
        });
    });
    return found;
}

const accessibilityReport = [];

async function noteAccessibility(page, state) {
    const found = await accessibility(page);
    const grave = found.filter(function (v) { return v.impact === 'serious' || v.impact === 'critical'; });
    accessibilityReport.push({ state: state, found: found, grave: grave });
    console.log('  axe, ' + state + ': ' + (found.length ? found.map(function (v) {
        return v.impact + ' ' + v.id + ' (' + v.targets.join(', ') + ')';
    }).join('; ') : 'nothing found'));
}

// Demo time past the run's total (190 s heard): a run still drawing there has not ended.
const pastTheEnd = 'window.glimDemoTimeMs() > 188000';

// Waits for the run to reach its end, held there.
function waitForEnd(page) {
    return lib.waitWhileMoving(page, 'window.glim.ended && window.glim.running', 'window.glimDemoTimeMs()',
                               { giveUp: pastTheEnd });
}

// What a viewer's tools read of the page: whether the controls show, the focused element, and each
// button's accessible name (its aria-label, else its words) with its box and whether it shows.
function view(page) {
    return page.evaluate(function () {
        const name = function (element) {
            return (element.getAttribute('aria-label') || element.textContent).replace(/\s+/g, ' ').trim();
        };
        const buttons = {};
        for (const button of document.querySelectorAll('button')) {
            const box = button.getBoundingClientRect();
            buttons[name(button)] = { x: box.x, y: box.y, width: box.width, height: box.height, id: button.id,
                                      shown: button.getClientRects().length > 0 };
        }
        const focused = document.activeElement;
        const track = document.getElementById('track');
        const g = window.glim || {};
        return { barShown: !document.getElementById('bar').hidden, buttons: buttons,
                 focus: focused === document.body ? 'body' : focused.id || name(focused),
                 slider: { min: track.getAttribute('aria-valuemin'), max: track.getAttribute('aria-valuemax'),
                           now: track.getAttribute('aria-valuenow'), text: track.getAttribute('aria-valuetext') },
                 time: document.getElementById('bar-time').textContent, hash: location.hash,
                 paused: g.paused, running: g.running, ended: g.ended,
                 ms: window.glimDemoTimeMs ? window.glimDemoTimeMs() : null,
                 fullScreen: !!document.fullscreenElement, title: document.title,
                 keysHelp: !document.getElementById('keys-help').hidden,
                 chapterList: !document.getElementById('chapter-list').hidden,
                 mediaState: navigator.mediaSession ? navigator.mediaSession.playbackState : 'none' };
    });
}

async function waitFor(page, expression) {
    await lib.waitWhileMoving(page, expression, 'window.glimDemoTimeMs()');
    return view(page);
}

async function clickName(page, name) {
    const box = (await view(page)).buttons[name];
    assert.ok(box && box.shown, 'a button named ' + name + ' shows');
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// The page as a video player on a desktop: the keys, full screen by key and by double click, Escape's
// order, the keys' help, the end with its Replay, the controls' names, the time slider and the focus.
async function checkPlayer(browser, url) {
    const { page, errors } = await open(browser, url);
    const first = await view(page);
    assert.doesNotMatch(first.title, /space|full ?screen/i);
    assert.match(await page.evaluate('document.getElementById("hints").textContent'),
                 /Space or k: play and pause/);
    await page.keyboard.press('?');
    assert.strictEqual((await view(page)).keysHelp, true, '? shows the keys on the start screen');
    await page.keyboard.press('Escape');
    assert.strictEqual((await view(page)).keysHelp, false, 'Escape closes the keys');
    await startRun(page);
    await page.mouse.move(300, 300);
    await page.mouse.move(310, 310);

    let v = await view(page);
    assert.ok(v.buttons.Pause && !v.buttons.Play, 'playing, the button is named Pause');
    await page.keyboard.press(' ');
    v = await waitFor(page, 'window.glim.paused');
    assert.ok(v.buttons.Play && !v.buttons.Pause, 'Space pauses; the button is named Play');
    assert.strictEqual(v.fullScreen, false, 'Space asks for no full screen');
    await page.keyboard.press(' ');
    await waitFor(page, '!window.glim.paused');
    await page.keyboard.press('k');
    await waitFor(page, 'window.glim.paused');
    await page.keyboard.press('k');
    await waitFor(page, '!window.glim.paused');

    await page.keyboard.press('f');
    v = await waitFor(page, '!!document.fullscreenElement && ' +
                      'document.getElementById("fullscreen").getAttribute("aria-label") !== "Full screen"');
    assert.ok(v.buttons['Leave full screen'], 'f goes full screen, and its button says how to leave it');
    await page.keyboard.press('f');
    await waitFor(page, '!document.fullscreenElement');
    await page.mouse.click(640, 300, { count: 1 });
    await page.mouse.click(640, 300, { count: 2 });
    await waitFor(page, '!!document.fullscreenElement');
    await page.mouse.click(640, 300, { count: 1 });
    await page.mouse.click(640, 300, { count: 2 });
    v = await waitFor(page, '!document.fullscreenElement');
    assert.strictEqual(v.paused, false, 'a double click leaves the run playing');

    // The time slider says where the run is, of the whole, in which scene; the time shows apart.
    assert.strictEqual(v.slider.min, '0');
    assert.strictEqual(v.slider.max, '190');
    assert.match(v.slider.text, /^\d+:\d\d of 3:10, [a-z -]+$/);
    assert.match(v.time, /^\d+:\d\d \/ 3:10$/);
    const chapter = Object.keys(v.buttons).find(function (n) { return n.startsWith('Chapters: '); });
    assert.ok(chapter && v.slider.text.endsWith(chapter.slice('Chapters: '.length)),
              'the chapters\' button names the scene: ' + chapter);

    // The chapter list follows its button in the tab order; Escape closes it and gives the focus back.
    await page.focus('#labels');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    v = await view(page);
    assert.strictEqual(v.chapterList, true);
    assert.match(v.focus, /^0:00 /, 'Tab goes from the button into the list: ' + v.focus);
    assert.strictEqual(await page.evaluate('document.querySelector("#chapter-list [aria-current=true]") !== null'),
                       true, 'the scene playing is marked');
    await page.keyboard.press('Escape');
    v = await view(page);
    assert.strictEqual(v.chapterList, false, 'Escape closes the list');
    assert.strictEqual(v.focus, 'labels', 'the focus is back on its button');
    assert.strictEqual(v.running, true, 'the run goes on');
    // The controls stay while the focus is in them.
    await lib.sleep(3500);
    v = await view(page);
    assert.ok(v.barShown && v.focus === 'labels', 'the controls stay with the focus: ' + JSON.stringify(v));

    // Full screen first, then the run: Escape leaves full screen, and then ends the run, keeping its moment.
    await page.keyboard.press('f');
    await waitFor(page, '!!document.fullscreenElement');
    await page.keyboard.press('Escape');
    v = await waitFor(page, '!document.fullscreenElement');
    assert.strictEqual(v.running, true, 'Escape in full screen leaves the run on');
    await page.evaluate('location.hash = "#t=100"');
    await waitFor(page, 'window.glimDemoTimeMs() > 98000');
    await page.keyboard.press('Escape');
    v = await waitFor(page, 'window.glim.ended && !window.glim.running');
    assert.match(v.hash, /^#t=10\d$/, 'the address keeps the moment: ' + v.hash);
    const kept = Number(v.hash.slice(3));
    assert.match(await noticeText(page), /ended.*start it again where it stopped/);
    await waitForNotice(page, /start it again/);
    await page.keyboard.press('k');
    v = await waitFor(page, 'window.glim.running && window.glimDemoTimeMs() > 0');
    assert.ok(Math.abs(v.ms / 1000 / 0.985 - kept) < 3, 'Play starts where the run stopped: ' + v.ms + ' ms');

    // The end: the time stops at the total, the run is ended, the end titles stay and a Replay shows.
    await page.evaluate('location.hash = "#t=187"');
    await waitForEnd(page);
    v = await view(page);
    const heldMs = v.ms;
    await lib.sleep(1000);
    v = await view(page);
    assert.strictEqual(v.time, '3:10 / 3:10', 'the time stops at the total');
    assert.strictEqual(v.ms, heldMs, 'the picture holds');
    assert.strictEqual(v.paused, true);
    assert.ok(v.buttons.Replay.shown, 'a Replay shows');
    if (v.mediaState !== 'none') {
        assert.strictEqual(v.mediaState, 'paused', 'the media session is told');
    }
    await clickName(page, 'Replay');
    v = await waitFor(page, '!window.glim.paused && window.glim.clock === "audio" && window.glimDemoTimeMs() < ' +
                      heldMs);
    assert.ok(v.ms < 3000 && !v.ended && !v.buttons.Replay.shown, 'Replay plays from the start: ' + v.ms + ' ms');
    assert.deepStrictEqual(errors, []);
    await page.close();
}

// A 412 px phone by touch: no button moves when the run pauses and plays again, and a double tap at a
// side says how far it went.
async function checkPhone(browser, url) {
    const page = await browser.newPage();
    await page.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, ' +
                                    'like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36',
                         viewport: { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true,
                                     hasTouch: true } });
    await page.goto(url);
    await waitForNotice(page, /Tap to start/);
    await page.touchscreen.tap(200, 100);
    await lib.waitWhileMoving(page, 'window.glim.running && window.glimDemoTimeMs() > 300', 'window.glimDemoTimeMs()');
    if (!(await view(page)).barShown) {
        await page.touchscreen.tap(200, 450);
    }
    const before = await waitFor(page, '!document.getElementById("bar").hidden');
    const tap = async function (box) { await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2); };
    await tap(before.buttons.Pause);
    const paused = await waitFor(page, 'window.glim.paused');
    await tap(paused.buttons.Play);
    const again = await waitFor(page, '!window.glim.paused');
    const moved = [];
    for (const name of Object.keys(before.buttons).filter(function (n) { return before.buttons[n].shown; })) {
        const other = before.buttons[name].id === 'play' ? paused.buttons.Play : paused.buttons[name];
        const last = before.buttons[name].id === 'play' ? again.buttons.Pause : again.buttons[name];
        for (const box of [other, last]) {
            if (!box || Math.abs(box.x - before.buttons[name].x) > 2 || Math.abs(box.y - before.buttons[name].y) > 2) {
                moved.push(name);
            }
        }
    }
    const places = function (v) {
        return Object.keys(v.buttons).filter(function (n) { return v.buttons[n].shown; }).map(function (n) {
            return v.buttons[n].id + '(' + Math.round(v.buttons[n].x) + ',' + Math.round(v.buttons[n].y) + ')';
        }).join(' ');
    };
    console.log('  412 px phone, playing: ' + places(before) + '\n  paused: ' + places(paused));
    assert.deepStrictEqual(moved, [], 'no button moves with a pause');
    await page.touchscreen.tap(380, 300);
    await lib.sleep(100);
    await page.touchscreen.tap(380, 300);
    await waitFor(page, '!document.getElementById("seek-note").hidden');
    assert.strictEqual(await page.evaluate('document.getElementById("seek-note").textContent'), '+10 s');
    await page.close();
}

checks.player = async function (browser, url) {
    await checkPlayer(browser, url);
    await checkPhone(browser, url);
};

// Failures as the page meets them: each sets the site up, and says what the start screen then says.
const failures = [
    { name: 'a program file missing', set: function () { serving.missing.push('glim.wasm'); },
      says: /glim\.wasm is missing from the site/ },
    { name: 'a damaged file', set: function () {
        const bytes = Buffer.from(fs.readFileSync(path.join(siteDir, 'glim.data')));
        bytes[100] ^= 0xff;
        serving.damage['glim.data'] = bytes;
    }, says: /glim\.data is damaged/ },
    { name: 'the integrity list missing', set: function () { serving.missing.push(listName); },
      says: /integrity\.json is missing from the site/ },
    { name: 'the page\'s scripts missing', set: function () { serving.missing.push('page.js'); },
      says: /could not load its own scripts/ },
];

// Every state a viewer meets, each checked: first screen, loading, playing, paused, the chapter list, a
// stopped run, the end, each failure (with its Try again, which loads the page anew).
checks.accessibility = async function (browser, url) {
    resetServing();
    hold('glim.wasm');
    const loading = await open(browser, url);
    await waitForNotice(loading.page, /Loading/);
    await noteAccessibility(loading.page, 'loading');
    resetServing();
    await loading.page.close();

    const { page, errors } = await open(browser, url);
    await waitForNotice(page, /to start/);
    await noteAccessibility(page, 'first screen');
    await startRun(page);
    await page.mouse.move(300, 300);
    await page.mouse.move(310, 310);
    await noteAccessibility(page, 'playing');
    await page.keyboard.press('k');
    await noteAccessibility(page, 'paused');
    await page.click('#labels');
    await noteAccessibility(page, 'chapter list');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await lib.waitWhileMoving(page, 'window.glim.ended', 'window.glimDemoTimeMs()');
    await noteAccessibility(page, 'stopped by Escape');
    await page.keyboard.press('k');
    await lib.waitWhileMoving(page, 'window.glim.running', 'window.glimDemoTimeMs()');
    await page.evaluate('location.hash = "#t=188"');
    await waitForEnd(page);
    await noteAccessibility(page, 'ended');
    assert.deepStrictEqual(errors, []);
    await page.close();

    for (const failure of failures) {
        resetServing();
        failure.set();
        const failed = await open(browser, url);
        await waitForNotice(failed.page, failure.says);
        await noteAccessibility(failed.page, 'failure: ' + failure.name);
        // Try again loads what failed anew: here the site has come back whole.
        resetServing();
        const again = (await view(failed.page)).buttons['Try again'];
        assert.ok(again.shown, 'a failure offers Try again');
        await Promise.all([failed.page.waitForNavigation(),
                           failed.page.mouse.click(again.x + again.width / 2, again.y + again.height / 2)]);
        await waitForNotice(failed.page, /Click or press a key to start/);
        assert.strictEqual((await view(failed.page)).buttons['Try again'].shown, false);
        await failed.page.close();
    }
    resetServing();
};

// Without WebGL the page says so; the checker reads that screen too.
async function noWebgl() {
    const site = await serve();
    const browser = await lib.launch({ args: ['--disable-3d-apis'] });
    try {
        const { page } = await open(browser, site.url);
        await waitForNotice(page, /no WebGL 2/);
        await noteAccessibility(page, 'failure: no WebGL');
    } finally {
        await browser.close();
        site.close();
    }
}

async function inBrowser(check) {
    resetServing();
    const site = await serve();
    const browser = await lib.launch();
    try {
        await check(browser, site.url);
    } finally {
        await browser.close();
        site.close();
    }
}

(async function () {
    const only = process.argv.slice(2);
    for (const name of Object.keys(checks)) {
        if (!only.length || only.includes(name)) {
            console.log('== ' + name);
            await inBrowser(checks[name]);
        }
    }
    if ((!only.length || only.includes('firefox')) && lib.browserNames().includes('firefox')) {
        console.log('== player, firefox');
        resetServing();
        // Firefox plays sound, and so runs on the music's clock, only through a sound server.
        const pulse = await lib.startPulse();
        const site = await serve();
        const display = await lib.xDisplay();
        try {
            const browser = await lib.launchFirefox(display.display);
            try {
                await checkPlayer(browser, site.url);
            } finally {
                await browser.close();
            }
        } finally {
            display.close();
            site.close();
            if (pulse) {
                pulse.stop();
            }
        }
    }
    if (!only.length || only.includes('accessibility')) {
        await noWebgl();
        const grave = accessibilityReport.filter(function (entry) { return entry.grave.length; });
        assert.deepStrictEqual(grave.map(function (entry) { return entry.state; }), [],
                               'no serious or critical finding in any state');
    }
    console.log('player_ui: passed');
})().catch(function (error) {
    console.error(error);
    process.exit(1);
});
