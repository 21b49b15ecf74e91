// The page's frames at the golden instants and at three instants of the mesh scene against the desktop's,
// in Chromium, Firefox and WebKit: the test interface draws every frame from 0 at 10 fps, as glim-capture draws
// its frames at full size from the same data, and the composited canvas must stay within the bounds. The
// fault build's three faults must break them at the instants they show, each reached by a jump, where the
// honest page's frames after the same jumps stay within the bounds.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const lib = require('./lib');

const fps = 10; // the golden frames' rate

// The frame of a capture at fps that first reaches ms of demo time, by the capture tool's arithmetic.
function frameAt(ms) {
    const demoTime = function (n) { return Math.trunc(n * 1000 / fps * 0.985); };
    let n = Math.floor(ms / 0.985 / 1000 * fps);
    while (demoTime(n) < ms) {
        n++;
    }
    return n;
}

// Seconds of wall time where the knot tube fills the view: its swirled quads show how they are split.
const wallSeconds = [115, 125, 135];

function capture(args) {
    execFileSync(path.join(lib.hostBuild, 'glim-capture'),
                 ['--data', path.join(lib.hostBuild, 'data')].concat(args), { stdio: 'pipe' });
}

// The desktop's frames, each with its frame number at fps, in drawing order.
function desktopFrames() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-web-frames-'));
    capture(['--golden', dir, '--full']);
    const names = fs.readdirSync(dir).filter(function (name) { return /^golden-\d+\.png$/.test(name); });
    const frames = names.map(function (name) {
        const ms = Number(name.slice(7, 13));
        return { ms: ms, n: frameAt(ms), label: ms + ' ms',
                 picture: lib.readPng(fs.readFileSync(path.join(dir, name))) };
    });
    assert.strictEqual(frames.length, 13, 'thirteen golden instants');
    for (const seconds of wallSeconds) {
        const out = path.join(dir, 'wall-' + seconds);
        capture(['--fps', String(fps), '--from', String(seconds), '--to', String(seconds + 0.5 / fps), out + '/']);
        const n = Math.round(seconds * fps);
        frames.push({ ms: Math.trunc(n * 1000 / fps * 0.985), n: n, label: seconds + ' s wall',
                      picture: lib.readPng(fs.readFileSync(path.join(out, 'frame-000000.png'))) });
    }
    fs.rmSync(dir, { recursive: true });
    return frames.sort(function (a, b) { return a.n - b.n; });
}

// One page run through the frames' instants in order, drawn through as a fresh load of each would draw it,
// or with jump reaching each by a jump.
async function pageDifferences(browser, url, frames, fault, jump, browserName) {
    const query = (fault ? 'fault=' + fault + '&' : '') + 'fps=' + fps + (jump ? '&jump' : '') + '&at=';
    const first = frames[0].n / fps;
    const { page, messages } = await lib.openPage(browser, url + 'index.html?' + query + first);
    await lib.waitForFrameDone(page);
    const differences = [];
    for (const frame of frames) {
        await page.evaluate(function (at, jump) { return window.glimDrawUntil(at, jump); }, frame.n / fps,
                            jump);
        const shot = await lib.canvasShot(page);
        differences.push(Object.assign({ ms: frame.ms, label: frame.label },
                                       lib.compareFrames(shot, frame.picture)));
        // GLIM_WEB_SHOTS=DIR keeps the page's pictures there, for looking at a difference.
        if (process.env.GLIM_WEB_SHOTS) {
            const name = browserName + '-' + (fault || 'web') + (jump ? '-jump-' : '-') + frame.ms + '.png';
            fs.writeFileSync(path.join(process.env.GLIM_WEB_SHOTS, name), shot.png);
        }
    }
    await page.close();
    const errors = messages.filter(function (m) { return m.type === 'error'; });
    return { differences: differences, errors: errors };
}

function report(title, differences) {
    console.log(title);
    for (const d of differences) {
        console.log('  ' + d.label.padStart(11) + '  mean ' + d.mean.toFixed(3) + '  within 8: ' +
                    (100 * d.within8).toFixed(2) + '%' + (lib.withinBounds(d) ? '' : '  OUT OF BOUNDS'));
    }
}

// The instants at which each fault is on screen and must be caught.
const faultFrames = {
    fog: [54000, 65000, 74500, 139000, 150000],
    glow: [10000, 22500, 54000, 65000, 74500, 85000, 100000, 125000, 150000, 185000],
    texture: [10000, 22500, 100000],
};

const frames = desktopFrames();

// The frames at the instants of the faults.
function framesAt(instants) {
    return frames.filter(function (f) { return instants.includes(f.ms); });
}

lib.runCheckInBrowsers(lib.webBuild, async function (url, browser, browserName) {
    const failures = [];
    const honest = await pageDifferences(browser, url + 'site/', frames, null, false, browserName);
    report('the page against the desktop', honest.differences);
    // The faults are looked for after jumps: a jump alone must leave those frames within the bounds.
    const allFaultInstants = [].concat(...Object.values(faultFrames));
    const jumped = await pageDifferences(browser, url + 'site/', framesAt(allFaultInstants), null, true,
                                         browserName);
    report('the page after a jump to each instant', jumped.differences);
    for (const d of honest.differences.concat(jumped.differences)) {
        if (!lib.withinBounds(d)) {
            failures.push('the frame at ' + d.label + ' is out of bounds');
        }
    }
    for (const error of honest.errors.concat(jumped.errors)) {
        failures.push('console error: ' + error.text);
    }
    for (const fault of Object.keys(faultFrames)) {
        const run = await pageDifferences(browser, url + 'fault-site/', framesAt(faultFrames[fault]), fault,
                                          true, browserName);
        report('with the fault "' + fault + '"', run.differences);
        for (const ms of faultFrames[fault]) {
            const d = run.differences.find(function (x) { return x.ms === ms; });
            if (lib.withinBounds(d)) {
                failures.push('the fault "' + fault + '" passes at ' + ms + ' ms');
            }
        }
    }
    assert.deepStrictEqual(failures, [], browserName);
    console.log('ok');
}, ['chromium', 'firefox', 'webkit']);
