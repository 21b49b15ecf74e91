// The page as a player, in Chromium (a desktop window and four phone and tablet profiles, touch only) and
// in Firefox (a desktop window), each playing into a private sound server whose output is recorded: every
// control by click, tap and key; pause (the time stands, the output is silent, the music takes up in step
// as after a jump); frame steps against the capture tool's 60 fps frames; mute and volume in the output's
// level; the Media Session; the flashing switch remembered; taps that never seek; and a layout where no
// control or text leaves the screen or overlaps another, with a screenshot of each profile kept
// (GLIM_SHOTS, else a temporary folder) to be looked at.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const lib = require('./lib');

const siteDir = path.join(lib.webBuild, 'site');
const shotDir = process.env.GLIM_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'glim-controls-'));
const wallToDemo = 0.985;
const fps = 60;
const targetPx = 44; // the smallest touch target
const phoneAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
                   'Chrome/120.0.0.0 Mobile Safari/537.36';
const profiles = [
    { name: 'phone-portrait', width: 390, height: 844, ratio: 3 },
    { name: 'phone-landscape', width: 844, height: 390, ratio: 3, landscape: true },
    { name: 'android', width: 412, height: 915, ratio: 2.625 },
    { name: 'tablet', width: 820, height: 1180, ratio: 2 },
];
// Keys that move a paused run, from 60 s: where each leaves it, in seconds heard (end: the scheduled part's).
const moveKeys = [
    { key: 'l', to: 70 }, { key: 'j', to: 60 }, { key: 'ArrowRight', to: 70 }, { key: 'ArrowLeft', to: 60 },
    { key: '5', to: 'half' }, { key: '0', to: 0 }, { key: 'End', to: 'end' }, { key: 'Home', to: 0 },
];
// Frame steps while paused: from the frame of a moment, the keys pressed, the frame they end on.
const frameSteps = [
    { from: 25, keys: ['.'], frame: 1501 },
    { from: 70, keys: [','], frame: 4199 },
    { from: 125, keys: ['.', '.', '.', ','], frame: 7502 },
];

// How long a step waits for the page to answer it: at once on a quiet machine, but a loaded one may hold
// the page's frames back for seconds, so a step fails only when nothing has come for a minute.
const stepWaitMs = 60000;

function sleep(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
}

function frameDemoTime(frame) {
    return Math.floor(frame * 1000 / fps * wallToDemo);
}

// What the page's hooks keep for the check: the music's starts, the full-screen requests, the Media
// Session's handlers and the last position given to it.
function hooks() {
    window.musicStarts = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when, offset) {
        window.musicStarts.push({ when: when, offset: offset || 0 });
        return start.apply(this, arguments);
    };
    window.fullscreenRequests = 0;
    const request = Element.prototype.requestFullscreen;
    Element.prototype.requestFullscreen = function () {
        window.fullscreenRequests++;
        return request.apply(this, arguments);
    };
    window.mediaHandlers = {};
    if (window.MediaSession) {
        const set = MediaSession.prototype.setActionHandler;
        MediaSession.prototype.setActionHandler = function (action, handler) {
            window.mediaHandlers[action] = handler;
            return set.call(this, action, handler);
        };
        const position = MediaSession.prototype.setPositionState;
        MediaSession.prototype.setPositionState = function (state) {
            window.mediaPosition = state;
            return position.call(this, state);
        };
    }
}

function state(page) {
    return page.evaluate(function () {
        const g = window.glim;
        return { ms: window.glimDemoTimeMs(), paused: g.paused, running: g.running, ended: g.ended,
                 jumps: g.jumps, volume: g.volume, muted: g.muted, reduceFlashing: g.reduceFlashing,
                 barShown: !document.getElementById('bar').hidden, clock: g.clock };
    });
}

// The music's own position (from the last start of its source) against the picture's, as each frame
// asks the page for its time, median of 30 frames, in ms: read there, neither the order of the page's
// animation callbacks nor the frame's drawing counts. Firefox is not asked for its output's latency (lib.js
// says why): there the heard time is the context's less the latency it once reported.
function musicMinusPicture(page, browserName) {
    const knownLatency = browserName === 'firefox' ? lib.firefoxLatencySeconds : null;
    return page.evaluate(function (knownLatency) {
        return new Promise(function (resolve) {
            const differences = [];
            const module = window.glim.module;
            const elapsed = module.glimElapsedMs;
            module.glimElapsedMs = function () {
                const pictureMs = elapsed();
                const context = window.glim.audio.context;
                const started = window.musicStarts[window.musicStarts.length - 1];
                const stamp = knownLatency === null && context.getOutputTimestamp ?
                    context.getOutputTimestamp() : null;
                const heard = stamp && stamp.performanceTime > 0 ?
                    stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000 :
                    context.currentTime - (knownLatency === null ? context.outputLatency || 0 : knownLatency);
                if (heard > started.when + 0.05) {
                    differences.push(1000 * (started.offset + heard - started.when) - pictureMs);
                }
                if (differences.length === 30) {
                    module.glimElapsedMs = elapsed;
                    differences.sort(function (a, b) { return a - b; });
                    resolve(differences[15]);
                }
                return pictureMs;
            };
        });
    }, knownLatency);
}

// Every visible control and text: those outside the screen, controls smaller than a touch target, and
// pairs that overlap, in words.
function layoutProblems(page) {
    return page.evaluate(function (targetPx) {
        const selector = '#bar button, #bar input, #track, #notice button, #notice .title, #notice p, ' +
                         '#notice small, #message';
        const shown = Array.from(document.querySelectorAll(selector)).filter(function (element) {
            return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
        });
        const problems = [];
        const name = function (element) { return element.id || element.textContent.trim().slice(0, 20); };
        const boxes = shown.map(function (element) { return element.getBoundingClientRect(); });
        shown.forEach(function (element, i) {
            const box = boxes[i];
            if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
                problems.push(name(element) + ' leaves the screen');
            }
            if (element.matches('button, input, #track') && (box.width < targetPx || box.height < targetPx)) {
                problems.push(name(element) + ' is ' + box.width.toFixed(0) + 'x' + box.height.toFixed(0));
            }
            for (let j = i + 1; j < shown.length; j++) {
                const other = boxes[j];
                const overlap = Math.min(box.right, other.right) - Math.max(box.left, other.left) > 0.5 &&
                                Math.min(box.bottom, other.bottom) - Math.max(box.top, other.top) > 0.5;
                if (overlap && !element.contains(shown[j]) && !shown[j].contains(element)) {
                    problems.push(name(element) + ' overlaps ' + name(shown[j]));
                }
            }
        });
        return problems;
    }, targetPx);
}

// A click on a control as a viewer makes it: the mouse moved first, which shows the controls.
async function clickControl(page, selector) {
    await page.mouse.move(5, 5);
    await page.mouse.move(10, 10);
    await page.click(selector);
}

async function openPlayer(browser, url, emulate) {
    const page = await browser.newPage();
    await page.bringToFront();
    if (emulate) {
        await page.emulate(emulate);
    } else {
        await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    }
    const errors = [];
    page.on('pageerror', function (error) { errors.push(String(error)); });
    await page.evaluateOnNewDocument(hooks);
    await page.goto(url);
    await page.waitForFunction('window.glim.musicState === "ready" && ' +
        '/^(Click or press a key|Tap) to start/.test(document.getElementById("notice-text").textContent)',
                               { timeout: 120000, polling: 100 });
    return { page: page, errors: errors };
}

async function waitForRun(page) {
    await page.waitForFunction('window.glim.clock === "audio" && window.glimDemoTimeMs() > 300',
                               { timeout: 60000, polling: 50 });
}

// The run moved by the address, as a viewer may type it; a moment in the second it is at already is no
// move, so it goes by another second first.
async function moveWhilePaused(page, seconds) {
    await page.evaluate(function (seconds) { location.hash = '#t=' + seconds; }, seconds + 7);
    await page.waitForFunction(function (ms) { return window.glimDemoTimeMs() === ms; },
                               { timeout: stepWaitMs, polling: 20 }, frameDemoTimeOf(seconds + 7));
    await page.evaluate(function (seconds) { location.hash = '#t=' + seconds; }, seconds);
    try {
        await page.waitForFunction(function (ms) { return window.glimDemoTimeMs() === ms; },
                                   { timeout: stepWaitMs, polling: 20 }, frameDemoTimeOf(seconds));
    } catch (error) {
        throw new Error('no move to ' + seconds + ' s: ' + JSON.stringify(await state(page)) + ' at ' +
                        await page.evaluate('location.hash'));
    }
}

function frameDemoTimeOf(seconds) {
    return frameDemoTime(Math.max(0, Math.ceil(seconds * fps - 1e-9)));
}

function captureFrame(frame) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-step-'));
    const seconds = frame / fps;
    execFileSync(path.join(lib.hostBuild, 'glim-capture'),
                 ['--data', path.join(lib.hostBuild, 'data'), '--fps', String(fps), '--from', String(seconds),
                  '--to', String(seconds + 0.5 / fps), dir], { stdio: 'pipe' });
    const picture = lib.readPng(fs.readFileSync(path.join(dir, 'frame-000000.png')));
    fs.rmSync(dir, { recursive: true });
    return picture;
}

// Pause and resume by the button: the time stands and the output is silent; the music takes up in step.
async function checkPause(page, pulse, browserName) {
    await page.evaluate('location.hash = "#t=40"');
    await sleep(1500);
    const afterJump = await musicMinusPicture(page, browserName);
    const playing = lib.levelDb(await pulse.record(1));
    await clickControl(page, '#play');
    const held = await state(page);
    assert.strictEqual(held.paused, true);
    // What the output had taken before the pause is played out first.
    await sleep(400);
    const heard = pulse.record(4);
    await heard.started;
    await sleep(4600);
    const later = await state(page);
    const silence = lib.levelDb(await heard);
    await clickControl(page, '#play');
    await sleep(1500);
    const afterResume = await musicMinusPicture(page, browserName);
    console.log('  pause: demo time ' + held.ms + ' then ' + later.ms + ' ms over 5 s; output ' +
                playing.toFixed(1) + ' dB playing, ' + silence + ' dB paused; music minus picture ' +
                afterJump.toFixed(1) + ' ms after a jump, ' + afterResume.toFixed(1) + ' ms after resume');
    assert.strictEqual(later.ms, held.ms, 'the time stands while paused');
    assert.ok(playing > -40, 'the music is heard while playing: ' + playing);
    assert.ok(silence < -90, 'the output is silent while paused: ' + silence);
    assert.ok(Math.abs(afterResume - afterJump) <= 5, 'the music takes up in step');
}

// The samples heard less the silences of an output that ran dry on a busy machine (10 ms or more of exact
// zeros, which loud music never holds): the stream takes up where it stopped, so what is left is the
// same music in both windows.
function withoutGaps(samples) {
    const gapSamples = 480;
    const kept = [];
    let zeros = 0;
    for (let i = 0; i <= samples.length; i++) {
        if (i < samples.length && samples[i] === 0) {
            zeros++;
            continue;
        }
        if (zeros > 0 && zeros < gapSamples) {
            for (let j = i - zeros; j < i; j++) {
                kept.push(0);
            }
        }
        zeros = 0;
        if (i < samples.length) {
            kept.push(samples[i]);
        }
    }
    return Float32Array.from(kept);
}

// Mute and the volume in the output: the same stretch of music heard at full and at half volume, each
// recorded from the silence of a pause and measured from the music's first sample on, so that both
// windows hold the same samples.
async function checkVolume(page, pulse) {
    const recordFrom = async function (seconds) {
        await page.keyboard.press('k');
        await moveWhilePaused(page, seconds);
        await sleep(400);
        const heard = pulse.record(3.5);
        await heard.started;
        await sleep(300);
        await page.keyboard.press('k');
        const samples = await heard;
        const onset = samples.findIndex(function (sample) { return Math.abs(sample) > 1e-3; });
        assert.ok(onset > 0, 'the music is heard from its start');
        const music = withoutGaps(samples.subarray(onset));
        assert.ok(music.length >= 2 * 48000, 'two seconds of the music are heard');
        return lib.levelDb(music.subarray(0, 2 * 48000));
    };
    const full = await recordFrom(45);
    await page.focus('#volume');
    await page.evaluate(function () {
        const slider = document.getElementById('volume');
        slider.value = '0.5';
        slider.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.evaluate('document.activeElement.blur()');
    const half = await recordFrom(45);
    await clickControl(page, '#mute');
    await sleep(400);
    const muted = lib.levelDb(await pulse.record(1));
    const mutedState = await state(page);
    await clickControl(page, '#mute');
    console.log('  volume: ' + full.toFixed(2) + ' dB at full, ' + half.toFixed(2) + ' dB at half, ' + muted +
                ' dB muted');
    assert.ok(Math.abs(half - full + 6) <= 0.5, 'half the volume is -6 dB: ' + (half - full).toFixed(2));
    assert.ok(muted < -90, 'mute silences the output');
    assert.strictEqual(mutedState.muted, true);
    assert.strictEqual((await state(page)).volume, 0.5);
}

// The keys of a paused run, the controls' focus, the chapter list, the link, the switch, full screen.
async function checkKeysAndButtons(page, browserName) {
    await page.keyboard.press('k');
    assert.strictEqual((await state(page)).paused, true, 'k pauses');
    const endSeconds = await page.evaluate('Math.ceil(181000 / 0.985) / 1000');
    for (const step of moveKeys) {
        if (step.key === 'l') {
            await moveWhilePaused(page, 60);
        }
        const to = step.to === 'half' ? endSeconds / 2 : step.to === 'end' ? endSeconds : step.to;
        await page.keyboard.press(step.key);
        const s = await state(page);
        assert.strictEqual(s.ms, frameDemoTimeOf(to), step.key + ' moves the run to ' + to + ' s');
        assert.strictEqual(s.paused, true, step.key + ' leaves the run paused');
    }
    const volumes = [];
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'm', 'm']) {
        await page.keyboard.press(key);
        const s = await state(page);
        volumes.push(s.muted ? 'muted' : s.volume);
    }
    assert.deepStrictEqual(volumes, [0.4, 0.3, 0.4, 'muted', 0.4]);
    // The slider keeps its arrows while it has the focus; the run stays where it is.
    await moveWhilePaused(page, 60);
    await page.focus('#volume');
    await page.keyboard.press('ArrowRight');
    assert.strictEqual((await state(page)).ms, frameDemoTimeOf(60), 'the slider keeps its arrows');
    assert.ok((await state(page)).volume > 0.4);
    // Tab reaches every control in order and Shift+Tab goes back, each with a visible focus ring.
    const controls = ['track', 'play', 'mute', 'volume', 'labels', 'copy-link', 'bar-flashing', 'fullscreen'];
    const focused = function () {
        return page.evaluate(function () {
            const element = document.activeElement;
            const style = getComputedStyle(element);
            return element.id + (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 ? '' : '!');
        });
    };
    await page.focus('#play');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    const reached = [await focused()];
    for (let i = 1; i < controls.length; i++) {
        await page.keyboard.press('Tab');
        reached.push(await focused());
    }
    await page.keyboard.down('Shift');
    for (let i = 1; i < controls.length; i++) {
        await page.keyboard.press('Tab');
        reached.push(await focused());
    }
    await page.keyboard.up('Shift');
    assert.deepStrictEqual(reached, controls.concat(controls.slice(0, -1).reverse()),
                           'Tab and Shift+Tab reach the controls, each with a focus ring');
    await page.evaluate('document.activeElement.blur()');
    // The chapter list, by click.
    await clickControl(page, '#labels');
    const chapter = await page.$$eval('#chapter-list button', function (buttons) {
        return buttons.map(function (b) { return b.textContent; });
    });
    assert.strictEqual(chapter.length, 11);
    await clickControl(page, '#chapter-list button:nth-child(8)');
    assert.strictEqual((await state(page)).ms, frameDemoTimeOf(Math.round(118000 / wallToDemo) / 1000),
                       'the mesh scene chapter');
    assert.strictEqual(await page.$eval('#chapter-list', function (list) { return list.hidden; }), true);
    // The link to this moment, said over the picture.
    await moveWhilePaused(page, 96);
    await clickControl(page, '#copy-link');
    await page.waitForFunction('/link to this moment: .*#t=96$/.test(document.getElementById("message").textContent)',
                               { timeout: stepWaitMs, polling: 50 });
    // The flashing switch, in the session and remembered.
    const before = (await state(page)).reduceFlashing;
    await clickControl(page, '#bar-flashing');
    const after = await state(page);
    assert.strictEqual(after.reduceFlashing, !before);
    assert.strictEqual(await page.evaluate('localStorage.getItem("glim.reduceFlashing")'), after.reduceFlashing ? 'on' : 'off');
    await clickControl(page, '#bar-flashing');
    // Full screen by the button and by f.
    const requests = await page.evaluate('window.fullscreenRequests');
    await clickControl(page, '#fullscreen');
    await page.waitForFunction('window.fullscreenRequests > ' + requests, { timeout: stepWaitMs });
    await page.evaluate('document.fullscreenElement ? document.exitFullscreen() : null');
    await sleep(300);
    await page.keyboard.press('f');
    await page.waitForFunction('window.fullscreenRequests > ' + (requests + 1), { timeout: stepWaitMs });
    await page.evaluate('document.fullscreenElement ? document.exitFullscreen() : null');
    await sleep(300);
    // While paused the controls stay; after resume they go after a while without input, once the keyboard's
    // focus is not in them (a focus the keys have shown keeps them).
    await sleep(3500);
    assert.strictEqual((await state(page)).barShown, true, 'shown while paused');
    await page.evaluate('document.activeElement.blur()');
    await page.keyboard.press(browserName === 'chromium' ? 'MediaPlayPause' : 'k');
    assert.strictEqual((await state(page)).paused, false, 'the play/pause key goes on');
    await page.waitForFunction('document.getElementById("bar").hidden', { timeout: stepWaitMs, polling: 100 });
}

// The Media Session read back, and its handlers moving the run as the buttons do.
async function checkMediaSession(page) {
    const call = function (action, details) {
        return page.evaluate(function (action, details) {
            window.mediaHandlers[action](Object.assign({ action: action }, details));
        }, action, details || {});
    };
    const read = function () {
        return page.evaluate(function () {
            const media = navigator.mediaSession;
            return { title: media.metadata.title, artist: media.metadata.artist,
                     artwork: media.metadata.artwork.map(function (a) { return a.sizes; }),
                     state: media.playbackState, position: window.mediaPosition,
                     handlers: Object.keys(window.mediaHandlers).sort() };
        });
    };
    let media = await read();
    assert.strictEqual(media.title, 'Glim sor buvet');
    assert.strictEqual(media.artist, 'Tobin & Selk');
    assert.deepStrictEqual(media.artwork, ['32x32', '256x256']);
    assert.deepStrictEqual(media.handlers, ['pause', 'play', 'seekbackward', 'seekforward', 'seekto', 'stop']);
    assert.strictEqual(media.state, 'playing');
    await call('pause');
    await call('seekto', { seekTime: 100 });
    media = await read();
    assert.strictEqual(media.state, 'paused');
    assert.strictEqual((await state(page)).ms, frameDemoTimeOf(100));
    assert.strictEqual(media.position.playbackRate, 1);
    assert.ok(Math.abs(media.position.duration - 181000 / 0.985 / 1000) < 0.01, 'the scheduled part');
    assert.ok(Math.abs(media.position.position - 100) < 0.02, 'the position: ' + media.position.position);
    await call('seekforward');
    assert.strictEqual((await state(page)).ms, frameDemoTimeOf(110));
    await call('seekbackward', { seekOffset: 5 });
    assert.strictEqual((await state(page)).ms, frameDemoTimeOf(105));
    await call('play');
    assert.strictEqual((await read()).state, 'playing');
    await call('stop');
    assert.strictEqual((await state(page)).ended, true);
    assert.strictEqual((await read()).state, 'none');
}

// Frame steps of a paused run against the capture tool's frames at 60 fps, the controls out of the shot.
async function checkFrameSteps(page) {
    await page.keyboard.press('k');
    await page.addStyleTag({ content: '#bar, #message { visibility: hidden; }' });
    for (const step of frameSteps) {
        await moveWhilePaused(page, step.from);
        for (const key of step.keys) {
            await page.keyboard.press(key);
        }
        assert.strictEqual((await state(page)).ms, frameDemoTime(step.frame));
        const difference = lib.compareFrames(await lib.canvasShot(page), captureFrame(step.frame));
        console.log('  frame ' + step.frame + ' after ' + step.keys.join(' ') + ' from ' + step.from + ' s: mean ' +
                    difference.mean.toFixed(3) + ', within 8: ' + (100 * difference.within8).toFixed(2) + '%');
        assert.ok(lib.withinBounds(difference), 'the 60 fps frame ' + step.frame);
    }
}

async function desktop(browser, url, pulse, browserName) {
    const { page, errors } = await openPlayer(browser, url);
    assert.deepStrictEqual(await layoutProblems(page), [], 'the start screen');
    await page.click('#notice .title');
    await waitForRun(page);
    assert.strictEqual((await state(page)).barShown, true, 'the controls show when a run starts');
    assert.deepStrictEqual(await layoutProblems(page), [], 'the controls');
    await page.screenshot({ path: path.join(shotDir, browserName + '-desktop.png') });
    await clickControl(page, '#labels');
    assert.deepStrictEqual(await layoutProblems(page), [], 'the chapter list');
    await page.screenshot({ path: path.join(shotDir, browserName + '-desktop-chapters.png') });
    await clickControl(page, '#labels');
    await checkPause(page, pulse, browserName);
    await checkVolume(page, pulse);
    await checkKeysAndButtons(page, browserName);
    await checkFrameSteps(page);
    await page.keyboard.press('k');
    // A tab put behind another pauses the run; brought back, it stays paused.
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction('document.visibilityState === "hidden" && window.glim.paused',
                               { timeout: stepWaitMs, polling: 100 });
    await other.close();
    await page.bringToFront();
    await page.waitForFunction('document.visibilityState === "visible"', { timeout: stepWaitMs, polling: 100 });
    assert.strictEqual((await state(page)).paused, true, 'back in front, the run stays paused');
    await page.keyboard.press('k');
    await checkMediaSession(page);
    assert.deepStrictEqual(errors, []);
    await page.close();
}

// Two taps 80 ms apart by the touch events' own clock: on a loaded machine the automation between two taps
// can take longer than the page's double-tap window, which would time the machine, not the page.
async function doubleTap(page, x, y) {
    const cdp = await page.createCDPSession();
    const start = Date.now() / 1000;
    const events = [['touchStart', 0], ['touchEnd', 0.03], ['touchStart', 0.08], ['touchEnd', 0.11]];
    for (const [type, after] of events) {
        await cdp.send('Input.dispatchTouchEvent', {
            type: type, touchPoints: type === 'touchStart' ? [{ x: x, y: y }] : [], timestamp: start + after,
        });
    }
    await cdp.detach();
}

// Waits for what a step leads to at the page's own pace, the step named if it never comes.
async function waitFor(page, expression, what) {
    try {
        await page.waitForFunction(expression, { timeout: stepWaitMs, polling: 50 });
    } catch (error) {
        throw new Error(what + ': ' + error.message);
    }
}

// Taps in a phone or tablet profile: touch only, a phone's user agent.
async function touch(browser, url, profile) {
    const context = await browser.createBrowserContext();
    const { page, errors } = await openPlayer(context, url, {
        userAgent: phoneAgent, viewport: { width: profile.width, height: profile.height,
                                           deviceScaleFactor: profile.ratio, isMobile: true, hasTouch: true,
                                           isLandscape: !!profile.landscape } });
    const tapOn = async function (selector) {
        const box = await (await page.$(selector)).boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    // The controls hide 2.5 s after the last input, which a loaded machine's screenshots can outlast: a tap
    // on the picture shows them again before a control is tapped or measured.
    const showBar = async function () {
        if ((await state(page)).barShown === false) {
            await page.touchscreen.tap(profile.width / 2, profile.height / 3);
            await page.waitForFunction('!document.getElementById("bar").hidden', { timeout: stepWaitMs });
        }
    };
    // Each press as the page takes it: whether the controls showed as it began (a press on hidden controls
    // only shows them), as it ended, before the page's answer (they may have gone by themselves meanwhile),
    // and once the page had answered.
    const recordTaps = function () {
        const bar = document.getElementById('bar');
        window.glimTaps = [];
        window.addEventListener('pointerdown', function () {
            window.glimTaps.push({ before: !bar.hidden });
        }, true);
        window.addEventListener('pointerup', function () {
            window.glimTaps[window.glimTaps.length - 1].atEnd = !bar.hidden;
        }, true);
        window.addEventListener('pointerup', function () {
            window.glimTaps[window.glimTaps.length - 1].after = !bar.hidden;
        });
    };
    const tapsAnswered = async function (count) {
        await waitFor(page, 'window.glimTaps.length >= ' + count + ' && "after" in window.glimTaps[' +
                      (count - 1) + ']', 'the page answers the taps');
        return page.evaluate('window.glimTaps[' + (count - 1) + ']');
    };
    // What the race with the controls' own hiding cost, reported for each profile: the measures had again
    // and the taps made again.
    const again = { looks: 0, taps: 0 };
    // The box of a control with the controls shown, had again if they went between the look and the measure.
    const shownBox = async function (selector) {
        for (let attempt = 1; attempt <= 5; attempt++) {
            await showBar();
            const box = await (await page.$(selector)).boundingBox();
            if (box) {
                return box;
            }
            again.looks++;
        }
        assert.fail('the controls stay shown long enough to find ' + selector);
    };
    // A control tapped while the controls show. They go by themselves 2.5 s after the last input, which a
    // loaded machine's automation between the look and the tap can outlast: a tap that found them gone at
    // its start or its end only showed them, and is made again.
    const tapShown = async function (selector) {
        for (let attempt = 1; ; attempt++) {
            assert.ok(attempt <= 5, 'the controls stay shown long enough for a tap on ' + selector);
            const box = await shownBox(selector);
            const count = await page.evaluate('window.glimTaps.length') + 1;
            await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
            const tap = await tapsAnswered(count);
            if (tap.before && tap.atEnd) {
                return;
            }
            again.taps++;
        }
    };
    assert.match(await page.$eval('#notice-text', function (p) { return p.textContent; }), /^Tap to start/);
    assert.match(await page.$eval('#hints', function (h) { return h.innerText; }), /^a tap: the controls/);
    assert.deepStrictEqual(await layoutProblems(page), [], profile.name + ': the start screen');
    await page.screenshot({ path: path.join(shotDir, profile.name + '-start.png') });
    await tapOn('#notice .title');
    await waitForRun(page);
    await page.evaluate(recordTaps);
    assert.strictEqual((await state(page)).barShown, true, 'the controls show when a run starts');
    assert.deepStrictEqual(await layoutProblems(page), [], profile.name + ': the controls');
    await page.screenshot({ path: path.join(shotDir, profile.name + '-controls.png') });
    await tapShown('#labels');
    assert.deepStrictEqual(await layoutProblems(page), [], profile.name + ': the chapter list');
    await page.screenshot({ path: path.join(shotDir, profile.name + '-chapters.png') });
    await tapShown('#labels');
    // A tap where the track is, while the controls are hidden, shows them and never seeks.
    const track = await shownBox('#track');
    await page.waitForFunction('document.getElementById("bar").hidden', { timeout: stepWaitMs, polling: 100 });
    const before = await state(page);
    await page.touchscreen.tap(track.x + track.width / 4, track.y + track.height / 2);
    await sleep(300);
    let s = await state(page);
    assert.strictEqual(s.jumps, before.jumps, 'a tap on the hidden bar does not seek');
    assert.strictEqual(s.barShown, true, 'it shows the controls');
    // A tap on the picture hides them, another shows them (each judged by what it found, as the controls
    // may have gone by themselves before it or during it: a tap hides them only if they showed throughout);
    // the play button pauses and goes on.
    const middle = { x: profile.width / 2, y: profile.height / 3 };
    const first = await page.evaluate('window.glimTaps.length') + 1;
    await page.touchscreen.tap(middle.x, middle.y);
    await sleep(400);
    await page.touchscreen.tap(middle.x, middle.y);
    await tapsAnswered(first + 1);
    const found = await page.evaluate('window.glimTaps.slice(' + (first - 1) + ')');
    const throughout = function (tap) { return tap.before && tap.atEnd; };
    for (const tap of found) {
        assert.strictEqual(tap.after, !throughout(tap), (throughout(tap) ? 'a tap on the picture hides the controls'
                                                                         : 'a tap on the picture shows them'));
    }
    assert.ok(found.some(throughout), 'a tap found the controls shown');
    assert.ok(!found.every(throughout), 'a tap found them hidden');
    // The button's click follows the tap's end at the page's own pace.
    await tapShown('#play');
    await waitFor(page, 'window.glim.paused === true', 'a tap on Pause pauses');
    // A double tap at a side jumps 10 s (here while paused, so that the frame is exact).
    await moveWhilePaused(page, 50);
    for (const side of [{ x: 0.85, to: 60 }, { x: 0.15, to: 50 }]) {
        await doubleTap(page, side.x * profile.width, middle.y);
        assert.strictEqual((await state(page)).ms, frameDemoTimeOf(side.to), 'a double tap to ' + side.to + ' s');
    }
    await sleep(400);
    await tapShown('#play');
    await waitFor(page, 'window.glim.paused === false', 'a tap on Play goes on');
    // A drag on the track scrubs, each frame shown as it passes; the run goes on where it ends.
    const along = function (seconds) { return track.x + track.width * seconds / 190; };
    await page.touchscreen.touchStart(along(30), track.y + track.height / 2);
    const shown = [];
    // A pixel of the track is this many demo milliseconds: the frame shown is within one of the finger.
    const trackStepMs = 985 * 190 / track.width + 20;
    const near = function (ms, seconds) { return Math.abs(ms - seconds * 985) < trackStepMs; };
    for (const seconds of [40, 60, 80]) {
        await page.touchscreen.touchMove(along(seconds), track.y + track.height / 2);
        // The frame is drawn at the page's next animation frame, which a loaded machine may hold back.
        let ms = (await state(page)).ms;
        for (let waited = 0; !near(ms, seconds) && waited < stepWaitMs; waited += 50) {
            await sleep(50);
            ms = (await state(page)).ms;
        }
        shown.push(ms);
    }
    await page.touchscreen.touchEnd();
    s = await state(page);
    console.log('  ' + profile.name + ': the drag showed ' + shown.join(', ') + ' demo ms; after it ' +
                (s.paused ? 'paused' : 'running') + ' at ' + s.ms + '; the controls gone before a measure ' +
                again.looks + ' times, before or during a tap ' + again.taps + ' times');
    shown.forEach(function (ms, i) {
        assert.ok(near(ms, [40, 60, 80][i]), 'the scrub shows the frame');
    });
    assert.strictEqual(s.paused, false);
    assert.deepStrictEqual(errors, []);
    await context.close();
}

// The switch on from the start where the system asks for reduced motion, and the viewer's choice kept.
async function flashingPreference(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.goto(url);
    const switchOn = function () {
        return page.evaluate('[window.glim.reduceFlashing, document.getElementById("notice-flashing").ariaChecked]');
    };
    assert.deepStrictEqual(await switchOn(), [true, 'true'], 'on where reduced motion is asked for');
    await page.click('#notice-flashing');
    assert.deepStrictEqual(await switchOn(), [false, 'false']);
    assert.strictEqual(await page.evaluate('document.getElementById("notice").hidden'), false, 'nothing starts');
    await page.reload();
    assert.deepStrictEqual(await switchOn(), [false, 'false'], 'the choice is remembered');
    await context.close();
}

(async function () {
    const pulse = await lib.startPulse();
    assert.ok(pulse, 'the checks hear the output through a private PulseAudio (pulseaudio)');
    const failed = [];
    try {
        for (const name of lib.browserNames()) {
            console.log('== ' + name);
            try {
                await lib.checkInBrowser(siteDir, { browser: name, heard: true }, async function (url, browser) {
                    await desktop(browser, url, pulse, name);
                    if (name === 'chromium') {
                        for (const profile of profiles) {
                            console.log('-- ' + profile.name);
                            await touch(browser, url, profile);
                        }
                        await flashingPreference(browser, url);
                    }
                });
            } catch (error) {
                console.error(error);
                failed.push(name);
            }
        }
    } finally {
        pulse.stop();
    }
    console.log('screenshots in ' + shotDir);
    if (failed.length) {
        console.error('failed in ' + failed.join(' and '));
        process.exit(1);
    }
    console.log('ok');
})();
