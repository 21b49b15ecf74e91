// The renderer's frame path in Chromium and in Firefox: at 640x480 a post-pass given the frame in a texture
// shows exactly the pixels the canvas shows without it; at 1440x1080 (the page full screen on a 1080p
// display) the frame is supersampled, and at five instants it is compared with glim-capture --size
// 1440x1080 --data-images (the page, like that capture, draws the data files' text and slider images
// enlarged). A buffer whose supersampled twice would pass the context's largest texture is drawn at its own
// size, said on the console (Chromium only: Firefox's window on X is not that large).
// GLIM_WEB_SHOTS=DIR keeps the large frames there as PNGs.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const lib = require('./lib');

const fps = 10;
const largeSeconds = [10, 22.5, 54, 85, 125]; // the cube tree, the cube grid, the wireframe, the tube

// Copies the frame's texture onto the canvas: the post-pass that must change nothing.
function installCopyingPostPass() {
    window.glimPostPassCalls = [];
    const gl = window.glim.module.glimContext;
    const compile = function (type, source) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        return shader;
    };
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, '#version 300 es\nvoid main() {\n' +
        '    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));\n' +
        '    gl_Position = vec4(corner - 1.0, 0.0, 1.0);\n}'));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, '#version 300 es\nprecision highp float;\n' +
        'uniform sampler2D frame;\nout vec4 fragment;\n' +
        'void main() { fragment = texelFetch(frame, ivec2(gl_FragCoord.xy), 0); }'));
    gl.linkProgram(program);
    window.glim.module.glimSetPostPass(function (gl, texture, width, height) {
        window.glimPostPassCalls.push([width, height, gl.isTexture(texture)]);
        gl.useProgram(program);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    });
}

async function postPassChangesNothing(url, browser) {
    const seconds = 54; // the cube grid: lines, fog, blending and depth at once
    const { page, messages } = await lib.openPage(browser, url + 'index.html?fps=' + fps + '&at=' + seconds +
                                                          '&jump');
    await page.waitForFunction('window.glimFrameDone === true', { timeout: 0, polling: 100 });
    const plain = await lib.canvasShot(page);
    await page.evaluate(installCopyingPostPass);
    // Two frames through the post-pass: the second shows whether the renderer's state came back after it.
    await page.evaluate(function (at, step) {
        return window.glimDrawUntil(at - step, true).then(function () { return window.glimDrawUntil(at); });
    }, seconds, 1 / fps);
    const passed = await lib.canvasShot(page);
    const calls = await page.evaluate(function () { return window.glimPostPassCalls; });
    assert.deepStrictEqual(calls.slice(-2), [[640, 480, true], [640, 480, true]], 'the post-pass gets the frames');
    const d = lib.compareFrames(passed, plain);
    console.log('  post-pass at 640x480: mean ' + d.mean.toFixed(4) + ', within 8 ' + (100 * d.within8).toFixed(2) +
                '%, identical ' + passed.png.equals(plain.png));
    assert.ok(Buffer.compare(Buffer.from(passed.rgb), Buffer.from(plain.rgb)) === 0,
              'the frame through the post-pass is the canvas\'s own');
    assert.deepStrictEqual(messages.filter(function (m) { return m.type === 'error'; }), []);
    await page.close();
}

// The frame n drawn after a jump, read back from the canvas in the same task (top row first, RGB), in
// base64: Firefox's content process gives up on a frame's worth of numbers in one answer.
function drawAndRead(n, fps) {
    const module = window.glim.module, gl = module.glimContext;
    module._glimJump(n, fps);
    module._glimBenchFrame(n, fps);
    const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
    const rgba = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const from = ((height - 1 - y) * width + x) * 4, to = (y * width + x) * 3;
            rgb[to] = rgba[from];
            rgb[to + 1] = rgba[from + 1];
            rgb[to + 2] = rgba[from + 2];
        }
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    }
    return { width: width, height: height, rgb: btoa(text) };
}

const crcTable = Array.from({ length: 256 }, function (_, n) {
    let c = n;
    for (let k = 0; k < 8; k++) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function pngOf(picture) {
    const chunk = function (type, data) {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(data.length, 0);
        head.write(type, 4, 'latin1');
        let crc = 0xffffffff;
        for (const byte of Buffer.concat([head.subarray(4), data])) {
            crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
        }
        const tail = Buffer.alloc(4);
        tail.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 0);
        return Buffer.concat([head, data, tail]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(picture.width, 0);
    header.writeUInt32BE(picture.height, 4);
    header[8] = 8;
    header[9] = 2;
    const rows = Buffer.alloc((picture.width * 3 + 1) * picture.height);
    for (let y = 0; y < picture.height; y++) {
        picture.rgb.copy(rows, y * (picture.width * 3 + 1) + 1, y * picture.width * 3, (y + 1) * picture.width * 3);
    }
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                          chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// The capture tool's frames at 1440x1080: a tool that cannot make them fails the check, so that the
// comparison is never left out unseen.
function capturedLarge() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-frame-path-'));
    const frames = [];
    try {
        for (const seconds of largeSeconds) {
            const out = path.join(dir, String(seconds));
            execFileSync(path.join(lib.hostBuild, 'glim-capture'),
                         ['--data', path.join(lib.hostBuild, 'data'), '--data-images', '--size', '1440x1080',
                          '--fps', String(fps), '--from', String(seconds), '--to', String(seconds + 0.5 / fps),
                          out + '/'], { stdio: 'pipe' });
            frames.push(lib.readPng(fs.readFileSync(path.join(out, 'frame-000000.png'))));
        }
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
    return frames;
}

async function largeFrames(url, browser, name, captured) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1440, height: 1080, deviceScaleFactor: 1 });
    const messages = [];
    page.on('pageerror', function (error) { messages.push(String(error)); });
    await page.goto(url + 'index.html');
    await page.waitForFunction('window.glim && window.glim.module && window.glim.module.glimContext',
                               { timeout: 0, polling: 100 });
    const failures = [];
    for (let i = 0; i < largeSeconds.length; i++) {
        const n = Math.round(largeSeconds[i] * fps);
        const drawn = await page.evaluate(drawAndRead, n, fps);
        const picture = { width: drawn.width, height: drawn.height, rgb: Buffer.from(drawn.rgb, 'base64') };
        assert.deepStrictEqual([picture.width, picture.height], [1440, 1080], 'the buffer is the viewport\'s');
        if (process.env.GLIM_WEB_SHOTS) {
            fs.writeFileSync(path.join(process.env.GLIM_WEB_SHOTS, name + '-1440-' + largeSeconds[i] + '.png'),
                             pngOf(picture));
        }
        const d = lib.compareFrames(picture, captured[i]);
        console.log('  1440x1080 at ' + String(largeSeconds[i]).padStart(5) + ' s  mean ' + d.mean.toFixed(3) +
                    '  within 8: ' + (100 * d.within8).toFixed(2) + '%' + (lib.withinBounds(d) ? '' : '  OUT OF BOUNDS'));
        if (!lib.withinBounds(d)) {
            failures.push(largeSeconds[i] + ' s');
        }
    }
    assert.deepStrictEqual(messages, []);
    await page.close();
    assert.deepStrictEqual(failures, [], 'the large frames out of bounds');
}

// A viewport of half the largest texture side and a little more, 4:3: the frame drawn at its size.
async function pastTheLimits(url, browser) {
    const probe = await browser.newPage();
    await probe.goto(url + 'index.html');
    const largest = await probe.evaluate(function () {
        return document.createElement('canvas').getContext('webgl2').getParameter(0x0d33); // MAX_TEXTURE_SIZE
    });
    await probe.close();
    const width = 4 * Math.ceil((largest / 2 + 4) / 4), height = width * 3 / 4;
    const page = await browser.newPage();
    await page.setViewport({ width: width, height: height, deviceScaleFactor: 1 });
    const messages = [];
    page.on('console', function (message) { messages.push({ type: message.type(), text: message.text() }); });
    page.on('pageerror', function (error) { messages.push({ type: 'error', text: String(error) }); });
    await page.goto(url + 'index.html');
    await page.waitForFunction('window.glim && window.glim.module && window.glim.module.glimContext',
                               { timeout: 0, polling: 100 });
    const drawn = await page.evaluate(function (n, fps) {
        const module = window.glim.module, gl = module.glimContext;
        module._glimJump(n, fps);
        module._glimBenchFrame(n, fps);
        const pixel = new Uint8Array(4);
        gl.readPixels(gl.drawingBufferWidth >> 1, gl.drawingBufferHeight >> 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE,
                      pixel);
        return { width: gl.drawingBufferWidth, error: gl.getError(), alpha: pixel[3] };
    }, 54 * fps, fps);
    await page.close();
    console.log('  past the limits (' + width + 'x' + height + ', largest texture ' + largest + '): ' +
                JSON.stringify(drawn));
    assert.strictEqual(drawn.width, width, 'the buffer is the viewport\'s');
    assert.deepStrictEqual([drawn.error, drawn.alpha], [0, 255], 'the frame is drawn, opaque, without error');
    assert.ok(messages.some(function (m) { return /no supersampled buffer at/.test(m.text); }),
              'the fallback is said on the console');
    assert.deepStrictEqual(messages.filter(function (m) { return m.type === 'error'; }), []);
}

const captured = capturedLarge();
lib.runCheckInBrowsers(path.join(lib.webBuild, 'site'), async function (url, browser, name) {
    // The large page first: in Firefox a page opened after another was closed could not see its own
    // window's properties.
    await largeFrames(url, browser, name, captured);
    await postPassChangesNothing(url, browser);
    if (name === 'chromium') {
        await pastTheLimits(url, browser);
    }
});
