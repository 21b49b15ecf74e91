// The README's picture of the page: headless Chromium at 960 x 540 through the test interface, so that the
// canvas fills a window of another shape and the picture stretches as it does in full screen.
// Usage: node tests/web/screenshot.js SECONDS OUT.png
'use strict';

const fs = require('fs');
const path = require('path');
const lib = require('./lib');

(async function () {
    const seconds = Number(process.argv[2]);
    const site = await lib.serve(path.join(lib.webBuild, 'site'));
    const browser = await lib.launch();
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 960, height: 540, deviceScaleFactor: 1 });
        await page.goto(site.url + 'index.html?fps=10&at=' + seconds);
        await page.waitForFunction('window.glimFrameDone === true', { timeout: 0 });
        fs.writeFileSync(process.argv[3], await page.screenshot({ type: 'png' }));
    } finally {
        await browser.close();
        site.close();
    }
})().catch(function (error) {
    console.error(error);
    process.exit(1);
});
