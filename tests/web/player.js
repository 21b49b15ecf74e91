// The page as a player, in headless Chromium and in Firefox ESR in a window on X (GLIM_WEB_BROWSERS picks
// one; names on the command line pick checks): the
// loading progress under a slow connection and a start before the music, every failure said in words,
// the 4:3 box, thirty runs on one context, jumps against the capture tool's frames, #t=, the music after
// a jump, and the clock under WebKit's skewed output timestamp.
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const lib = require('./lib');

const siteDir = path.join(lib.webBuild, 'site');
const only = process.argv.slice(2);
let firefox = false; // the browser of the checks now running
const watchMs = 5000; // how often the watch asks each page whether it answers

const sleep = lib.sleep;

// The site served as a viewer's connection would bring it: `serving` says, per test, which files are
// missing, cut short, replaced or held back, and how many bytes a second arrive.
const serving = { rate: 0, missing: [], cut: {}, replace: {}, hold: {}, requests: [] };

function resetServing() {
    Object.assign(serving, { rate: 0, missing: [], cut: {}, replace: {}, hold: {}, requests: [] });
    lineFreeAt = 0;
}

function siteIntegrityList() {
    const list = JSON.parse(fs.readFileSync(path.join(siteDir, 'integrity.json'), 'utf8'));
    // A replaced file that the list is meant to vouch for: its entry follows the new bytes.
    for (const name in serving.replace) {
        if (serving.replace[name].listed) {
            const bytes = serving.replace[name].bytes;
            list.files[name] = { size: bytes.length,
                             sha256: crypto.createHash('sha256').update(bytes).digest('hex') };
        }
    }
    return Buffer.from(JSON.stringify(list));
}

// One connection's worth of bytes a second, shared by every response as a slow line shares it.
let lineFreeAt = 0;
async function send(response, bytes) {
    if (!serving.rate) {
        response.end(bytes);
        return;
    }
    const slice = 16384;
    for (let at = 0; at < bytes.length; at += slice) {
        const part = bytes.subarray(at, at + slice);
        lineFreeAt = Math.max(lineFreeAt, Date.now()) + 1000 * part.length / serving.rate;
        await sleep(lineFreeAt - Date.now());
        if (!response.write(part)) {
            await new Promise(function (resolve) { response.once('drain', resolve); });
        }
    }
    response.end();
}

function serve() {
    return lib.serve(siteDir, {
        rewrite: function (name, bytes) {
            serving.requests.push(name);
            if (!bytes || serving.missing.includes(name)) {
                return null;
            }
            if (name === 'integrity.json') {
                bytes = siteIntegrityList();
            }
            if (serving.replace[name]) {
                bytes = serving.replace[name].bytes;
            }
            return serving.cut[name] === undefined ? bytes : bytes.subarray(0, serving.cut[name]);
        },
        send: async function (response, bytes, name) {
            if (serving.hold[name]) {
                // The first bytes, then nothing until the test lets the rest go.
                response.write(bytes.subarray(0, 1000));
                await serving.hold[name];
                bytes = bytes.subarray(1000);
            }
            await send(response, bytes);
        },
    });
}

async function open(browser, url, viewport, beforeLoad) {
    const page = await browser.newPage();
    // A tab in the background gets no animation frames in Firefox.
    await page.bringToFront();
    await page.setViewport(viewport || { width: 640, height: 480, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', function (error) { errors.push(String(error)); });
    for (const script of [].concat(beforeLoad || [])) {
        await page.evaluateOnNewDocument(script);
    }
    await page.goto(url);
    return { page: page, errors: errors };
}

function noticeText(page) {
    return page.evaluate(function () {
        const notice = document.getElementById('notice');
        return notice.hidden ? '' : document.getElementById('notice-text').textContent;
    });
}

function messageText(page) {
    return page.evaluate(function () {
        const message = document.getElementById('message');
        return message.hidden ? '' : message.textContent;
    });
}

// Waits for the start screen to say what matches pattern, for as long as the loading moves.
async function waitForNotice(page, pattern) {
    await lib.waitWhileMoving(page, 'new RegExp(' + JSON.stringify(pattern.source) +
                              ').test(document.getElementById("notice-text").textContent)',
                              '[window.glim.loaded, document.getElementById("notice-text").textContent]');
    return noticeText(page);
}

// What moves while a run comes to the given clock: the loading, the music's and the output's states, the
// clock, and the demo time once on that clock (a run going on on another clock is not coming to it).
function runProgress(clock) {
    return '[window.glim.loaded, window.glim.musicState, window.glim.clock, ' +
        '(window.glim.audio && window.glim.audio.context ? window.glim.audio.context.state : "none"), ' +
        '(window.glim.clock === "' + clock + '" ? window.glimDemoTimeMs() : 0)]';
}

// Starts a run and waits for its picture to move on the given clock.
async function startRun(page, clock) {
    await waitForNotice(page, /Click or press a key/);
    await page.click('#notice');
    try {
        await lib.waitWhileMoving(page, 'window.glim.clock === "' + clock + '" && ' +
                                  'window.glimDemoTimeMs() > 100', runProgress(clock), { pollMs: 50 });
    } catch (error) {
        const state = await page.evaluate(function () {
            const g = window.glim;
            return { clock: g.clock, running: g.running, demoMs: window.glimDemoTimeMs(), music: g.musicState,
                     audio: g.audio && g.audio.context ? g.audio.context.state : 'none' };
        });
        throw new Error('no run on the ' + clock + ' clock: ' + JSON.stringify(state) + ' (' +
                        error.message + ')');
    }
}

async function demoAdvances(page) {
    const before = await page.evaluate('window.glimDemoTimeMs()');
    await sleep(1000);
    const after = await page.evaluate('window.glimDemoTimeMs()');
    assert.ok(after > before + 400, 'the picture runs: ' + before + ' then ' + after);
}

// ---- The checks, each on a fresh page.

const checks = {};

// Under a slow connection the start screen counts the bytes; the start is taken once the program has
// come, and the music joins when it has arrived, with the clock moved by what is measured here.
checks.slowLoading = async function (browser, url) {
    serving.rate = 187500; // 1.5 Mbit/s
    // The program comes first on the line, beside the page, and the music's first seconds right after it:
    // the wasm is held back after its first bytes until the click, so that the click comes while the
    // program loads, and the first piece of music until the run plays, so that the music joins it late.
    let release, releaseMusic;
    serving.hold['glim.wasm'] = new Promise(function (resolve) { release = resolve; });
    serving.hold['music-1.mp3'] = new Promise(function (resolve) { releaseMusic = resolve; });
    const { page, errors } = await open(browser, url + 'index.html');
    const texts = [];
    for (let i = 0; i < 4; i++) {
        await sleep(250);
        texts.push(await noticeText(page));
    }
    // A click while the program loads is answered, and the run starts once it has come.
    await page.click('#notice');
    const answer = await noticeText(page);
    console.log('  the start screen at 1.5 Mbit/s: ' + texts.join(' | ') + ' | after a click: ' + answer);
    const amounts = texts.map(function (t) {
        const match = /^Loading: ([\d.]+) of ([\d.]+) MB/.exec(t);
        return match ? Number(match[1]) : NaN;
    });
    assert.ok(amounts.every(Number.isFinite), 'the bytes loaded are shown: ' + texts.join(' | '));
    assert.match(answer, /starts as soon as the program has loaded/);
    const before = await page.evaluate('window.glim.loaded');
    release();
    await lib.waitWhileMoving(page, 'window.glim.loaded > ' + before, 'window.glim.loaded');
    await lib.waitWhileMoving(page, 'window.glim.clock === "page" && window.glimDemoTimeMs() > 100',
                              runProgress('page'), { pollMs: 50 });
    assert.strictEqual(await page.evaluate('window.glim.musicState'), 'loading', 'started before the music');
    assert.match(await messageText(page), /music is still loading/);
    await demoAdvances(page);
    releaseMusic();
    await lib.waitWhileMoving(page, 'window.glim.clock === "audio"',
                              '[window.glim.loaded, window.glim.musicState]');
    const joined = await page.evaluate('[window.glim.joinStepMs, window.glimDemoTimeMs()]');
    console.log('  the music joined at ' + (joined[1] / 985).toFixed(1) + ' s; the clock moved by ' +
                joined[0].toFixed(1) + ' ms');
    await demoAdvances(page);
    assert.deepStrictEqual(errors, []);
    await page.close();
};

checks.stall = async function (browser, url) {
    let release;
    serving.hold['glim.data'] = new Promise(function (resolve) { release = resolve; });
    const { page, errors } = await open(browser, url + 'index.html');
    // Nothing moves in a stall: the page's own timer says it, after 20 s.
    await lib.waitWhileMoving(page, '!document.getElementById("message").hidden', null, { stillMs: 60000 });
    const text = await messageText(page);
    assert.match(text, /Nothing has arrived for 20 seconds/);
    release();
    await waitForNotice(page, /^Click or press a key/);
    assert.strictEqual(await messageText(page), '', 'the stall message goes when the data comes');
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// A file missing, cut short or damaged: named on the start screen, which never starts.
const fileFaults = [
    { name: 'glim.data missing', set: function () { serving.missing.push('glim.data'); },
      says: /glim\.data is missing from the site \(the server answers 404/ },
    { name: 'glim.data cut short', set: function () { serving.cut['glim.data'] = 20000; },
      says: /glim\.data is damaged: it has 20000 of its \d+ bytes/ },
    { name: 'glim.data damaged', set: function () {
        const bytes = Buffer.from(fs.readFileSync(path.join(siteDir, 'glim.data')));
        bytes[100] ^= 0xff;
        serving.replace['glim.data'] = { bytes: bytes };
    }, says: /glim\.data is damaged: its content differs/ },
    { name: 'glim.wasm missing', set: function () { serving.missing.push('glim.wasm'); },
      says: /glim\.wasm is missing from the site/ },
    { name: 'glim.js missing', set: function () { serving.missing.push('glim.js'); },
      says: /glim\.js is missing from the site/ },
    { name: 'integrity list missing', set: function () { serving.missing.push('integrity.json'); },
      says: /integrity\.json is missing from the site/ },
];

checks.fileFaults = async function (browser, url) {
    for (const fault of fileFaults) {
        resetServing();
        fault.set();
        const { page, errors } = await open(browser, url + 'index.html');
        const text = await waitForNotice(page, fault.says);
        assert.doesNotMatch(text, /ASSERTIONS|emscripten|abort/i, fault.name);
        await page.click('#notice');
        await sleep(300);
        assert.strictEqual(await page.evaluate('window.glim.running'), false, fault.name + ': no run');
        assert.strictEqual(await noticeText(page), text, fault.name + ': the message stays');
        assert.deepStrictEqual(errors, [], fault.name);
        console.log('  ' + fault.name + ': ' + text);
        await page.close();
    }
};

// The music missing or undecodable: the demo plays silent and says so for a few seconds.
checks.musicFaults = async function (browser, url) {
    const faults = [
        { name: 'music missing', set: function () { serving.missing.push('music-1.mp3'); },
          says: /music-1\.mp3 is missing from the site \(the server answers 404 Not Found\)\. The demo plays/ },
        { name: 'music undecodable', set: function () {
            serving.replace['music-1.mp3'] = { bytes: Buffer.alloc(50000, 0x55), listed: true };
        }, says: /cannot be decoded .*plays silent/ },
    ];
    for (const fault of faults) {
        resetServing();
        fault.set();
        const { page, errors } = await open(browser, url + 'index.html');
        await startRun(page, 'page');
        const text = await messageText(page);
        assert.match(text, fault.says, fault.name);
        const first = await page.evaluate('window.glimDemoTimeMs()');
        assert.ok(first < 3000, fault.name + ': the run starts at the beginning: ' + first);
        await demoAdvances(page);
        // The message's time is the page's: it goes within 12 s of the run.
        await lib.waitWhileMoving(page, 'document.getElementById("message").hidden',
                                  'window.glimDemoTimeMs()', { giveUp: 'window.glimDemoTimeMs() > 12000' });
        assert.deepStrictEqual(errors, [], fault.name);
        console.log('  ' + fault.name + ': ' + text);
        await page.close();
    }
};

// A browser without WebGL: Chromium with WebGL switched off.
checks.noWebgl = async function (browser, url) {
    const without = firefox ? null : await lib.launch({ args: ['--disable-webgl'] });
    try {
        let page;
        if (without) {
            page = (await open(without, url + 'index.html')).page;
        } else {
            // Firefox on this machine always has WebGL on the X display; the page is told it has none.
            page = (await open(browser, url + 'index.html', null, function () {
                const getContext = HTMLCanvasElement.prototype.getContext;
                HTMLCanvasElement.prototype.getContext = function (type) {
                    return type === 'webgl2' ? null : getContext.apply(this, arguments);
                };
            })).page;
        }
        const text = await waitForNotice(page, /no WebGL 2/);
        assert.match(text, /browser's settings, or use a current Firefox/);
        console.log('  without WebGL: ' + text);
        await page.close();
    } finally {
        if (without) {
            await without.close();
        }
    }
};

// The picture's box keeps 4:3 with black outside it, and the drawing buffer has the device's pixels.
checks.aspect = async function (browser, url) {
    const windows = [{ width: 1280, height: 720, deviceScaleFactor: 1 },
                     { width: 600, height: 900, deviceScaleFactor: firefox ? 1 : 2 }];
    for (const viewport of windows) {
        const { page, errors } = await open(browser, url + 'index.html', viewport);
        await startRun(page, 'audio');
        // The time bar, shown by the click, lies over the bars until the pointer has been still for 2 s.
        await lib.waitWhileMoving(page, 'document.getElementById("bar").hidden', null);
        const box = await page.evaluate(function () {
            const canvas = document.getElementById('canvas');
            const r = canvas.getBoundingClientRect();
            return { left: r.left, top: r.top, width: r.width, height: r.height, bufferWidth: canvas.width,
                     bufferHeight: canvas.height, ratio: window.devicePixelRatio };
        });
        const shape = box.width / box.height / (4 / 3);
        assert.ok(Math.abs(shape - 1) < 0.01, 'the box is 4:3 at ' + viewport.width + 'x' + viewport.height +
                  ': ' + JSON.stringify(box));
        assert.ok(Math.abs(box.bufferWidth - box.width * box.ratio) <= 1 &&
                  Math.abs(box.bufferHeight - box.height * box.ratio) <= 1,
                  'the buffer: ' + JSON.stringify(box));
        const png = Buffer.from(await page.screenshot({ type: 'png' }));
        if (process.env.GLIM_WEB_SHOTS) {
            fs.writeFileSync(path.join(process.env.GLIM_WEB_SHOTS, 'aspect-' + viewport.width + '.png'), png);
        }
        const shot = lib.readPng(png);
        // The bars: every pixel outside the box, a pixel's margin left for the edge, is black.
        const scale = shot.width / viewport.width;
        let lit = 0, outside = 0, inside = 0;
        for (let y = 0; y < shot.height; y++) {
            for (let x = 0; x < shot.width; x++) {
                const cx = x / scale, cy = y / scale;
                const i = 3 * (y * shot.width + x);
                const bright = shot.rgb[i] + shot.rgb[i + 1] + shot.rgb[i + 2];
                if (cx < box.left - 1 || cx > box.left + box.width + 1 || cy < box.top - 1 ||
                    cy > box.top + box.height + 1) {
                    outside++;
                    lit += bright > 0;
                } else {
                    inside += bright > 0;
                }
            }
        }
        assert.ok(outside > 0 && lit === 0, lit + ' of ' + outside + ' pixels outside the box are not black');
        assert.ok(inside > 0, 'the box shows the picture');
        console.log('  ' + viewport.width + 'x' + viewport.height + ' at ' + box.ratio + ': box ' +
                    box.width.toFixed(1) + 'x' + box.height.toFixed(1) + ', buffer ' + box.bufferWidth + 'x' +
                    box.bufferHeight);
        assert.deepStrictEqual(errors, []);
        await page.close();
    }
};

// Counts what a run could leave behind besides WebGL contexts and objects (lib.countWebglObjects counts
// those): listeners alive and the programs' memories alive.
function countListenersAndPrograms() {
    window.counted = {};
    const add = EventTarget.prototype.addEventListener;
    const remove = EventTarget.prototype.removeEventListener;
    const key = function (target, type, listener, options) {
        const capture = typeof options === 'boolean' ? options : !!(options && options.capture);
        return [target, type, listener, capture];
    };
    const targetName = function (target) {
        return target === window ? 'window' : target === document ? 'document' : 'other';
    };
    window.counted.live = [];
    EventTarget.prototype.addEventListener = function (type, listener, options) {
        const k = key(this, type, listener, options);
        const same = function (e) { return e.every(function (v, i) { return v === k[i]; }); };
        if (!window.counted.live.some(same)) {
            window.counted.live.push(k);
        }
        return add.apply(this, arguments);
    };
    EventTarget.prototype.removeEventListener = function (type, listener, options) {
        const k = key(this, type, listener, options);
        window.counted.live = window.counted.live.filter(function (e) {
            return !e.every(function (v, i) { return v === k[i]; });
        });
        return remove.apply(this, arguments);
    };
    window.countedListeners = function () {
        const counts = { window: 0, document: 0, other: 0 };
        for (const e of window.counted.live) {
            counts[targetName(e[0])]++;
        }
        return counts;
    };
    // The programs' memories still alive: each instance's memory is watched until it is collected.
    window.counted.programsAlive = 0;
    const collected = new FinalizationRegistry(function () { window.counted.programsAlive--; });
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = function () {
        return instantiate.apply(this, arguments).then(function (result) {
            const instance = result.instance || result;
            for (const name in instance.exports) {
                if (instance.exports[name] instanceof WebAssembly.Memory) {
                    window.counted.programsAlive++;
                    collected.register(instance.exports[name], name);
                }
            }
            return result;
        });
    };
}

checks.thirtyRuns = async function (browser, url) {
    const { page, errors } = await open(browser, url + 'index.html', null,
                                        [lib.countWebglObjects, countListenersAndPrograms]);
    const cdp = firefox ? null : await page.createCDPSession();
    if (cdp) {
        await cdp.send('Performance.enable');
    }
    const figures = [];
    const alive = []; // the WebGL objects alive by kind as each run is about to start
    for (let run = 1; run <= 30; run++) {
        await waitForNotice(page, /Click or press a key/);
        alive.push(await page.evaluate('JSON.stringify(window.glimObjects)'));
        await startRun(page, 'audio');
        await page.keyboard.press('Escape');
        await lib.waitWhileMoving(page, 'window.glim.ended && window.glim.lastFrameMs === -1',
                                  runProgress('none'), { pollMs: 50 });
        await waitForNotice(page, /ended/);
        if (run === 1) {
            const hints = await page.evaluate('document.getElementById("hints").textContent');
            assert.doesNotMatch(hints, /Escape/, 'the end screen offers no Escape: ' + hints);
        }
        if (run === 2 || run === 30) {
            const figure = await page.evaluate(function () {
                return { contexts: window.glimContexts, listeners: window.countedListeners(),
                         webglObjects: window.glimObjects };
            });
            if (cdp) {
                await cdp.send('HeapProfiler.collectGarbage');
                const metrics = await cdp.send('Performance.getMetrics');
                await sleep(200);
                await cdp.send('HeapProfiler.collectGarbage');
                figure.programsAlive = await page.evaluate('window.counted.programsAlive');
                const dom = await cdp.send('Memory.getDOMCounters');
                figure.jsEventListeners = dom.jsEventListeners;
                const used = metrics.metrics.find(function (m) { return m.name === 'JSHeapUsedSize'; });
                figure.heapMB = +(used.value / 1e6).toFixed(2);
            }
            figures.push(figure);
            console.log('  after run ' + run + ': ' + JSON.stringify(figure));
        }
    }
    const [early, late] = figures;
    assert.strictEqual(late.contexts, 1, 'one WebGL context for the page');
    assert.deepStrictEqual(late.listeners, early.listeners, 'no listeners left behind');
    assert.ok(alive.every(function (a) { return a === alive[0]; }),
              'as many WebGL objects of each kind alive before every run: ' + alive[0] + ', then ' +
              alive.find(function (a) { return a !== alive[0]; }));
    if (cdp) {
        assert.ok(late.programsAlive <= 2, 'old programs are collected: ' + late.programsAlive + ' alive');
        assert.ok(late.jsEventListeners <= early.jsEventListeners, 'listeners as counted by the browser');
        assert.ok(late.heapMB < early.heapMB + 5,
                  'the heap stays flat: ' + early.heapMB + ' then ' + late.heapMB);
    }
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// The frame at an instant after a jump (no earlier frame drawn) against the capture tool's at 60 fps.
const jumpInstants = [10, 25, 45, 54, 62, 70, 80.5, 100, 125, 150, 170, 186];

function captureFrame(seconds) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-jump-'));
    execFileSync(path.join(lib.hostBuild, 'glim-capture'),
                 ['--data', path.join(lib.hostBuild, 'data'), '--fps', '60', '--from', String(seconds),
                  '--to', String(seconds + 0.5 / 60), dir], { stdio: 'pipe' });
    const picture = lib.readPng(fs.readFileSync(path.join(dir, 'frame-000000.png')));
    fs.rmSync(dir, { recursive: true });
    return picture;
}

checks.jumps = async function (browser, url) {
    const { page, errors } = await open(browser, url + 'index.html?fps=60&jump&at=' + jumpInstants[0]);
    await lib.waitForFrameDone(page);
    const failures = [];
    for (const seconds of jumpInstants) {
        const reached = await page.evaluate(async function (seconds) {
            const begun = performance.now();
            await window.glimDrawUntil(seconds, true);
            return performance.now() - begun;
        }, seconds);
        const difference = lib.compareFrames(await lib.canvasShot(page), captureFrame(seconds));
        const within = lib.withinBounds(difference);
        console.log('  jump to ' + String(seconds).padStart(5) + ' s: shown after ' + reached.toFixed(0) +
                    ' ms (two animation frames included), mean ' + difference.mean.toFixed(3) +
                    ', within 8: ' +
                    (100 * difference.within8).toFixed(2) + '%' + (within ? '' : '  OUT OF BOUNDS'));
        if (!within) {
            failures.push(seconds);
        }
    }
    assert.deepStrictEqual(failures, [], 'frames out of bounds after a jump');
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// #t=95 starts there; the keys jump; the music after a jump plays the sample that matches the picture.
checks.liveJumps = async function (browser, url) {
    const { page, errors } = await open(browser, url + 'index.html#t=95', null, function () {
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (when, offset) {
            window.musicStarts = (window.musicStarts || []).concat([{ when: when, offset: offset || 0 }]);
            return start.apply(this, arguments);
        };
        // The run's first drawn moment, seen at the frame it is drawn: a loaded machine's click may return,
        // and the music join, seconds after the run has started.
        const watch = function () {
            const shown = window.glimDemoTimeMs ? window.glimDemoTimeMs() : -1;
            if (shown > 0) {
                window.firstShownMs = shown;
            } else {
                requestAnimationFrame(watch);
            }
        };
        requestAnimationFrame(watch);
    });
    await startRun(page, 'audio');
    // The watch sees the first frame on the animation frame after it, which a slow frame holds back.
    const first = await lib.waitWhileMoving(page, 'window.firstShownMs !== undefined', 'window.firstShownMs');
    assert.ok(first >= 95 * 985 && first < 96 * 985, '#t=95 starts at 95 s: ' + first);
    // The address follows the run: past 95, and at the second being heard, whenever the check comes to
    // look (a loaded machine's start may return after the run has left 96).
    await lib.waitWhileMoving(page, '(function (shown) { return shown && Number(shown[1]) >= 96 && ' +
                              'Math.abs(Number(shown[1]) - window.glimDemoTimeMs() / 985) < 1.5; })' +
                              '(/^#t=(\\d+)$/.exec(location.hash))', 'window.glimDemoTimeMs()',
                              { giveUp: 'window.glimDemoTimeMs() > 99 * 985' });

    // The music's own position, from where its source was started, against the picture's.
    const musicMinusPicture = function () {
        return page.evaluate(function (knownLatency) {
            return new Promise(function (resolve) {
                const differences = [];
                const giveUp = performance.now() + 10000; // the music heard, or why not
                const sample = function () {
                    const g = window.glim;
                    const context = g.audio.context;
                    const started = window.musicStarts[window.musicStarts.length - 1];
                    // The time being heard by the browser's own measure: its output timestamp where it
                    // has one (the sample at the output now), else the context time less the latency;
                    // in Firefox the context time less the latency it reported once.
                    const stamp = knownLatency === null && context.getOutputTimestamp ?
                        context.getOutputTimestamp() : null;
                    const heard = stamp && stamp.performanceTime > 0 ?
                        stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000 :
                        context.currentTime -
                        (knownLatency === null ? context.outputLatency || 0 : knownLatency);
                    if (heard > started.when + 0.05) {
                        const music = started.offset + heard - started.when;
                        differences.push(1000 * music - window.glimDemoTimeMs() / 0.985);
                    }
                    if (performance.now() > giveUp) {
                        resolve('after 10 s only ' + differences.length + ' frames with the music heard: ' +
                                JSON.stringify({ state: context.state, currentTime: context.currentTime,
                                                 started: started }));
                    } else if (differences.length < 30) {
                        requestAnimationFrame(sample);
                    } else {
                        differences.sort(function (a, b) { return a - b; });
                        resolve(differences[15]);
                    }
                };
                requestAnimationFrame(sample);
            });
        }, firefox ? lib.firefoxLatencySeconds : null);
    };
    const keys = [{ key: 'ArrowRight', to: 106 }, { key: 'ArrowLeft', to: 96 }, { key: 'Home', to: 0 }];
    for (const step of keys) {
        const before = await page.evaluate('window.glimDemoTimeMs() / 985');
        await page.keyboard.press(step.key);
        await lib.waitWhileMoving(page, 'window.glim.jumps >= 2 && !document.getElementById("bar").hidden',
                                  null, { pollMs: 50 });
        await sleep(300);
        const now = await page.evaluate('window.glimDemoTimeMs() / 985');
        const expected = step.key === 'Home' ? 0 : before + (step.to > 100 ? 10 : -10);
        assert.ok(Math.abs(now - 0.3 - expected) < 1, step.key + ': ' + before + ' s then ' + now + ' s');
        const median = await musicMinusPicture();
        assert.strictEqual(typeof median, 'number', median);
        console.log('  ' + step.key + ': ' + before.toFixed(2) + ' s to ' + now.toFixed(2) +
                    ' s; music minus picture, median of 30 frames: ' + median.toFixed(1) + ' ms');
        assert.ok(Math.abs(median) <= 20, 'the music follows the jump within 20 ms: ' + median);
    }
    // The bar: shown on a key, named by the scene, hidden after two seconds of stillness; a click jumps.
    await page.mouse.move(300, 300);
    const bar = await page.evaluate(function () {
        const track = document.getElementById('track').getBoundingClientRect();
        return { chapters: document.querySelectorAll('#track .chapter').length,
                 name: document.getElementById('bar-chapter').textContent,
                 x: track.left + track.width * 125 / 190, y: track.top + track.height / 2 };
    });
    assert.strictEqual(bar.chapters, 11);
    await page.mouse.click(bar.x, bar.y);
    await sleep(500);
    const clicked = await page.evaluate('window.glimDemoTimeMs() / 985');
    assert.ok(clicked > 124.5 && clicked < 126.5, 'a click on the bar jumps there: ' + clicked);
    assert.strictEqual(await page.evaluate('document.getElementById("bar-chapter").textContent'),
                       'mesh scene');
    await lib.waitWhileMoving(page, 'document.getElementById("bar").hidden', null);
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// WebKit's output timestamp runs in another time base: the page must not trust it, and the picture
// keeps step with the music.
checks.skewedTimestamp = async function (browser, url) {
    const { page, errors } = await open(browser, url + 'index.html', null, function () {
        const real = AudioContext.prototype.getOutputTimestamp;
        AudioContext.prototype.getOutputTimestamp = function () {
            const stamp = real ? real.call(this) :
                { contextTime: this.currentTime, performanceTime: performance.now() };
            // Twice as fast as performance.now(), and ahead of it, as WebKitGTK 2.50 gives it.
            return { contextTime: stamp.contextTime, performanceTime: 2 * stamp.performanceTime + 1000 };
        };
    });
    await startRun(page, 'audio');
    await demoAdvances(page);
    const result = await page.evaluate(function (knownLatency) {
        return new Promise(function (resolve) {
            const differences = [];
            const sample = function () {
                const g = window.glim, context = g.audio.context;
                const latency = knownLatency === null ? context.outputLatency || 0 : knownLatency;
                const audioMs = (context.currentTime - latency - g.startTime) * 985;
                differences.push(window.glimDemoTimeMs() - audioMs);
                if (differences.length < 30) {
                    requestAnimationFrame(sample);
                } else {
                    resolve({ worst: Math.max.apply(null, differences.map(Math.abs)),
                              heardFrom: g.heardFrom });
                }
            };
            requestAnimationFrame(sample);
        });
    }, firefox ? lib.firefoxLatencySeconds : null);
    console.log('  skewed timestamp: heard from ' + result.heardFrom + ', picture minus music at worst ' +
                result.worst.toFixed(1) + ' demo ms');
    assert.strictEqual(result.heardFrom, 'current time');
    assert.ok(result.worst <= 45, 'the picture keeps step with the music: ' + result.worst);
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// The start screen's warning and hints, and the tab's icon.
checks.startScreen = async function (browser, url) {
    const { page, errors } = await open(browser, url + 'index.html');
    const screen = await page.evaluate(async function () {
        const icon = document.querySelector('link[rel="icon"]');
        const response = await fetch(icon.href);
        const bytes = new Uint8Array(await response.arrayBuffer());
        return { warning: document.getElementById('warning').textContent.replace(/\s+/g, ' '),
                 hints: document.getElementById('hints').textContent, iconStatus: response.status,
                 iconWidth: (bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19] };
    });
    assert.match(screen.warning, /flashing light .*photosensitive epilepsy/);
    assert.match(screen.hints, /Escape: end/);
    assert.strictEqual(screen.iconStatus, 200);
    assert.strictEqual(screen.iconWidth, 32);
    assert.deepStrictEqual(errors, []);
    await page.close();
};

// Every few seconds each page of the browser is asked something trivial; rejects with 'hung' once one
// has not answered for lib's answer limit. stop() ends the watch.
function watchPages(browser) {
    let stopped = false, timer;
    const hung = new Promise(function (resolve, reject) {
        const round = async function () {
            try {
                for (const page of await browser.pages()) {
                    await lib.ask(page, '0').catch(function (error) {
                        // A page that navigates or closes meanwhile answers with an error: it is not hung.
                        if (error.silent && !page.isClosed() && !stopped) {
                            throw error;
                        }
                    });
                }
            } catch (error) {
                if (!stopped) {
                    reject(Object.assign(new Error('hung'), { cause: error }));
                }
                return;
            }
            if (!stopped) {
                timer = setTimeout(round, watchMs);
            }
        };
        timer = setTimeout(round, watchMs);
    });
    hung.catch(function () {});
    return { hung: hung, stop: function () { stopped = true; clearTimeout(timer); } };
}

// One check in the given browser, as long as its pages answer; pages it leaves open are closed, so that
// they take no frames from the next check. Resolves to 'ok', 'failed' or 'hung'.
async function runOne(check, browser, name, url) {
    resetServing();
    const pagesBefore = await browser.pages();
    const watch = watchPages(browser);
    let outcome = 'ok';
    try {
        await Promise.race([checks[check](browser, url), watch.hung]);
    } catch (error) {
        outcome = error && error.message === 'hung' ? 'hung' : 'failed';
        console.error('FAILED: ' + check + ' in ' + name + ': ' +
                      (outcome === 'hung' ? 'a page stopped answering: ' + error.cause.message :
                       error && error.stack || error));
    } finally {
        watch.stop();
    }
    if (outcome === 'hung') {
        lib.describeHang(browser);
    } else {
        for (const left of await browser.pages()) {
            if (!pagesBefore.includes(left)) {
                await left.close();
            }
        }
    }
    return outcome;
}

// Chromium runs every check in one browser, Firefox in a fresh browser for each check. A check that fails
// or whose page stops answering fails the run: it is run once more (in a fresh browser after a hang) only
// to report whether it passes then, never to pass.
(async function () {
    let status = 0;
    for (const name of lib.browserNames()) {
        // A server of each browser's own, so that nothing one browser left open slows the other's.
        const site = await serve();
        firefox = name === 'firefox';
        const display = firefox ? await lib.xDisplay() : null;
        const pulse = firefox ? await lib.startPulse() : null;
        if (firefox && !pulse) {
            console.log('  (no PulseAudio: Firefox runs without sound, and the checks of the music fail)');
        }
        const start = function () { return firefox ? lib.launchFirefox(display.display) : lib.launch(); };
        // A browser that hung is ended by a signal rather than closed, since its driver may not answer a
        // close either: asked to end first, and killed only if it does not within 10 s.
        const stop = async function (browser, hung) {
            const child = browser.process();
            if (hung && child && child.exitCode === null && child.signalCode === null) {
                const ended = new Promise(function (resolve) { child.once('exit', resolve); });
                child.kill('SIGTERM');
                if (!await Promise.race([ended.then(function () { return true; }), sleep(10000)])) {
                    child.kill('SIGKILL');
                    await Promise.race([ended, sleep(5000)]);
                }
            } else if (!hung) {
                await browser.close();
            }
        };
        let shared = firefox ? null : await start();
        console.log('== ' + name);
        try {
            for (const check of Object.keys(checks)) {
                if (only.length && !only.includes(check)) {
                    continue;
                }
                console.log('-- ' + check);
                for (let attempt = 1; attempt <= 2; attempt++) {
                    const browser = shared || await start();
                    const outcome = await runOne(check, browser, name, site.url);
                    if (outcome === 'hung') {
                        await stop(browser, true);
                        shared = shared && await start();
                    } else if (!shared) {
                        await stop(browser, false);
                    }
                    if (attempt === 2) {
                        console.log('  (run again, for the report only: ' + outcome + ')');
                    } else if (outcome === 'ok') {
                        break;
                    } else {
                        status = 1;
                    }
                }
            }
        } finally {
            if (shared) {
                await shared.close();
            }
            if (display) {
                display.close();
            }
            if (pulse) {
                pulse.stop();
            }
            site.close();
        }
    }
    console.log(status ? 'failed' : 'ok');
    process.exit(status);
})();
