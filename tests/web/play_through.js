// The whole demo through the test interface at a low rate, past the last window into the end titles, in
// Chromium and in Firefox: no console error, and no GL or WebGL error after any frame (the shell reports
// those on the console). And the site is small enough to transfer.
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const lib = require('./lib');

const siteLimitBytes = 8000000;

const seconds = 190; // the last window closes at 181 s of demo time, 184 s of wall time
const fps = 2;

lib.runCheckInBrowsers(path.join(lib.webBuild, 'site'), async function (url, browser) {
    const errors = [];
    const { page, messages } = await lib.openPage(browser, url + 'index.html?at=' + seconds + '&fps=' + fps);
    await lib.waitForFrameDone(page);
    const last = await page.evaluate('window.glim.lastFrameMs');
    const expected = Math.trunc(seconds * fps * 1000 / fps * 0.985);
    if (last !== expected) {
        errors.push('the last frame was drawn at ' + last + ' ms, not ' + expected);
    }
    for (const message of messages.filter(function (m) { return m.type === 'error'; })) {
        errors.push('console error: ' + message.text);
    }
    console.log(messages.length + ' console messages, ' + (seconds * fps + 1) + ' frames');
    const siteDir = path.join(lib.webBuild, 'site');
    const siteBytes = fs.readdirSync(siteDir).reduce(function (sum, name) {
        return sum + fs.statSync(path.join(siteDir, name)).size;
    }, 0);
    console.log('the site: ' + siteBytes + ' bytes');
    if (siteBytes > siteLimitBytes) {
        errors.push('the site holds ' + siteBytes + ' bytes, more than ' + siteLimitBytes);
    }
    assert.deepStrictEqual(errors, []);
    console.log('ok');
});
