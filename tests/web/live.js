// The page as a viewer meets it: the start screen, a click that starts picture and music together on the
// audio clock, f for full screen, Escape that stops both and offers another run, which starts afresh where
// the first stopped.
'use strict';

const assert = require('assert');
const path = require('path');
const lib = require('./lib');

const title = 'Glim sor buvet by Tobin & Selk';
const clockBoundMs = 45;
// What moves while a run starts: the loading, the clock and the frames.
const running = '[window.glim.loaded, window.glim.clock, window.glim.lastFrameMs]';

const sleep = lib.sleep;

// The demo time of the frame last drawn against the audio clock read in the same animation frame, in
// demo milliseconds (the music's time slowed to 98.5 percent, as the desktop's clock runs). The audio
// clock is the context's time less the output latency it reports: the music being heard.
function clockDifferences(page, count) {
    return page.evaluate(function (count) {
        return new Promise(function (resolve) {
            const differences = [];
            const sample = function () {
                const g = window.glim;
                const context = g.audio.context;
                const heard = context.currentTime - (context.outputLatency || 0);
                const audioMs = (heard - g.startTime) * 1000 * 0.985;
                if (audioMs > 0 && g.lastFrameMs > 0) {
                    differences.push(g.lastFrameMs - audioMs);
                }
                if (differences.length < count) {
                    requestAnimationFrame(sample);
                } else {
                    resolve(differences);
                }
            };
            requestAnimationFrame(sample);
        });
    }, count);
}

function readState() {
    const g = window.glim;
    return { clock: g.clock, running: g.running, ended: g.ended, lastFrameMs: g.lastFrameMs,
             audioState: g.audio && g.audio.context ? g.audio.context.state : 'none',
             audioTime: g.audio && g.audio.context ? g.audio.context.currentTime : -1,
             playing: !!g.source, notice: document.getElementById('notice').hidden ? '' :
                 document.getElementById('notice-text').textContent,
             fullscreenRequests: window.fullscreenRequests };
}

function state(page) {
    return page.evaluate(readState);
}

// Puppeteer's evaluate counts as a user gesture: it gives the page the user activation after which
// Chromium lets a new audio context run at once. Before the click the page is read without one, or
// whether the sound waits for the gesture would depend on whether the page made its context before the
// test's first look.
async function withoutGesture(cdp, expression) {
    const answer = await cdp.send('Runtime.evaluate', { expression: expression, returnByValue: true });
    if (answer.exceptionDetails) {
        throw new Error(expression + ': ' + answer.exceptionDetails.text);
    }
    return answer.result.value;
}

// Waits, without a gesture, for as long as the page's loading moves: it fails when nothing has loaded for
// 30 s, as the checks' other waits do.
async function waitWithoutGesture(cdp, expression) {
    const pollMs = 100, stillMs = 30000;
    let last, movedAt = Date.now();
    while (!await withoutGesture(cdp, expression)) {
        const loaded = await withoutGesture(cdp, 'window.glim ? window.glim.loaded : 0');
        if (loaded !== last) {
            last = loaded;
            movedAt = Date.now();
        } else if (Date.now() - movedAt > stillMs) {
            throw new Error('waited for ' + expression + ': the loading stayed at ' + last + ' bytes for 30 s');
        }
        await sleep(pollMs);
    }
}

lib.runCheck(path.join(lib.webBuild, 'site'), { gestureForSound: true }, async function (url, browser) {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const errors = [];
    page.on('console', function (m) { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', function (e) { errors.push(String(e)); });
    // Counts the requests for full screen, whether or not the headless browser grants them.
    await page.evaluateOnNewDocument(function () {
        window.fullscreenRequests = 0;
        const request = Element.prototype.requestFullscreen;
        Element.prototype.requestFullscreen = function () {
            window.fullscreenRequests++;
            return request.apply(this, arguments);
        };
    });
    const cdp = await page.createCDPSession();
    await page.goto(url);
    // The start is taken before the music has arrived; here it is waited for, to start with it.
    await waitWithoutGesture(cdp, 'window.glim && window.glim.musicState === "ready" && ' +
        'document.getElementById("notice-text").textContent.startsWith("Click or press a key")');
    let s = await withoutGesture(cdp, '(' + readState + ')()');
    assert.strictEqual(await withoutGesture(cdp, 'document.title'), title);
    assert.strictEqual(s.running, false);
    assert.strictEqual(s.lastFrameMs, -1, 'no frame before the gesture');
    assert.strictEqual(s.audioState, 'suspended', 'no sound before the gesture');

    await page.click('#notice');
    await lib.waitWhileMoving(page, 'window.glim.clock === "audio" && window.glim.lastFrameMs > 200',
                              running);
    s = await state(page);
    assert.strictEqual(s.audioState, 'running');
    assert.ok(s.playing);
    // Half a second of the demo drawn on, however long a busy machine takes to draw it; the picture follows
    // the music's clock, so the music has played at least as long.
    const before = s;
    await lib.waitWhileMoving(page, 'window.glim.lastFrameMs > ' + (before.lastFrameMs + 500), running);
    s = await state(page);
    assert.ok(s.audioTime > before.audioTime + 0.5, 'the music plays: ' + before.audioTime + ' then ' +
              s.audioTime + ' s');

    console.log('output latency ' + await page.evaluate('window.glim.audio.context.outputLatency') +
                ' s, base latency ' + await page.evaluate('window.glim.audio.context.baseLatency') + ' s');
    const differences = await clockDifferences(page, 30);
    const worst = Math.max(...differences.map(Math.abs));
    console.log('demo clock minus audio clock, demo ms: ' +
                differences.map(function (d) { return d.toFixed(1); }).join(' '));
    assert.ok(worst <= clockBoundMs, 'the clocks agree within ' + clockBoundMs + ' ms, worst ' + worst);

    await page.keyboard.press('f');
    await lib.waitWhileMoving(page, 'window.fullscreenRequests > 0', null);
    s = await state(page);
    assert.strictEqual(s.running, true, 'f does not end the demo');
    await page.evaluate(function () {
        return document.fullscreenElement ? document.exitFullscreen() : null;
    });

    await page.keyboard.press('Escape');
    await lib.waitWhileMoving(page, 'window.glim.ended === true', null);
    const stopped = await state(page);
    await sleep(500);
    s = await state(page);
    assert.strictEqual(s.playing, false, 'the music stopped');
    assert.notStrictEqual(s.audioState, 'running');
    assert.strictEqual(s.audioTime, stopped.audioTime, 'the audio clock stands still');
    // The fresh program for another run may be ready by now: it has drawn nothing yet.
    assert.ok(s.lastFrameMs === stopped.lastFrameMs || s.lastFrameMs === -1,
              'the picture stands still: ' + stopped.lastFrameMs + ' then ' + s.lastFrameMs);
    assert.ok(/ended/.test(s.notice) && /start it again/.test(s.notice), 'the page says so: ' + s.notice);

    // Another run starts with a fresh program where the first stopped, the moment the address keeps.
    const kept = Number((await page.evaluate('location.hash')).slice(3));
    await lib.waitWhileMoving(page, 'window.glim.lastFrameMs === -1', 'window.glim.loaded');
    await page.click('#notice');
    await lib.waitWhileMoving(page, 'window.glim.clock === "audio" && window.glim.lastFrameMs >= 0', running);
    s = await state(page);
    assert.ok(Math.abs(s.lastFrameMs / 985 - kept) < 2, 'the second run starts where the first stopped, ' +
              kept + ' s: ' + s.lastFrameMs);
    assert.strictEqual(s.audioState, 'running');
    assert.deepStrictEqual(errors, []);
    await page.close();

    // Without its music (the file cannot be had) the demo runs on the page's clock, in silence.
    const silent = await browser.newPage();
    await silent.setRequestInterception(true);
    silent.on('request', function (request) {
        if (request.url().endsWith('/music-1.mp3')) {
            request.abort();
        } else {
            request.continue();
        }
    });
    await silent.goto(url);
    await lib.waitWhileMoving(silent,
        'document.getElementById("notice-text").textContent.startsWith("Click or press a key")',
                              'window.glim.loaded');
    await silent.click('#notice');
    await lib.waitWhileMoving(silent, 'window.glim.clock === "page" && window.glim.lastFrameMs > 0', running);
    // Half a second of the demo drawn on from there, however long a busy machine takes to draw it.
    const first = await state(silent);
    await lib.waitWhileMoving(silent, 'window.glim.lastFrameMs > ' + (first.lastFrameMs + 500), running);
    s = await state(silent);
    assert.strictEqual(s.playing, false);
    assert.strictEqual(s.clock, 'page', 'the picture runs alone');
    console.log('ok');
});
