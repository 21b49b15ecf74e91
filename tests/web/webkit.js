// WebKit for the checks that need nothing but the page itself: WebKitGTK's MiniBrowser in a window on an X
// display, driven by WebKitWebDriver over the W3C WebDriver protocol, behind the few page calls of
// puppeteer's that those checks make (a viewport, an address, a script's answer, the canvas's picture).
// WebDriver reads no console: a check's console messages stay empty here.
'use strict';

const net = require('net');
const { spawn } = require('child_process');

const driverPath = process.env.GLIM_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const browserPath = process.env.GLIM_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const elementKey = 'element-6066-11e4-a52e-4f735466cecf'; // the protocol's name for an element reference
const scriptLimitMs = 600000; // a script that draws the demo through to an instant may take minutes
const startLimitMs = 30000;

function freePort() {
    return new Promise(function (resolve, reject) {
        const server = net.createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', function () {
            const port = server.address().port;
            server.close(function () { resolve(port); });
        });
    });
}

function sleep(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
}

// One command to the driver; its value, or the protocol's error thrown with its message.
async function command(base, method, path, body) {
    const response = await fetch(base + path, { method: method, headers: { 'Content-Type': 'application/json' },
                                                body: body === undefined ? undefined : JSON.stringify(body) });
    const answer = await response.json();
    if (!response.ok || (answer.value && answer.value.error)) {
        throw new Error('WebKit: ' + method + ' ' + path + ': ' + JSON.stringify(answer.value).slice(0, 400));
    }
    return answer.value;
}

// A script run in the page: a function's source with its arguments, or an expression; a promise it gives
// is waited for.
function scriptOf(fn, args) {
    const body = typeof fn === 'function' ? '(' + fn.toString() + ').apply(null, args)' : '(' + fn + ')';
    return 'const done = arguments[arguments.length - 1], args = Array.from(arguments).slice(0, -1);\n' +
           'Promise.resolve().then(function () { return ' + body + '; }).then(\n' +
           '    function (value) { done({ value: value === undefined ? null : value }); },\n' +
           '    function (error) {\n' +
           '        done({ thrown: String(error) + (error && error.stack ? " at " + error.stack : "") });\n' +
           '    });';
}

function makePage(base, session) {
    const at = '/session/' + session;
    const page = {
        // The inner size asked for: the window is sized, then grown by what its frame takes.
        setViewport: async function (viewport) {
            let rect = { width: viewport.width, height: viewport.height };
            for (let attempt = 0; attempt < 3; attempt++) {
                await command(base, 'POST', at + '/window/rect', rect);
                const inner = await page.evaluate('[window.innerWidth, window.innerHeight]');
                if (inner[0] === viewport.width && inner[1] === viewport.height) {
                    return;
                }
                rect = { width: rect.width + viewport.width - inner[0],
                         height: rect.height + viewport.height - inner[1] };
            }
            throw new Error('WebKit: the window cannot show ' + viewport.width + 'x' + viewport.height);
        },
        // The driver may answer once the page it leaves has gone: the page asked for is waited for, loaded
        // (its fragment aside, which a playing page writes).
        goto: async function (url) {
            await command(base, 'POST', at + '/url', { url: url });
            const startedAt = Date.now();
            while (!await page.evaluate(function (url) {
                return location.href.split('#')[0] === url.split('#')[0] && document.readyState === 'complete';
            }, url)) {
                if (Date.now() - startedAt > startLimitMs) {
                    throw new Error('WebKit did not load ' + url);
                }
                await sleep(50);
            }
        },
        evaluate: async function (fn) {
            const answer = await command(base, 'POST', at + '/execute/async',
                                         { script: scriptOf(fn), args: Array.from(arguments).slice(1) });
            if (answer.thrown) {
                throw new Error('WebKit: the page\'s script failed: ' + answer.thrown);
            }
            return answer.value;
        },
        waitForFunction: async function (expression, options) {
            const pollMs = (options && options.polling) || 100;
            while (!await page.evaluate('!!(' + expression + ')')) {
                await sleep(pollMs);
            }
        },
        $: async function (selector) {
            const found = await command(base, 'POST', at + '/element', { using: 'css selector', value: selector });
            return { screenshot: async function () {
                return Buffer.from(await command(base, 'GET', at + '/element/' + found[elementKey] + '/screenshot'),
                                   'base64');
            } };
        },
        on: function () {},
        close: function () {
            return command(base, 'POST', at + '/url', { url: 'about:blank' });
        },
    };
    return page;
}

// MiniBrowser on the display, with one window: each new page takes it over from the last. As root, as
// Chromium is, it runs without its sandbox, which a machine without user namespaces could not give it.
async function launchWebKit(display) {
    const port = await freePort();
    const env = Object.assign({}, process.env, { DISPLAY: display });
    if (process.getuid && process.getuid() === 0) {
        env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = '1';
    }
    const driver = spawn(driverPath, ['--port=' + port], { stdio: 'ignore', env: env });
    const exited = new Promise(function (resolve) { driver.on('exit', resolve); driver.on('error', resolve); });
    const base = 'http://127.0.0.1:' + port;
    let session = null;
    try {
        const startedAt = Date.now();
        for (;;) {
            try {
                const answer = await command(base, 'POST', '/session', { capabilities: { alwaysMatch: {
                    'webkitgtk:browserOptions': { binary: browserPath, args: ['--automation'] } } } });
                session = answer.sessionId;
                break;
            } catch (error) {
                const gone = await Promise.race([exited.then(function () { return true; }), sleep(200)]);
                if (gone || Date.now() - startedAt > startLimitMs) {
                    throw new Error('WebKit did not start (' + driverPath + ', from webkit2gtk-driver): ' +
                                    error.message);
                }
            }
        }
        await command(base, 'POST', '/session/' + session + '/timeouts', { script: scriptLimitMs,
                                                                         pageLoad: scriptLimitMs });
    } catch (error) {
        driver.kill();
        throw error;
    }
    return {
        newPage: async function () { return makePage(base, session); },
        close: async function () {
            try {
                await command(base, 'DELETE', '/session/' + session);
            } finally {
                driver.kill();
                await exited;
            }
        },
    };
}

module.exports = { launchWebKit };
