// The page as a viewer meets it: the start screen, a click that starts picture and music together on the
// audio clock, space for full screen, Escape that stops both and offers another run, which starts afresh.
'use strict';

const assert = require('assert');
const path = require('path');
const lib = require('./lib');

const title = 'Glim sor buvet by Tobin & Selk (hit space for fullscreen)';
const clockBoundMs = 45;

function sleep(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
}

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

async function waitWithoutGesture(cdp, expression) {
    const pollMs = 100;
    for (let waited = 0; !await withoutGesture(cdp, expression); waited += pollMs) {
        if (waited > 60000) {
            throw new Error('not within 60 s: ' + expression);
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
    await page.waitForFunction('window.glim.clock === "audio" && window.glim.lastFrameMs > 200');
    s = await state(page);
    assert.strictEqual(s.audioState, 'running');
    assert.ok(s.playing);
    const before = s;
    await sleep(1000);
    s = await state(page);
    assert.ok(s.lastFrameMs > before.lastFrameMs + 500, 'the picture advances: ' +
              before.lastFrameMs + ' then ' + s.lastFrameMs);
    assert.ok(s.audioTime > before.audioTime + 0.5, 'the music plays');

    console.log('output latency ' + await page.evaluate('window.glim.audio.context.outputLatency') +
                ' s, base latency ' + await page.evaluate('window.glim.audio.context.baseLatency') + ' s');
    const differences = await clockDifferences(page, 30);
    const worst = Math.max(...differences.map(Math.abs));
    console.log('demo clock minus audio clock, demo ms: ' +
                differences.map(function (d) { return d.toFixed(1); }).join(' '));
    assert.ok(worst <= clockBoundMs, 'the clocks agree within ' + clockBoundMs + ' ms, worst ' + worst);

    await page.keyboard.press('Space');
    await page.waitForFunction('window.fullscreenRequests > 0');
    s = await state(page);
    assert.strictEqual(s.running, true, 'space does not end the demo');
    await page.evaluate(function () {
        return document.fullscreenElement ? document.exitFullscreen() : null;
    });

    await page.keyboard.press('Escape');
    await page.waitForFunction('window.glim.ended === true');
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

    // Another run starts from demo time 0 with a fresh program.
    await page.waitForFunction('window.glim.lastFrameMs === -1');
    await page.click('#notice');
    await page.waitForFunction('window.glim.clock === "audio" && window.glim.lastFrameMs >= 0');
    s = await state(page);
    assert.ok(s.lastFrameMs < 2000, 'the second run starts at the beginning: ' + s.lastFrameMs);
    assert.strictEqual(s.audioState, 'running');
    assert.deepStrictEqual(errors, []);
    await page.close();

    // Without its music (the file cannot be had) the demo runs on the page's clock, in silence.
    const silent = await browser.newPage();
    await silent.setRequestInterception(true);
    silent.on('request', function (request) {
        if (request.url().endsWith('/music.mp3')) {
            request.abort();
        } else {
            request.continue();
        }
    });
    await silent.goto(url);
    await silent.waitForFunction(
        'document.getElementById("notice-text").textContent.startsWith("Click or press a key")');
    await silent.click('#notice');
    await silent.waitForFunction('window.glim.clock === "page" && window.glim.lastFrameMs > 0');
    const first = await state(silent);
    await sleep(1000);
    s = await state(silent);
    assert.strictEqual(s.playing, false);
    assert.ok(s.lastFrameMs > first.lastFrameMs + 500, 'the picture runs alone: ' + first.lastFrameMs +
              ' then ' + s.lastFrameMs);
    console.log('ok');
});
