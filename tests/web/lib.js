// What the browser tests share: a server on the loopback (static, or shaped by a check's hooks), headless
// Chromium with SwiftShader and Firefox in a window on X (headless Firefox has no WebGL here), both driven
// by puppeteer-core, a private PulseAudio for Firefox's sound whose
// output can be recorded, waits bound by progress, a hung browser's
// threads written out, a WebGL object counter, PNG pictures read back as RGB, and the frame comparison.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const webkit = require('./webkit');

const sourceDir = path.resolve(__dirname, '..', '..');
const webBuild = process.env.GLIM_WEB_BUILD || path.join(sourceDir, 'build-web');
const hostBuild = process.env.GLIM_HOST_BUILD || path.join(sourceDir, 'build');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/json', '.mp3': 'audio/mpeg', '.png': 'image/png',
                '.data': 'application/octet-stream' };

// Serves dir on 127.0.0.1 at a free port; resolves to { url, close }. A check that shapes what a viewer's
// connection brings passes hooks: rewrite(name, bytes) resolves to the bytes to send, or to null for a 404
// (bytes is null where the file does not exist), and send(response, bytes, name) sends them as it likes.
function serve(dir, hooks) {
    hooks = hooks || {};
    const server = http.createServer(async function (request, response) {
        const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).slice(1) ||
            'index.html';
        const file = path.join(dir, name);
        const exists = file.startsWith(dir + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile();
        let bytes = exists ? fs.readFileSync(file) : null;
        if (hooks.rewrite) {
            bytes = await hooks.rewrite(name, bytes);
        }
        if (!bytes) {
            response.writeHead(404, 'Not Found');
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                                  'Cache-Control': 'no-store' });
        if (hooks.send) {
            await hooks.send(response, bytes, name);
        } else {
            response.end(bytes);
        }
    });
    return new Promise(function (resolve) {
        server.listen(0, '127.0.0.1', function () {
            resolve({ url: 'http://127.0.0.1:' + server.address().port + '/',
                      close: function () { server.closeAllConnections(); server.close(); } });
        });
    });
}

// The browsers a check runs in: both, or those named in GLIM_WEB_BROWSERS (say "chromium" or "firefox").
function browserNames(engines) {
    const taken = engines || ['chromium', 'firefox'];
    const names = (process.env.GLIM_WEB_BROWSERS || taken.join(',')).split(',').filter(Boolean);
    for (const name of names) {
        if (name !== 'chromium' && name !== 'firefox' && name !== 'webkit') {
            throw new Error('GLIM_WEB_BROWSERS names an unknown browser: ' + name);
        }
    }
    return names.filter(function (name) { return taken.includes(name); });
}

// An X display for Firefox's and WebKit's windows: the one in DISPLAY, else an Xvfb of the check's own, which picks a
// free display number and reports it on a pipe. Resolves to { display, close }.
function xDisplay() {
    if (process.env.DISPLAY) {
        return Promise.resolve({ display: process.env.DISPLAY, close: function () {} });
    }
    return new Promise(function (resolve, reject) {
        let server;
        try {
            server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                           { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
        } catch (error) {
            reject(error);
            return;
        }
        let number = '';
        server.on('error', function () {
            reject(new Error('Firefox and WebKit draw WebGL only in a window: set DISPLAY, or install Xvfb (xvfb)'));
        });
        server.stdio[3].on('data', function (data) {
            number += data;
            if (number.includes('\n')) {
                resolve({ display: ':' + number.trim(), close: function () { server.kill(); } });
            }
        });
    });
}

// Firefox in a window on the given display; prefs are preferences of a check's own, and
// GLIM_WEB_FIREFOX_PREFS (JSON, say '{"media.cubeb.sandbox": false}') adds more, for trying a setting.
function launchFirefox(display, prefs) {
    const extra = Object.assign({}, prefs, JSON.parse(process.env.GLIM_WEB_FIREFOX_PREFS || '{}'));
    return puppeteer.launch({ browser: 'firefox',
                              executablePath: process.env.GLIM_FIREFOX || '/usr/bin/firefox-esr',
                              headless: false, protocolTimeout: 600000, extraPrefsFirefox: extra,
                              env: Object.assign({}, process.env, { DISPLAY: display }) });
}

function sleep(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
}

// Firefox plays sound only through a sound server: a private PulseAudio on a null sink, reached by its
// socket alone (PULSE_SERVER, which the browsers then read). Resolves to { stop, record }, or to null where
// there is no PulseAudio; record(seconds) resolves to the sink's output over that long, mono samples from
// -1 to 1 at 48 kHz. GLIM_WEB_PULSE_SERVER names a server of one's own instead (say a PipeWire's PulseAudio
// service), for trying another; it is not recorded.
const recordRate = 48000;

async function startPulse() {
    if (process.env.GLIM_WEB_PULSE_SERVER) {
        process.env.PULSE_SERVER = process.env.GLIM_WEB_PULSE_SERVER;
        return { stop: function () { delete process.env.PULSE_SERVER; }, record: null };
    }
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-pulse-'));
    fs.mkdirSync(path.join(dir, 'home'));
    fs.mkdirSync(path.join(dir, 'run'), { mode: 0o700 });
    const socket = path.join(dir, 'native');
    const env = Object.assign({}, process.env, { HOME: path.join(dir, 'home'), XDG_RUNTIME_DIR: path.join(dir, 'run') });
    const args = ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
                  '-L', 'module-null-sink sink_name=listener',
                  '-L', 'module-native-protocol-unix socket=' + socket + ' auth-anonymous=1'];
    const server = spawn('pulseaudio', args, { stdio: 'ignore', env: env });
    const failedToStart = new Promise(function (resolve) {
        server.on('error', function () { resolve(true); });
    });
    for (let i = 0; i < 100 && !fs.existsSync(socket); i++) {
        if (await Promise.race([failedToStart, sleep(100)])) {
            fs.rmSync(dir, { recursive: true, force: true });
            return null;
        }
    }
    process.env.PULSE_SERVER = 'unix:' + socket;
    // The window is timed from the first samples that arrive, not from the recorder's start, which a busy
    // machine can hold back by a good part of a second; its promise's started resolves then, for a check
    // that changes what is heard at a moment into the window.
    const record = function (seconds) {
        let markStarted;
        const started = new Promise(function (resolve) { markStarted = resolve; });
        const recording = new Promise(function (resolve, reject) {
            const recorder = spawn('parec', ['-d', 'listener.monitor', '--raw', '--format=s16le', '--channels=1',
                                             '--rate=' + recordRate, '--latency-msec=20'],
                                   { env: Object.assign({}, env, { PULSE_SERVER: 'unix:' + socket }) });
            const chunks = [];
            recorder.stdout.on('data', function (data) {
                if (!chunks.length) {
                    markStarted();
                    setTimeout(function () { recorder.kill(); }, seconds * 1000);
                }
                chunks.push(data);
            });
            recorder.on('error', reject);
            recorder.on('exit', function () {
                markStarted();
                const bytes = Buffer.concat(chunks);
                const samples = new Float32Array(bytes.length >> 1);
                for (let i = 0; i < samples.length; i++) {
                    samples[i] = bytes.readInt16LE(2 * i) / 32768;
                }
                resolve(samples);
            });
        });
        recording.started = started;
        return recording;
    };
    const stop = function () {
        server.kill();
        delete process.env.PULSE_SERVER;
        fs.rmSync(dir, { recursive: true, force: true });
    };
    return { stop: stop, record: record };
}

// As root Chromium refuses to start without --no-sandbox; anyone else keeps the sandbox. Sound starts
// without a gesture unless the test asks for the browser's default policy (options.gestureForSound);
// options.args adds switches of a check's own; a test that hears the output (options.heard) keeps the sound
// that puppeteer mutes by default.
function launch(options) {
    options = options || {};
    const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                  '--window-size=640,480', '--disable-background-timer-throttling',
                  '--disable-renderer-backgrounding'].concat(options.args || []);
    if (!options.gestureForSound) {
        args.push('--autoplay-policy=no-user-gesture-required');
    }
    if (process.getuid && process.getuid() === 0) {
        args.push('--no-sandbox');
    }
    return puppeteer.launch({ executablePath: process.env.GLIM_CHROMIUM || '/usr/bin/chromium',
                              headless: 'new', args: args, protocolTimeout: 600000,
                              ignoreDefaultArgs: options && options.heard ? ['--mute-audio'] : [] });
}

// A page of 640 x 480 CSS pixels at one device pixel per CSS pixel, with its console collected.
async function openPage(browser, url) {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const messages = [];
    page.on('console', function (message) { messages.push({ type: message.type(), text: message.text() }); });
    page.on('pageerror', function (error) { messages.push({ type: 'error', text: String(error) }); });
    await page.goto(url);
    return { page: page, messages: messages };
}

// A page that has not answered a question for this long is taken as hung: nothing waits on a browser
// that no longer answers.
const answerLimitMs = 60000;
// Firefox's output latency over the checks' PulseAudio, as it once reported it here. No check asks Firefox
// for it: its first answer, given at the wrong moment, freezes the page (the page's clock says why).
const firefoxLatencySeconds = 0.048;

// The page's answer to an expression, or an error (marked `silent`) saying that it stopped answering.
function ask(page, expression) {
    let timer;
    const silence = new Promise(function (resolve, reject) {
        timer = setTimeout(function () {
            reject(Object.assign(new Error('the page has not answered for ' + answerLimitMs / 1000 +
                                           ' s (asked ' + expression + ')'), { silent: true }));
        }, answerLimitMs);
    });
    return Promise.race([page.evaluate(expression), silence]).finally(function () { clearTimeout(timer); });
}

// Waits until the page's expression `done` is true. The wait is bound by progress, not by time: it fails
// only when the expression `progress` (say the bytes loaded, or the demo time) has kept one value for
// options.stillMs (30 s unless given), so that a loaded machine that is slow but moving is waited for; or
// when the expression options.giveUp comes true first (the work has gone on past where `done` was due).
// Resolves to the last value of `progress`.
async function waitWhileMoving(page, done, progress, options) {
    options = options || {};
    const stillMs = options.stillMs || 30000;
    const pollMs = options.pollMs || 100;
    const question = '[!!(' + done + '), JSON.stringify(' + (progress || 'null') + '), !!(' +
        (options.giveUp || 'false') + ')]';
    let last, movedAt = Date.now();
    for (;;) {
        const [finished, value, givenUp] = await ask(page, question);
        if (finished) {
            return JSON.parse(value);
        }
        if (givenUp) {
            throw new Error('waited for ' + done + ': ' + options.giveUp + ' came first, at ' + value);
        }
        if (value !== last) {
            last = value;
            movedAt = Date.now();
        } else if (Date.now() - movedAt > stillMs) {
            throw new Error('waited for ' + done + ': ' + (progress || 'nothing') + ' stayed at ' + last +
                            ' for ' + stillMs / 1000 + ' s');
        }
        await sleep(pollMs);
    }
}

// Waits for the test interface's frames (?at=SECONDS) to be drawn, for as long as loading or drawing moves.
function waitForFrameDone(page) {
    return waitWhileMoving(page, 'window.glimFrameDone === true',
                           '[window.glim.loaded, window.glim.lastFrameMs]', { pollMs: 200 });
}

// Counts, in the page it is evaluated in (evaluateOnNewDocument), the WebGL 2 contexts made and the WebGL
// objects alive by kind: window.glimContexts and window.glimObjects.
function countWebglObjects() {
    window.glimContexts = 0;
    window.glimObjects = {};
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function () {
        const known = this.glimHasContext;
        const context = getContext.apply(this, arguments);
        if (context && !known) {
            window.glimContexts++;
            this.glimHasContext = true;
        }
        return context;
    };
    const kinds = ['Buffer', 'Texture', 'Program', 'Shader', 'VertexArray', 'Framebuffer', 'Renderbuffer'];
    const proto = WebGL2RenderingContext.prototype;
    for (const kind of kinds) {
        const create = proto['create' + kind];
        const remove = proto['delete' + kind];
        window.glimObjects[kind] = 0;
        proto['create' + kind] = function () {
            window.glimObjects[kind]++;
            return create.apply(this, arguments);
        };
        proto['delete' + kind] = function (object) {
            if (object) {
                window.glimObjects[kind]--;
            }
            return remove.apply(this, arguments);
        };
    }
}

// Every process under pid, pid first (a child belongs to the thread that started it).
function processTree(pid) {
    const tree = [pid];
    for (let i = 0; i < tree.length; i++) {
        const tasks = path.join('/proc', String(tree[i]), 'task');
        for (const tid of fs.existsSync(tasks) ? fs.readdirSync(tasks) : []) {
            const children = path.join(tasks, tid, 'children');
            if (fs.existsSync(children)) {
                tree.push(...fs.readFileSync(children, 'utf8').split(' ').filter(Boolean).map(Number));
            }
        }
    }
    return tree;
}

function readProc(file) {
    try {
        return fs.readFileSync(file, 'utf8').replace(/\0/g, ' ').trim();
    } catch (error) {
        return '?';
    }
}

// What each of a browser's processes is doing, for a check that found it hung: its command line, each
// thread's name and kernel wait, and gdb's backtrace of every thread, a file a process, in
// GLIM_WEB_HANG_DIR or else a fresh folder under the system's temporary folder.
function describeHang(browser) {
    const child = browser.process();
    if (!child) {
        return;
    }
    const dir = process.env.GLIM_WEB_HANG_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'glim-hang-'));
    fs.mkdirSync(dir, { recursive: true });
    for (const pid of processTree(child.pid)) {
        const lines = ['command: ' + readProc('/proc/' + pid + '/cmdline')];
        const tasks = path.join('/proc', String(pid), 'task');
        for (const tid of fs.existsSync(tasks) ? fs.readdirSync(tasks) : []) {
            lines.push(tid + ' ' + readProc(path.join(tasks, tid, 'comm')) + ' wchan=' +
                       readProc(path.join(tasks, tid, 'wchan')) + ' syscall=' +
                       readProc(path.join(tasks, tid, 'syscall')).split(' ')[0]);
        }
        try {
            const gdb = ['-batch', '-nx', '-p', String(pid), '-ex', 'thread apply all bt 25'];
            lines.push(execFileSync('gdb', gdb, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
                                                  timeout: 120000 }));
        } catch (error) {
            lines.push('gdb: ' + (error.stdout || error.message));
        }
        fs.writeFileSync(path.join(dir, 'process-' + pid + '.txt'), lines.join('\n') + '\n');
    }
    console.log('  the browser\'s processes and threads: ' + dir);
}

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit RGB or RGBA PNG (not interlaced) as { width, height, rgb }.
function readPng(bytes) {
    let offset = 8, width = 0, height = 0, channels = 0;
    const chunks = [];
    while (offset < bytes.length) {
        const length = bytes.readUInt32BE(offset);
        const type = bytes.toString('ascii', offset + 4, offset + 8);
        const data = bytes.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) {
                throw new Error('only 8-bit RGB or RGBA PNGs without interlacing are read');
            }
            channels = data[9] === 6 ? 4 : 3;
        } else if (type === 'IDAT') {
            chunks.push(data);
        }
        offset += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(chunks));
    const stride = width * channels;
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? pixels[y * stride + x - channels] : 0;
            const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
            const predictors = [0, a, b, (a + b) >> 1, paeth(a, b, c)];
            pixels[y * stride + x] = (line[x] + predictors[filter]) & 255;
        }
    }
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < width * height; i++) {
        pixels.copy(rgb, i * 3, i * channels, i * channels + 3);
    }
    return { width: width, height: height, rgb: rgb };
}

// Mean absolute difference per channel, and the share of pixels whose largest channel difference is
// within 8 levels.
function compareFrames(a, b) {
    if (a.width !== b.width || a.height !== b.height) {
        throw new Error('the frames differ in size');
    }
    let sum = 0, near = 0;
    const pixels = a.width * a.height;
    for (let i = 0; i < pixels; i++) {
        let largest = 0;
        for (let c = 0; c < 3; c++) {
            const d = Math.abs(a.rgb[3 * i + c] - b.rgb[3 * i + c]);
            sum += d;
            largest = Math.max(largest, d);
        }
        near += largest <= 8;
    }
    return { mean: sum / (3 * pixels), within8: near / pixels };
}

const frameBounds = { mean: 1.0, within8: 0.99 };

function withinBounds(difference) {
    return difference.mean <= frameBounds.mean && difference.within8 >= frameBounds.within8;
}

// The page's canvas as a viewer sees it: the composited picture of the element, taken again until two
// shots in a row agree, since on a loaded machine the compositor may not yet show the frame just drawn.
// The shot stays within the viewport: capturing beyond it resizes the page, and with it the canvas.
async function canvasShot(page) {
    const canvas = await page.$('canvas');
    let shot = Buffer.from(await canvas.screenshot({ type: 'png', captureBeyondViewport: false }));
    for (let attempt = 0; attempt < 20; attempt++) {
        await new Promise(function (resolve) { setTimeout(resolve, 100); });
        const again = Buffer.from(await canvas.screenshot({ type: 'png', captureBeyondViewport: false }));
        if (again.equals(shot)) {
            break;
        }
        shot = again;
    }
    return Object.assign(readPng(shot), { png: shot });
}

// Runs a check against a server on dir and a browser (Chromium, or Firefox with launchOptions.browser),
// closing them however it ends; a thrown error or a failed assertion is printed and ends the process with
// status 1.
function runCheck(dir, launchOptions, check) {
    (async function () {
        await checkInBrowser(dir, launchOptions, check);
    })().catch(function (error) {
        console.error(error);
        process.exit(1);
    });
}

async function checkInBrowser(dir, launchOptions, check) {
    const site = await serve(dir);
    const engine = launchOptions && launchOptions.browser;
    const windowed = engine === 'firefox' || engine === 'webkit';
    const display = windowed ? await xDisplay() : null;
    try {
        const browser = engine === 'firefox' ? await launchFirefox(display.display)
            : engine === 'webkit' ? await webkit.launchWebKit(display.display) : await launch(launchOptions);
        try {
            await check(site.url, browser);
        } finally {
            await browser.close();
        }
    } finally {
        if (display) {
            display.close();
        }
        site.close();
    }
}

// Runs check(url, browser, name) in every browser of browserNames(engines) in turn (Chromium and Firefox
// unless a check that needs only the page names WebKit too), as runCheck does; a browser that fails does
// not keep the next from its run.
function runCheckInBrowsers(dir, check, engines) {
    (async function () {
        const failed = [];
        for (const name of browserNames(engines)) {
            console.log('== ' + name);
            try {
                await checkInBrowser(dir, { browser: name }, function (url, browser) {
                    return check(url, browser, name);
                });
            } catch (error) {
                console.error(error);
                failed.push(name);
            }
        }
        if (failed.length) {
            throw new Error('failed in ' + failed.join(' and '));
        }
    })().catch(function (error) {
        console.error(error);
        process.exit(1);
    });
}

// The level of recorded samples in dB against full scale (root mean square), -Infinity for silence.
function levelDb(samples) {
    let sum = 0;
    for (const sample of samples) {
        sum += sample * sample;
    }
    return 10 * Math.log10(sum / Math.max(1, samples.length));
}

module.exports = { sourceDir, webBuild, hostBuild, serve, launch, launchFirefox, xDisplay, startPulse,
                   browserNames, openPage, sleep, ask, waitWhileMoving, waitForFrameDone, describeHang,
                   countWebglObjects, readPng, compareFrames, frameBounds, withinBounds, canvasShot, runCheck,
                   runCheckInBrowsers, checkInBrowser, levelDb, firefoxLatencySeconds };
