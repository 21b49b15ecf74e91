// The page's frames at the golden instants against the desktop's: the test interface draws every frame
// from 0 at 10 fps, as glim-capture draws its reference frames at full size from the same data, and the
// composited canvas must stay within the bounds. The fault build's three faults must break them.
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

function desktopFrames() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-web-frames-'));
    execFileSync(path.join(lib.hostBuild, 'glim-capture'),
                 ['--data', path.join(lib.hostBuild, 'data'), '--golden', dir, '--full'], { stdio: 'pipe' });
    const names = fs.readdirSync(dir).filter(function (name) { return /^golden-\d+\.png$/.test(name); });
    const frames = names.sort()
        .map(function (name) {
            return { ms: Number(name.slice(7, 13)),
                     picture: lib.readPng(fs.readFileSync(path.join(dir, name))) };
        });
    fs.rmSync(dir, { recursive: true });
    return frames;
}

// One page run through every instant in order, as a fresh load of each would draw it.
async function pageDifferences(browser, url, allFrames, fault) {
    const frames = fault ? allFrames.filter(function (f) { return f.ms <= Math.max(...faultFrames[fault]); })
                         : allFrames;
    const query = (fault ? 'fault=' + fault + '&' : '') + 'fps=' + fps + '&at=';
    const first = frameAt(frames[0].ms) / fps;
    const { page, messages } = await lib.openPage(browser, url + 'index.html?' + query + first);
    await page.waitForFunction('window.glimFrameDone === true', { timeout: 0, polling: 100 });
    const differences = [];
    for (const frame of frames) {
        await page.evaluate(function (at) { return window.glimDrawUntil(at); }, frameAt(frame.ms) / fps);
        const shot = await lib.canvasShot(page);
        differences.push(Object.assign({ ms: frame.ms }, lib.compareFrames(shot, frame.picture)));
        // GLIM_WEB_SHOTS=DIR keeps the page's pictures there, for looking at a difference.
        if (process.env.GLIM_WEB_SHOTS) {
            const name = (fault || 'web') + '-' + frame.ms + '.png';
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
        console.log('  ' + String(d.ms).padStart(6) + ' ms  mean ' + d.mean.toFixed(3) + '  within 8: ' +
                    (100 * d.within8).toFixed(2) + '%' + (lib.withinBounds(d) ? '' : '  OUT OF BOUNDS'));
    }
}

// The instants at which each fault is on screen and must be caught.
const faultFrames = {
    fog: [54000, 65000, 74500, 139000, 150000],
    glow: [10000, 22500, 54000, 65000, 74500, 85000, 100000, 125000, 150000, 185000],
    texture: [10000, 22500, 100000],
};

lib.runCheck(lib.webBuild, {}, async function (url, browser) {
    const frames = desktopFrames();
    assert.strictEqual(frames.length, 13, 'thirteen golden instants');
    const failures = [];
    const honest = await pageDifferences(browser, url + 'site/', frames, null);
    report('the page against the desktop', honest.differences);
    for (const d of honest.differences) {
        if (!lib.withinBounds(d)) {
            failures.push('the frame at ' + d.ms + ' ms is out of bounds');
        }
    }
    for (const error of honest.errors) {
        failures.push('console error: ' + error.text);
    }
    for (const fault of Object.keys(faultFrames)) {
        const run = await pageDifferences(browser, url + 'fault-site/', frames, fault);
        report('with the fault "' + fault + '"', run.differences);
        for (const ms of faultFrames[fault]) {
            const d = run.differences.find(function (x) { return x.ms === ms; });
            if (lib.withinBounds(d)) {
                failures.push('the fault "' + fault + '" passes at ' + ms + ' ms');
            }
        }
    }
    assert.deepStrictEqual(failures, []);
    console.log('ok');
});
