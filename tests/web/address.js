// The page's address as a viewer or a test may write it, in Chromium and in Firefox: a test address
// (?at, &fps, &size, &jump, &reduce-flashing) outside the capture tool's ranges is refused in words,
// loads nothing and never says it is done, while a good one draws at the size it gives; #t= starts a run
// at its moment, kept to the scheduled part, and one that is not a number is set aside with a word. And
// the start screen's other words: the music's decoding said as such, a program that aborts after it has
// loaded said in words, and no failure screen offering keys.
'use strict';

const assert = require('assert');
const lib = require('./lib');

const endTitlesMs = 181000; // the demo time from which the end titles stand alone

// Test addresses and what the page answers: refused (the sentence on the start screen) or drawn (the
// demo time of the frame held, the canvas's buffer and CSS size, the flag of the flash limiter).
const testAddresses = [
    { query: 'at=5&fps=0', refused: /fps wants a whole number from 1 to 1000, not 0\./ },
    { query: 'at=1e9&fps=1&jump', refused: /at wants seconds from 0 to 3600, not 1e9\./ },
    { query: 'at=5&fps=100000', refused: /fps wants a whole number from 1 to 1000, not 100000\./ },
    { query: 'at=NaN&fps=10', refused: /at wants seconds from 0 to 3600, not NaN\./ },
    { query: 'at=-1&fps=10', refused: /at wants seconds from 0 to 3600, not -1\./ },
    { query: 'at=%00&fps=10', refused: /at wants seconds from 0 to 3600, not %00\./ },
    { query: 'at=5&fps=abc', refused: /fps wants a whole number from 1 to 1000, not abc\./ },
    { query: 'at=5&fps=10&size=99999x99999',
      refused: /size wants WIDTHxHEIGHT, each from 1 to 8192, not 99999x99999\./ },
    { query: 'at=5&fps=10&size=-1x0', refused: /size wants WIDTHxHEIGHT, each from 1 to 8192, not -1x0\./ },
    { query: 'at=&fps=0&size=0x0',
      refused: /at wants seconds .*, not nothing; fps wants .*, not 0; size wants .*, not 0x0\./ },
    { query: 'at=1&fps=10', drawn: { ms: 985, width: 640, height: 480, reduceFlashing: false } },
    { query: 'at=0.5&fps=10&size=320x240&reduce-flashing',
      drawn: { ms: 492, width: 320, height: 240, reduceFlashing: true } },
    { query: 'at=2&fps=25&jump&size=1x1', drawn: { ms: 1970, width: 1, height: 1, reduceFlashing: false } },
];

// Moments in the address and where the run starts: the demo time of its first frames, and the word said.
const beginning = ': the demo starts at the beginning.';
const moments = [
    { hash: '#t=95', fromMs: 95 * 985, word: null },
    { hash: '#t=99999', fromMs: endTitlesMs, word: null },
    { hash: '#t=-5', fromMs: 0, word: null },
    { hash: '#t=abc', fromMs: 0, word: '#t= wants seconds, not abc' + beginning },
    { hash: '#t=1e309', fromMs: 0, word: '#t= wants seconds, not 1e309' + beginning },
    { hash: '#t=0x10', fromMs: 0, word: '#t= wants seconds, not 0x10' + beginning },
    { hash: '#t=', fromMs: 0, word: '#t= wants seconds, not nothing' + beginning },
    { hash: '#t=<img src=x onerror=window.scripted=1>', fromMs: 0,
      word: '#t= wants seconds, not <img src=x onerror=window.scripted=1>' + beginning },
];
// Firefox's click returns up to two seconds after the page has started the run.
const startSlackMs = 3000;

function screen(page) {
    return page.evaluate(function () {
        const shown = function (id) {
            const element = document.getElementById(id);
            return element.hidden ? null : element.textContent;
        };
        return { notice: shown('notice') === null ? null : shown('notice-text'), hints: shown('hints'),
                 message: shown('message'), frameDone: window.glimFrameDone, demoMs: window.glimDemoTimeMs(),
                 loaded: performance.getEntriesByType('resource').map(function (r) {
                     return r.name.split('/').pop();
                 }) };
    });
}

async function open(browser, url, beforeLoad) {
    const page = await browser.newPage();
    // A tab in the background gets no animation frames in Firefox.
    await page.bringToFront();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', function (error) { errors.push(String(error)); });
    if (beforeLoad) {
        await page.evaluateOnNewDocument(beforeLoad);
    }
    await page.goto(url);
    return { page: page, errors: errors };
}

// Waits for the start screen to say what matches pattern, for as long as the loading moves.
async function waitForNotice(page, pattern) {
    await lib.waitWhileMoving(page, '!document.getElementById("notice").hidden && new RegExp(' +
                              JSON.stringify(pattern.source) +
                              ').test(document.getElementById("notice-text").textContent)',
                              '[window.glim.loaded, document.getElementById("notice-text").textContent]');
}

async function checkTestAddresses(browser, site) {
    for (const row of testAddresses) {
        const { page, errors } = await open(browser, site + 'index.html?' + row.query);
        if (row.refused) {
            await waitForNotice(page, /cannot be drawn/);
            // A refusal is made before anything loads: nothing is there that could later say it is done.
            const seen = await screen(page);
            assert.match(seen.notice, row.refused, row.query);
            assert.strictEqual(seen.frameDone, undefined, row.query + ': never done');
            assert.strictEqual(seen.demoMs, -1, row.query + ': no frame');
            assert.ok(!seen.loaded.some(function (name) { return /^glim\./.test(name); }),
                      row.query + ': the program is not loaded: ' + seen.loaded.join(' '));
            assert.strictEqual(seen.hints, null, row.query + ': a failure screen offers no keys');
            console.log('  ?' + row.query + ': ' + seen.notice);
        } else {
            await lib.waitForFrameDone(page);
            const drawn = await page.evaluate(function () {
                const canvas = document.getElementById('canvas');
                const box = canvas.getBoundingClientRect();
                return { ms: window.glimDemoTimeMs(), width: canvas.width, height: canvas.height,
                         cssWidth: box.width, cssHeight: box.height,
                         reduceFlashing: window.glim.reduceFlashing };
            });
            const shown = { cssWidth: row.drawn.width, cssHeight: row.drawn.height };
            assert.deepStrictEqual(drawn, Object.assign(shown, row.drawn), row.query);
            console.log('  ?' + row.query + ': drawn ' + JSON.stringify(drawn));
        }
        assert.deepStrictEqual(errors, [], row.query);
        await page.close();
    }
}

async function startRun(page) {
    await waitForNotice(page, /^Click or press a key/);
    await page.click('#notice');
    await lib.waitWhileMoving(page, 'window.glim.running && window.glimDemoTimeMs() >= 0',
                              '[window.glim.loaded, window.glim.running]', { pollMs: 50 });
}

// The second the address gives the run, against the run's own.
async function addressFollows(page) {
    await new Promise(function (resolve) { setTimeout(resolve, 600); });
    const [hash, ms] = await page.evaluate('[location.hash, window.glimDemoTimeMs()]');
    const second = /^#t=(\d+)$/.exec(hash);
    assert.ok(second && Math.abs(Number(second[1]) - ms / 985) < 1.5,
              'the address says ' + hash + ' at ' + ms + ' ms');
    return hash;
}

async function checkMoments(browser, site) {
    for (const row of moments) {
        const { page, errors } = await open(browser, site + 'index.html' + row.hash);
        await startRun(page);
        const seen = await screen(page);
        assert.ok(seen.demoMs >= row.fromMs && seen.demoMs < row.fromMs + startSlackMs,
                  row.hash + ' starts at ' + row.fromMs + ' ms: ' + seen.demoMs);
        if (row.word) {
            // The music's own word may follow, when it has not yet come.
            assert.ok((seen.message || '').startsWith(row.word), row.hash + ': ' + seen.message);
        } else {
            assert.ok(!/#t=/.test(seen.message || ''), row.hash + ': no word: ' + seen.message);
        }
        const hash = await addressFollows(page);
        // The music, decoded after the start, joins the run and takes back its own word only (where the
        // browser has a sound output: Firefox here has none).
        if (row.word && await page.waitForFunction('window.glim.clock === "audio"', { timeout: 5000 })
            .then(function () { return true; }, function () { return false; })) {
            const later = (await screen(page)).message || '';
            assert.ok(later.startsWith(row.word), row.hash + ' once the music is in: ' + later);
        }
        assert.strictEqual(await page.evaluate('window.scripted'), undefined, row.hash + ': nothing ran');
        console.log('  ' + row.hash + ': from ' + seen.demoMs + ' ms, then ' + hash +
                    (row.word ? '; "' + seen.message + '"' : ''));
        // A moment typed into the address while the demo runs: a word for a bad one, a jump for a good one.
        if (row.hash === '#t=95') {
            await page.evaluate('location.hash = "#t=later"');
            await lib.waitWhileMoving(page, '!document.getElementById("message").hidden', null);
            const typed = (await screen(page)).message;
            assert.ok(typed.includes('#t= wants seconds, not later: the demo goes on where it is.'), typed);
            const before = await page.evaluate('window.glimDemoTimeMs()');
            await page.evaluate('location.hash = "#t=5000"');
            // A jump, not a run that comes there in its own time.
            await lib.waitWhileMoving(page, 'window.glimDemoTimeMs() >= ' + endTitlesMs,
                                      'window.glimDemoTimeMs()',
                                      { pollMs: 50, giveUp: 'window.glimDemoTimeMs() > ' + (before + 5000) });
            assert.ok((await screen(page)).demoMs < endTitlesMs + startSlackMs,
                      'typed #t=5000: the end titles');
            // A moment typed as the page's own write of the run's second falls due is taken as typed: the
            // page is kept busy past a second of the run, and the typing comes in a task queued before its
            // write fell due, as a loaded machine orders them.
            const taken = await page.evaluate(function () {
                return new Promise(function (resolve) {
                    window.addEventListener('hashchange', function () { resolve(location.hash); }, { once: true });
                    const typing = new MessageChannel();
                    typing.port1.onmessage = function () { location.hash = '#t=30'; };
                    typing.port2.postMessage(null);
                    const until = performance.now() + 1100;
                    while (performance.now() < until) {
                        // busy, as a loaded machine keeps the page
                    }
                });
            });
            assert.strictEqual(taken, '#t=30', 'the typed address when the page takes it');
        }
        assert.deepStrictEqual(errors, [], row.hash);
        await page.close();
    }
}

// While the music decodes (held here until the program is ready) the start screen says so in words.
async function checkDecoding(browser, site) {
    const { page, errors } = await open(browser, site + 'index.html', function () {
        const decode = BaseAudioContext.prototype.decodeAudioData;
        let release;
        const held = new Promise(function (resolve) { release = resolve; });
        window.releaseDecoding = release;
        BaseAudioContext.prototype.decodeAudioData = function () {
            const args = arguments, context = this;
            return held.then(function () { return decode.apply(context, args); });
        };
    });
    await waitForNotice(page, /decoding the music/);
    const during = (await screen(page)).notice;
    assert.doesNotMatch(during, /still loading/, during);
    await page.evaluate('window.releaseDecoding()');
    await lib.waitWhileMoving(page, 'window.glim.musicState !== "loading"',
                              '[window.glim.loaded, window.glim.musicState]');
    const after = (await screen(page)).notice;
    console.log('  decoding: "' + during + '", then "' + after + '"');
    assert.strictEqual(after, 'Click or press a key to start.');
    assert.deepStrictEqual(errors, []);
    await page.close();
}

// The fault build's program aborts as it sets up its GL state, after its module has resolved.
async function checkAbort(browser, root) {
    const { page } = await open(browser, root + 'fault-site/index.html?fault=abort');
    await waitForNotice(page, /stopped on an error/);
    const seen = await screen(page);
    console.log('  an abort in the program: ' + seen.notice);
    assert.strictEqual(seen.hints, null, 'a failure screen offers no keys');
    assert.strictEqual(await page.evaluate('window.glim.running'), false);
    await page.close();
}

lib.runCheckInBrowsers(lib.webBuild, async function (url, browser) {
    await checkTestAddresses(browser, url + 'site/');
    await checkMoments(browser, url + 'site/');
    await checkDecoding(browser, url + 'site/');
    await checkAbort(browser, url);
    console.log('ok');
});
