// The page's "Reduce flashing" mode, in Chromium and in Firefox: the frames of
// ?at=S&fps=60&jump&reduce-flashing drawn through both stretches where the demo flashes (the page jumps to
// the first and between them), every frame of the stretches read back and analysed by glim-flash (no second
// over the threshold); at four instants inside the stretches the canvas against glim-capture
// --reduce-flashing (the strict bound); and at four instants away from them the mode's frames against the
// page's normal ones (mean at most 0.1).
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile, spawn } = require('child_process');
const lib = require('./lib');

const fps = 60;
const width = 640, height = 480;
// Seconds of wall time: the fog column, the cube tree's glow (from its first glows, which only the stricter
// reading counts); the capture's frames in the mode differ from its normal ones only within these.
const stretches = [[61, 65], [86, 93]];
// Where the mode holds the capture's frames back, two in each stretch.
const inside = [[62.85, 63.2], [90.9, 91.65]];
// The page draws in the mode through each leg without a break: it jumps to the first leg's start and then
// to the second's, and each jump starts the limiter afresh. Each leg begins early enough to give the
// limiter its history before the instants inside (as the capture's --from does) and a second before its
// stretch, and ends a second after it: so the frames before and between the legs, the cube grid's among
// them, need not be drawn.
const legs = [[58, 66], [85, 94]];
// Before, between and after the stretches: each leg's start and end.
const away = legs.flat();

function frameOf(seconds) {
    return Math.floor(seconds * fps + 1e-9);
}

// glim-capture --reduce-flashing at the page's size from the first instant inside to the last, in one run;
// the frames at the instants inside, in order.
function capturedInside() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-web-flash-'));
    const instants = inside.flat();
    const first = instants[0], last = instants[instants.length - 1];
    return new Promise(function (resolve, reject) {
        execFile(path.join(lib.hostBuild, 'glim-capture'),
                 ['--data', path.join(lib.hostBuild, 'data'), '--reduce-flashing', '--fps', String(fps),
                  '--from', String(first), '--to', String(last + 0.5 / fps), dir],
                 function (error) {
                     if (error) {
                         reject(error);
                         return;
                     }
                     resolve(instants.map(function (seconds) {
                         const name = 'frame-' + String(frameOf(seconds) - frameOf(first)).padStart(6, '0');
                         return lib.readPng(fs.readFileSync(path.join(dir, name + '.png')));
                     }));
                 });
    }).finally(function () { fs.rmSync(dir, { recursive: true, force: true }); });
}

// In the page: frames first to last drawn as the test interface draws them, the last one read back
// (RGB, top row first, base64) when asked.
function drawFrames(first, last, fps, read) {
    const module = window.glim.module, gl = module.glimContext;
    for (let n = first; n <= last; n++) {
        module._glimDrawFrames(n, n, fps);
    }
    if (!read) {
        return null;
    }
    const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
    const rgba = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(w * h * 3);
    for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
            const from = ((h - 1 - y) * w + x) * 4, to = (y * w + x) * 3;
            rgb[to] = rgba[from];
            rgb[to + 1] = rgba[from + 1];
            rgb[to + 2] = rgba[from + 2];
        }
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 32768) {
        text += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));
    }
    return btoa(text);
}

// glim-flash over the frames written to it; resolves with its JSON report.
function startAnalyser(fromSeconds) {
    const analyser = spawn(path.join(lib.hostBuild, 'glim-flash'),
                           ['--pipe', width + 'x' + height, '--fps', String(fps), '--from', String(fromSeconds),
                            '--json'], { stdio: ['pipe', 'pipe', 'inherit'] });
    let output = '';
    analyser.stdout.on('data', function (data) { output += data; });
    const done = new Promise(function (resolve) {
        analyser.on('close', function () { resolve(JSON.parse(output)); });
    });
    return {
        write: function (rgb) {
            return new Promise(function (resolve) {
                if (analyser.stdin.write(rgb)) {
                    resolve();
                } else {
                    analyser.stdin.once('drain', resolve);
                }
            });
        },
        finish: function () {
            analyser.stdin.end();
            return done;
        },
    };
}

async function checkMode(url, browser, captured) {
    const failures = [];
    const { page, messages } = await lib.openPage(browser, url + 'index.html?fps=' + fps + '&at=' + away[0] +
                                                          '&jump&reduce-flashing');
    await page.waitForFunction('window.glimFrameDone === true', { timeout: 0, polling: 100 });
    let next = frameOf(away[0]) + 1;
    const drawTo = async function (seconds, read) {
        const last = frameOf(seconds);
        const rgb = await page.evaluate(drawFrames, next, last, fps, read);
        next = last + 1;
        return rgb ? Buffer.from(rgb, 'base64') : null;
    };
    const jumpTo = async function (seconds) {
        await page.evaluate(function (frame, fps) { window.glim.module._glimJump(frame, fps); },
                            frameOf(seconds), fps);
        next = frameOf(seconds);
    };
    // The instants away in order with the stretches, each leg drawn through without a break.
    const plan = away.map(function (at) { return { at: at }; })
        .concat(stretches.map(function (s) { return { at: s[0], end: s[1] }; }))
        .sort(function (a, b) { return a.at - b.at; });
    const instants = inside.flat(), limitedAway = [], insideShots = [];
    for (const step of plan) {
        if (!step.end) {
            const leg = legs.findIndex(function (l) { return l[0] === step.at; });
            if (leg > 0) {
                await jumpTo(step.at);
            }
            if (leg !== 0) {
                await drawTo(step.at, false);
            }
            limitedAway.push(await lib.canvasShot(page));
            continue;
        }
        await drawTo(step.at - 1 / fps, false);
        const analyser = startAnalyser(step.at);
        for (let n = frameOf(step.at); n < frameOf(step.end); n++) {
            await analyser.write(await drawTo(n / fps, true));
            const at = instants.findIndex(function (s) { return frameOf(s) === n; });
            if (at >= 0) {
                insideShots[at] = await lib.canvasShot(page);
            }
        }
        const report = await analyser.finish();
        console.log('  ' + step.at + ' to ' + step.end + ' s in the mode: ' + report.frames + ' frames, ' +
                    report.seconds.length + ' seconds over the threshold');
        if (report.seconds.length) {
            failures.push('seconds over the threshold in the mode: ' + JSON.stringify(report.seconds));
        }
    }
    for (let i = 0; i < instants.length; i++) {
        const d = lib.compareFrames(insideShots[i], captured[i]);
        console.log('  ' + String(instants[i]).padStart(5) + ' s against the capture in the mode: mean ' +
                    d.mean.toFixed(3) + ', within 8: ' + (100 * d.within8).toFixed(2) + '%');
        if (!lib.withinBounds(d)) {
            failures.push('the mode\'s frame at ' + instants[i] + ' s is out of bounds');
        }
    }
    errorsOf(messages, failures);
    await page.close();

    const normal = await lib.openPage(browser, url + 'index.html?fps=' + fps + '&at=' + away[0] + '&jump');
    await normal.page.waitForFunction('window.glimFrameDone === true', { timeout: 0, polling: 100 });
    for (let i = 0; i < away.length; i++) {
        if (i > 0) {
            await normal.page.evaluate(function (at) { return window.glimDrawUntil(at, true); }, away[i]);
        }
        const d = lib.compareFrames(limitedAway[i], await lib.canvasShot(normal.page));
        console.log('  ' + String(away[i]).padStart(5) + ' s, the mode against the normal frame: mean ' +
                    d.mean.toFixed(3));
        if (d.mean > 0.1) {
            failures.push('away from the stretches the mode changes the frame at ' + away[i] + ' s');
        }
    }
    errorsOf(normal.messages, failures);
    await normal.page.close();
    return failures;
}

function errorsOf(messages, failures) {
    for (const m of messages) {
        if (m.type === 'error') {
            failures.push('console error: ' + m.text);
        }
    }
}

const capturing = capturedInside();
lib.runCheckInBrowsers(path.join(lib.webBuild, 'site'), async function (url, browser, name) {
    const failures = await checkMode(url, browser, await capturing);
    assert.deepStrictEqual(failures, [], name);
    console.log('ok');
});
