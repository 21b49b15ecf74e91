// The README's picture of the page: headless Chromium at 960 x 540 through the test interface, so that the
// canvas fills a window of another shape and the picture stretches as it does in full screen.
// Usage: node tests/web/screenshot.js SECONDS OUT.png
'use strict';

const fs = require('fs');
const path = require('path');
const lib = require('./lib');

lib.runCheck(path.join(lib.webBuild, 'site'), {}, async function (url, browser) {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 540, deviceScaleFactor: 1 });
    await page.goto(url + 'index.html?fps=10&at=' + Number(process.argv[2]));
    await lib.waitForFrameDone(page);
    fs.writeFileSync(process.argv[3], await page.screenshot({ type: 'png', captureBeyondViewport: false }));
});
