// The page on a phone, in Chromium with a phone's CPU and mobile line: the site served by the project's
// own server (scripts/serve_site.py, compressed as a static host serves it), the times to ready and to
// the first sound after the tap, the bytes on the wire, and what runs while idle. The times and bytes
// are figures printed; pass or fail are the drawn buffer on each phone viewport, no animation frames on
// the start screen, paused or hidden, the sound output suspended while paused or hidden, the music's size,
// and the screen's wake lock held while the demo plays and let go on pause, hide and end.
// Options, in the environment: GLIM_LOAD_CPU (the CPU slowed this many times, 4), GLIM_LOAD_DOWN and
// GLIM_LOAD_UP (bits a second, 1.6e6 and 750e3), GLIM_LOAD_LATENCY (ms, 150); GLIM_LOAD_SITE another
// site folder to measure.
'use strict';

const { spawn } = require('child_process');
const path = require('path');
const lib = require('./lib');

const profile = {
    cpu: Number(process.env.GLIM_LOAD_CPU || 4),
    down: Number(process.env.GLIM_LOAD_DOWN || 1.6e6),
    up: Number(process.env.GLIM_LOAD_UP || 750e3),
    latency: Number(process.env.GLIM_LOAD_LATENCY || 150),
};
const site = process.env.GLIM_LOAD_SITE || path.join(lib.webBuild, 'site');
const phones = [
    { width: 390, height: 844, ratio: 3 },
    { width: 844, height: 390, ratio: 3 },
    { width: 412, height: 915, ratio: 2.625 },
    { width: 915, height: 412, ratio: 2.625 },
    { width: 412, height: 823, ratio: 1.75 },
];
const userAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/156.0.0.0 Mobile Safari/537.36';
const drawnLimit = 2.5e6; // pixels a frame on a phone
const musicLimit = 1.2e6; // the music's bytes
const countMs = 2000; // animation frames are counted over this long
const settleMs = 500; // a state given this long to take effect before it is measured

// The project's server on a free port: resolves to { url, close }.
function serveSite(dir) {
    return new Promise(function (resolve, reject) {
        const script = path.join(lib.sourceDir, 'scripts', 'serve_site.py');
        const server = spawn('python3', [script, dir, '--port', '0'],
                             { stdio: ['ignore', 'pipe', 'ignore'] });
        let out = '';
        server.on('error', reject);
        server.on('exit', function (code) { reject(new Error('the site\'s server ended (' + code + ')')); });
        server.stdout.on('data', function (data) {
            out += data;
            if (out.includes('\n')) {
                resolve({ url: out.split('\n')[0].trim(), close: function () { server.kill(); } });
            }
        });
    });
}

// Installed in the page before its own scripts: counts animation frame callbacks, notes when the start
// screen first offers the start, when the viewer's first tap comes, the sources started and the wake
// locks taken and let go.
function watchPage() {
    window.glimLoad = { frames: 0, readyMs: null, tapMs: null, sources: [], locks: [], contexts: [] };
    const watched = window.glimLoad;
    const frame = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = function (callback) {
        return frame(function (time) {
            watched.frames++;
            callback(time);
        });
    };
    const Context = window.AudioContext;
    window.AudioContext = function (options) {
        const context = new Context(options);
        watched.contexts.push(context);
        return context;
    };
    window.AudioContext.prototype = Context.prototype;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when) {
        watched.sources.push({ context: this.context, when: when || 0 });
        return start.apply(this, arguments);
    };
    if (navigator.wakeLock) {
        const request = navigator.wakeLock.request.bind(navigator.wakeLock);
        navigator.wakeLock.request = async function (type) {
            const sentinel = await request(type);
            const lock = { released: false };
            watched.locks.push(lock);
            sentinel.addEventListener('release', function () { lock.released = true; });
            return sentinel;
        };
    }
    window.addEventListener('pointerdown', function () {
        if (watched.tapMs === null) {
            watched.tapMs = performance.now();
        }
    }, true);
    new MutationObserver(function () {
        const text = document.getElementById('notice-text');
        if (watched.readyMs === null && text && /start\./.test(text.textContent)) {
            watched.readyMs = performance.now();
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
}

// After the tap: notes the moment the first started source is heard (its context running past its
// start), polled on a timer rather than on animation frames, which the check counts.
function watchFirstSound() {
    const watched = window.glimLoad;
    const poll = setInterval(function () {
        for (const source of watched.sources) {
            if (source.context.state === 'running' && source.context.currentTime >= source.when) {
                watched.firstSoundMs = performance.now();
                clearInterval(poll);
                return;
            }
        }
    }, 10);
}

async function framesPerSecond(page) {
    const before = await page.evaluate('window.glimLoad.frames');
    await lib.sleep(countMs);
    return (await page.evaluate('window.glimLoad.frames') - before) * 1000 / countMs;
}

function contextStates(page) {
    return page.evaluate('window.glimLoad.contexts.map(function (c) { return c.state; }).join(",")');
}

function locksHeld(page) {
    return page.evaluate('window.glimLoad.locks.filter(function (l) { return !l.released; }).length');
}

function openPhone(browser, phone) {
    return browser.newPage().then(async function (page) {
        await page.emulate({ userAgent: userAgent,
                             viewport: { width: phone.width, height: phone.height,
                                         deviceScaleFactor: phone.ratio, isMobile: true, hasTouch: true,
                                         isLandscape: phone.width > phone.height } });
        await page.evaluateOnNewDocument(watchPage);
        return page;
    });
}

// The bytes each file took on the wire, by name, from the network's own accounts.
function countBytes(session) {
    const requests = new Map();
    session.on('Network.requestWillBeSent', function (event) {
        if (!/^https?:/.test(event.request.url)) {
            return; // the page's own blobs and data
        }
        requests.set(event.requestId, { name: new URL(event.request.url).pathname.slice(1) || 'index.html',
                                        received: 0, done: null, asked: event.timestamp, came: null });
    });
    session.on('Network.dataReceived', function (event) {
        const request = requests.get(event.requestId);
        if (request) {
            request.received += event.encodedDataLength;
        }
    });
    session.on('Network.loadingFinished', function (event) {
        const request = requests.get(event.requestId);
        if (request) {
            request.done = event.encodedDataLength;
            request.came = event.timestamp;
        }
    });
    session.on('Network.loadingFailed', function (event) {
        const request = requests.get(event.requestId);
        if (request) {
            request.done = request.received;
            request.came = event.timestamp;
        }
    });
    return {
        pending: function () {
            return Array.from(requests.values()).filter(function (r) { return r.done === null; }).length;
        },
        byName: function () {
            const bytes = {};
            for (const request of requests.values()) {
                const wire = request.done === null ? request.received : request.done;
                bytes[request.name] = (bytes[request.name] || 0) + wire;
            }
            return bytes;
        },
        // Each file's request and arrival in ms from the first request's.
        times: function () {
            const all = Array.from(requests.values());
            const first = Math.min.apply(null, all.map(function (r) { return r.asked; }));
            return all.map(function (r) {
                return r.name + ' ' + Math.round(1000 * (r.asked - first)) + '-' +
                    (r.came === null ? '?' : Math.round(1000 * (r.came - first)));
            }).join(', ');
        },
    };
}

async function playOnMobileLine(browser, url, failures) {
    const phone = phones[0];
    const page = await openPhone(browser, phone);
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    await session.send('Network.emulateNetworkConditions', { offline: false, latency: profile.latency,
                                                             downloadThroughput: profile.down / 8,
                                                             uploadThroughput: profile.up / 8 });
    await session.send('Emulation.setCPUThrottlingRate', { rate: profile.cpu });
    const bytes = countBytes(session);
    const browserSession = await browser.target().createCDPSession();
    await browserSession.send('Browser.setPermission', { permission: { name: 'screen-wake-lock' },
                                                         setting: 'granted', origin: new URL(url).origin });
    const errors = [];
    page.on('pageerror', function (error) { errors.push(String(error)); });
    await page.goto(url + 'index.html', { waitUntil: 'domcontentloaded' });
    await lib.waitWhileMoving(page, 'window.glimLoad.readyMs !== null',
                              'document.getElementById("notice-text").textContent');
    const figures = { readyMs: await page.evaluate('window.glimLoad.readyMs') };
    figures.startScreenFps = await framesPerSecond(page);
    if (figures.startScreenFps !== 0) {
        failures.push('animation frames on the start screen: ' + figures.startScreenFps + ' a second');
    }

    const box = await page.evaluate('(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })' +
                                    '(document.getElementById("notice").getBoundingClientRect())');
    await page.evaluate(watchFirstSound);
    await page.touchscreen.tap(box[0], box[1]);
    await lib.waitWhileMoving(page, 'window.glimLoad.firstSoundMs !== undefined', 'window.glim.loaded',
                              { stillMs: 60000 });
    figures.firstSoundAfterTapMs = await page.evaluate('window.glimLoad.firstSoundMs - window.glimLoad.tapMs');
    await lib.sleep(settleMs);
    if (await locksHeld(page) !== 1) {
        failures.push('playing, the page holds ' + await locksHeld(page) + ' wake locks, not 1');
    }

    // Everything the page asks for, arrived: nothing pending for two seconds on end.
    for (let quiet = 0, still = 0, last = null; quiet < 10; await lib.sleep(200)) {
        quiet = bytes.pending() ? 0 : quiet + 1;
        const now = JSON.stringify(bytes.byName());
        still = now === last ? still + 1 : 0;
        last = now;
        if (still > 300) {
            throw new Error('the downloads stopped short: ' + now);
        }
    }
    const wire = bytes.byName();
    figures.musicBytes = 0;
    figures.siteBytes = 0;
    for (const name in wire) {
        figures.siteBytes += wire[name];
        if (/^music.*\.mp3$|^music.*\.(ogg|webm|m4a)$/.test(name)) {
            figures.musicBytes += wire[name];
        }
    }
    figures.files = wire;
    figures.times = bytes.times();
    if (figures.musicBytes > musicLimit) {
        failures.push('the music took ' + figures.musicBytes + ' bytes, more than ' + musicLimit);
    }

    // Paused: no frames, the output suspended, the lock let go; and taken again on playing.
    await page.keyboard.press('k');
    await lib.sleep(settleMs);
    figures.pausedFps = await framesPerSecond(page);
    figures.pausedAudio = await contextStates(page);
    figures.pausedLocks = await locksHeld(page);
    if (figures.pausedFps !== 0) {
        failures.push('animation frames while paused: ' + figures.pausedFps + ' a second');
    }
    if (!/^(suspended,?)+$/.test(figures.pausedAudio)) {
        failures.push('the sound output while paused: ' + figures.pausedAudio);
    }
    if (figures.pausedLocks !== 0) {
        failures.push('paused, the page holds ' + figures.pausedLocks + ' wake locks');
    }
    await page.keyboard.press('k');
    await lib.sleep(settleMs);
    figures.playingAgainLocks = await locksHeld(page);
    figures.playingAgainAudio = await contextStates(page);
    if (figures.playingAgainLocks !== 1) {
        failures.push('playing again, the page holds ' + figures.playingAgainLocks + ' wake locks, not 1');
    }

    // Hidden behind another page: no frames, the output suspended, the lock let go.
    const other = await browser.newPage();
    await other.bringToFront();
    await lib.sleep(settleMs);
    figures.hiddenFps = await framesPerSecond(page);
    figures.hiddenAudio = await contextStates(page);
    figures.hiddenLocks = await locksHeld(page);
    if (figures.hiddenFps !== 0) {
        failures.push('animation frames while hidden: ' + figures.hiddenFps + ' a second');
    }
    if (!/^(suspended,?)+$/.test(figures.hiddenAudio)) {
        failures.push('the sound output while hidden: ' + figures.hiddenAudio);
    }
    if (figures.hiddenLocks !== 0) {
        failures.push('hidden, the page holds ' + figures.hiddenLocks + ' wake locks');
    }
    await page.bringToFront();
    await other.close();
    await lib.sleep(settleMs);
    figures.returned = await page.evaluate('({ paused: window.glim.paused, audio: window.glimLoad.contexts.map(' +
                                           'function (c) { return c.state; }).join(",") })');
    figures.returnedLocks = await locksHeld(page);
    if (figures.returnedLocks !== (figures.returned.paused ? 0 : 1)) {
        failures.push('back from hiding (' + (figures.returned.paused ? 'paused' : 'playing') + '), the page holds ' +
                      figures.returnedLocks + ' wake locks');
    }
    // Played again and ended: the lock let go at the end.
    if (figures.returned.paused) {
        await page.keyboard.press('k');
        await lib.sleep(settleMs);
    }
    await page.keyboard.press('Escape');
    await lib.sleep(settleMs);
    figures.endedLocks = await locksHeld(page);
    if (figures.endedLocks !== 0) {
        failures.push('ended, the page holds ' + figures.endedLocks + ' wake locks');
    }
    if (errors.length) {
        failures.push('page errors: ' + errors.join('; '));
    }
    await page.close();
    return figures;
}

// The buffer each phone viewport draws a frame into: the canvas's, or the larger target the frame path
// draws into before it is brought down to the canvas (its depth buffer's size).
async function drawnBuffers(browser, url, failures) {
    const drawn = [];
    for (const phone of phones) {
        const page = await openPhone(browser, phone);
        await page.evaluateOnNewDocument(function () {
            const live = new Map();
            window.glimDepthBuffers = live;
            const proto = WebGL2RenderingContext.prototype;
            const storage = proto.renderbufferStorage, remove = proto.deleteRenderbuffer;
            proto.renderbufferStorage = function (target, format, width, height) {
                live.set(this.getParameter(this.RENDERBUFFER_BINDING), width + 'x' + height);
                return storage.apply(this, arguments);
            };
            proto.deleteRenderbuffer = function (buffer) {
                live.delete(buffer);
                return remove.apply(this, arguments);
            };
        });
        await page.goto(url + 'index.html');
        await lib.waitWhileMoving(page, 'window.glimLoad.readyMs !== null', 'window.glim.loaded');
        await page.touchscreen.tap(phone.width / 2, phone.height / 2);
        await lib.waitWhileMoving(page, 'window.glim.lastFrameMs > 0', 'window.glim.lastFrameMs');
        const size = await page.evaluate(function () {
            const canvas = document.getElementById('canvas');
            let width = canvas.width, height = canvas.height;
            for (const entry of window.glimDepthBuffers.values()) {
                const [w, h] = entry.split('x').map(Number);
                if (w * h > width * height) {
                    width = w;
                    height = h;
                }
            }
            return { canvas: canvas.width + 'x' + canvas.height, drawn: width + 'x' + height,
                     pixels: width * height };
        });
        drawn.push(Object.assign({ viewport: phone.width + 'x' + phone.height + '@' + phone.ratio }, size));
        if (size.pixels > drawnLimit) {
            failures.push(phone.width + 'x' + phone.height + ' at ' + phone.ratio + ' draws ' + size.drawn);
        }
        await page.close();
    }
    return drawn;
}

(async function () {
    const server = await serveSite(site);
    const failures = [];
    try {
        const browser = await lib.launch({ gestureForSound: true });
        try {
            console.log('profile: CPU ' + profile.cpu + 'x, ' + profile.down / 1e6 + ' Mbit/s down, ' +
                        profile.up / 1e3 +
                        ' kbit/s up, ' + profile.latency + ' ms; site ' + site);
            const figures = await playOnMobileLine(browser, server.url, failures);
            console.log(JSON.stringify(figures, null, 1));
            for (const line of await drawnBuffers(browser, server.url, failures)) {
                console.log('  ' + line.viewport.padEnd(14) + ' canvas ' + line.canvas.padEnd(10) + ' drawn ' +
                            line.drawn.padEnd(10) + ' ' + (line.pixels / 1e6).toFixed(2) + ' Mpx');
            }
        } finally {
            await browser.close();
        }
    } finally {
        server.close();
    }
    if (failures.length) {
        throw new Error('the page on a phone:\n  ' + failures.join('\n  '));
    }
    console.log('ok');
})().catch(function (error) {
    console.error(error);
    process.exit(1);
});
