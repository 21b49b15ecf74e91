// A stress mode, not one of ./test's checks: starts with sound, one after another, each on a fresh page
// (load, click, the music heard moving the picture, Escape), in Chromium and in Firefox (GLIM_WEB_BROWSERS
// picks one). `node tests/web/starts.js 50` makes fifty; run it under `taskset -c 0,1` for a small
// machine. A start that stops answering ends the run at once, with each browser process's threads (name,
// kernel wait, and gdb's backtrace where gdb is installed) written to GLIM_WEB_HANG_DIR (a fresh folder
// under the system's temporary folder unless given): nothing is run again.
'use strict';

const path = require('path');
const lib = require('./lib');

const starts = Number(process.argv[2] || 50);
const heardSeconds = 1; // a start counts once the output's time has moved this far and the picture with it

// One start with sound on a fresh page; resolves to what the start took, in milliseconds.
async function startWithSound(browser, url) {
    const page = await browser.newPage();
    try {
        await page.bringToFront(); // a tab in the background gets no animation frames in Firefox
        await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
        const errors = [];
        page.on('pageerror', function (error) { errors.push(String(error)); });
        await page.goto(url);
        await lib.waitWhileMoving(page, '/^Click or press a key/.test(' +
                                  'document.getElementById("notice-text").textContent)',
                                  'window.glim.loaded');
        const clicked = Date.now();
        await page.click('#notice');
        const outputTime = '(window.glim.audio && window.glim.audio.context ? ' +
            'window.glim.audio.context.currentTime : -1)';
        await lib.waitWhileMoving(page, 'window.glim.clock === "audio" && ' + outputTime + ' > ' +
                                  heardSeconds + ' && window.glimDemoTimeMs() > ' + 1000 * heardSeconds,
                                  '[window.glim.clock, ' + outputTime + ', window.glimDemoTimeMs()]');
        const took = Date.now() - clicked;
        await page.keyboard.press('Escape');
        await lib.waitWhileMoving(page, 'window.glim.ended && !window.glim.running',
                                  'window.glimDemoTimeMs()');
        if (errors.length) {
            throw new Error('errors on the page: ' + errors.join('; '));
        }
        return took;
    } finally {
        await lib.ask(page, '0').then(function () { return page.close(); }, function () {});
    }
}

(async function () {
    let status = 0;
    for (const name of lib.browserNames()) {
        const firefox = name === 'firefox';
        const site = await lib.serve(path.join(lib.webBuild, 'site'));
        const display = firefox ? await lib.xDisplay() : null;
        const pulse = firefox ? await lib.startPulse() : null;
        if (firefox && !pulse) {
            throw new Error('Firefox plays sound only through a sound server: install pulseaudio');
        }
        const browser = firefox ? await lib.launchFirefox(display.display) : await lib.launch();
        console.log('== ' + name + ': ' + starts + ' starts with sound');
        const took = [];
        try {
            for (let run = 1; run <= starts; run++) {
                try {
                    took.push(await startWithSound(browser, site.url + 'index.html'));
                } catch (error) {
                    console.error('FAILED: start ' + run + ' in ' + name + ': ' + error.message);
                    lib.describeHang(browser);
                    status = 1;
                    break;
                }
            }
            if (took.length) {
                took.sort(function (a, b) { return a - b; });
                console.log('  ' + took.length + ' of ' + starts + ' started; click to ' + heardSeconds +
                            ' s heard: median ' + took[took.length >> 1] + ' ms, longest ' +
                            took[took.length - 1] + ' ms');
            }
        } finally {
            const child = browser.process();
            if (status && child) {
                child.kill('SIGKILL');
            } else {
                await browser.close();
            }
            if (pulse) {
                pulse.stop();
            }
            if (display) {
                display.close();
            }
            site.close();
        }
    }
    console.log(status ? 'failed' : 'ok');
    process.exit(status);
})();
