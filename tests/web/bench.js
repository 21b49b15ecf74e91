// The browser bench: every frame of the demo drawn in headless Chromium (SwiftShader) at a fixed rate from
// 0, as glim-capture --bench draws them, summed up per section of the timeline: the main thread's time to
// submit the frame (the demo's code, the renderer and its WebGL calls up to its last flush: what a phone's
// main thread spends while its GPU draws apart), the whole frame with the one-pixel read-back that waits
// for SwiftShader to finish it on this machine's CPUs (the frame's wall time, of which the read-back is
// the wait), and the draw calls the frame issues, counted from outside the program. With --desktop,
// glim-capture --bench runs just after on the same machine and both are shown side by side.
// With --size WxH the page fills a viewport of that size at one device pixel per CSS pixel, its buffer
// then W by H (supersampled at any size but 640x480); the desktop's bench stays at 640x480.
// With --cpus N the bench, the browser and the desktop's bench run on the first N CPUs only: SwiftShader
// starts a worker for every CPU it may use, the workers wait on each other every frame, and on a virtual
// machine whose host takes CPU time away (the steal time, reported beside the figures) that waiting grows;
// fewer workers wait less but fill fewer pixels at once.
// With --throttle R the page's main thread runs R times slower (DevTools' Emulation.setCPUThrottlingRate,
// set after the first frame, so that the start-up stays out of the figures): 4 is the mobile profile of
// the common page audits, 6 a low-end phone. SwiftShader's workers, in the GPU process, are not slowed.
// A list (--throttle 1,4,6) runs the browser once for each rate, one after another, and the desktop's
// bench once after them; each rate's table ends with whether the submit time meets the aims for it.
// Usage: node tests/web/bench.js [--fps N] [--to SECONDS] [--size WxH] [--cpus N] [--throttle R[,R...]]
//        [--desktop] [--json]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const lib = require('./lib');

// Every start and end of a time window, as the capture tool's bench divides the timeline.
const sectionStarts = [0, 20000, 30000, 39000, 52000, 56000, 74000, 75000, 90000, 92000, 98000, 118000,
                       119000, 138000, 140000, 181000];

function option(name, fallback) {
    const i = process.argv.indexOf(name);
    return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}

function sectionOf(ms) {
    let s = 0;
    while (s + 1 < sectionStarts.length && ms >= sectionStarts[s + 1]) {
        s++;
    }
    return s;
}

function median(sorted) {
    const n = sorted.length;
    return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Counts every draw call of every WebGL context of the page in window.glimDrawCalls, and the bytes its
// buffer and texture uploads carry in window.glimUploadBytes (the renderer's streams of faces in buffers,
// its lines and its matrix palette in textures).
function countDrawCalls() {
    window.glimDrawCalls = 0;
    window.glimUploadBytes = 0;
    const prototype = window.WebGL2RenderingContext.prototype;
    const bufferData = prototype.bufferData;
    prototype.bufferData = function (target, data, usage, offset, length) {
        window.glimUploadBytes += length !== undefined ? length * (data.BYTES_PER_ELEMENT || 1)
                                                       : data.byteLength || 0;
        return bufferData.apply(this, arguments);
    };
    // The renderer's texture uploads (the palette in floats, the lines in integers), four 32-bit words a
    // texel: (target, level, x, y, width, height, format, type, data, offset).
    const texSubImage2D = prototype.texSubImage2D;
    prototype.texSubImage2D = function (target, level, x, y, width, height, format, type, data) {
        const words = (format === this.RGBA && type === this.FLOAT) ||
                      (format === this.RGBA_INTEGER && type === this.UNSIGNED_INT);
        if (arguments.length >= 9 && words) {
            window.glimUploadBytes += width * height * 16;
        }
        return texSubImage2D.apply(this, arguments);
    };
    for (const type of [window.WebGL2RenderingContext, window.WebGLRenderingContext]) {
        for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
                            'drawRangeElements']) {
            const original = type && type.prototype[name];
            if (original) {
                type.prototype[name] = function () {
                    window.glimDrawCalls++;
                    return original.apply(this, arguments);
                };
            }
        }
    }
}

async function browserFrames(fps, endFrame, size, throttle) {
    const site = await lib.serve(path.join(lib.webBuild, 'site'));
    const browser = await lib.launch();
    try {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(countDrawCalls);
        await page.setViewport({ width: size[0], height: size[1], deviceScaleFactor: 1 });
        if (size[0] === 640 && size[1] === 480) {
            // A test-interface page that draws only frame 0, then the frames one by one under the bench.
            await page.goto(site.url + 'index.html?at=0&fps=' + fps);
            await lib.waitForFrameDone(page);
        } else {
            // The test interface holds its buffer at 640x480: the page as a viewer opens it, not started.
            await page.goto(site.url + 'index.html');
            await lib.waitWhileMoving(page, 'window.glim && window.glim.module && window.glim.module.glimContext',
                                      'window.glim && window.glim.loaded');
        }
        if (throttle !== 1) {
            const session = await page.createCDPSession();
            await session.send('Emulation.setCPUThrottlingRate', { rate: throttle });
        }
        const renderer = await page.evaluate(function () {
            const gl = document.querySelector('canvas').getContext('webgl2');
            const info = gl.getExtension('WEBGL_debug_renderer_info');
            return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
        });
        const frames = await page.evaluate(function (fps, endFrame) {
            const module = window.glim.module;
            const frames = [];
            for (let n = 1; n < endFrame; n++) {
                const calls = window.glimDrawCalls, bytes = window.glimUploadBytes;
                const start = performance.now();
                module._glimBenchFrame(n, fps);
                const drawn = performance.now();
                const frameCalls = window.glimDrawCalls - calls;
                module._glimFinishFrame();
                frames.push([Math.trunc(n * 1000 / fps * 0.985), performance.now() - start, drawn - start,
                             frameCalls, window.glimUploadBytes - bytes]);
            }
            return frames;
        }, fps, endFrame);
        return { renderer: renderer, frames: frames };
    } finally {
        await browser.close();
        site.close();
    }
}

function summarise(frames) {
    const sections = sectionStarts.map(function () { return []; });
    for (const frame of frames) {
        sections[sectionOf(frame[0])].push(frame);
    }
    const figures = [];
    sections.forEach(function (list, s) {
        if (!list.length) {
            return;
        }
        const wall = list.map(function (f) { return f[1]; }).sort(function (a, b) { return a - b; });
        const main = list.map(function (f) { return f[2]; }).sort(function (a, b) { return a - b; });
        const calls = list.map(function (f) { return f[3]; });
        const uploads = list.map(function (f) { return f[4]; });
        const late = main.filter(function (ms) { return ms > 1000 / 60; }).length;
        const n = list.length;
        const total = wall.reduce(function (a, b) { return a + b; }, 0);
        const readBack = list.map(function (f) { return f[1] - f[2]; }).sort(function (a, b) { return a - b; });
        figures.push({ startMs: sectionStarts[s],
                       endMs: s + 1 < sectionStarts.length ? sectionStarts[s + 1] : null,
                       frames: n, medianMs: median(wall), p99Ms: wall[Math.max(0, Math.ceil(n * 0.99) - 1)],
                       fps: n * 1000 / total, mainMedianMs: median(main),
                       mainMeanMs: main.reduce(function (a, b) { return a + b; }, 0) / n,
                       mainP99Ms: main[Math.max(0, Math.ceil(n * 0.99) - 1)],
                       mainLateShare: late / n, readBackMedianMs: median(readBack),
                       wholeLateShare: wall.filter(function (ms) { return ms > 1000 / 60; }).length / n,
                       drawCallsMax: Math.max(...calls), uploadMbMax: Math.max(...uploads) / 1e6,
                       uploadMbMean: uploads.reduce(function (a, b) { return a + b; }, 0) / n / 1e6 });
    });
    return figures;
}

// The machine's CPU time so far, in clock ticks: all of it and the share the host took (steal).
function cpuTicks() {
    const line = fs.readFileSync('/proc/stat', 'utf8').split('\n')[0];
    const fields = line.trim().split(/\s+/).slice(1).map(Number);
    const stealField = 7; // user nice system idle iowait irq softirq steal
    return { total: fields.slice(0, stealField + 1).reduce(function (a, b) { return a + b; }, 0),
             steal: fields[stealField] };
}

function stealShare(before, after) {
    const total = after.total - before.total;
    return total > 0 ? (after.steal - before.steal) / total : 0;
}

function desktopBench(fps, toSeconds) {
    const out = execFileSync(path.join(lib.hostBuild, 'glim-capture'),
                             ['--data', path.join(lib.hostBuild, 'data'), '--bench', '--json', '--fps',
                              String(fps), '--to', String(toSeconds)],
                             { stdio: ['ignore', 'pipe', 'pipe'] });
    return JSON.parse(out);
}

// The page's aims for the submit time: at a phone's 4x, every section's median within 3 ms and its 99th
// percentile within a 120 Hz frame; unthrottled, the cube grid's two sections' medians within 0.8 ms.
const throttledAims = { rate: 4, medianMs: 3, p99Ms: 1000 / 120 };
const unthrottledAims = { sections: [39000, 52000], medianMs: 0.8 };

function aimsMet(throttle, figures) {
    if (throttle === throttledAims.rate) {
        const missed = figures.filter(function (f) {
            return f.mainMedianMs > throttledAims.medianMs || f.mainP99Ms > throttledAims.p99Ms;
        });
        return 'aims at ' + throttle + 'x (submit median <= ' + throttledAims.medianMs + ' ms, p99 <= ' +
               throttledAims.p99Ms.toFixed(1) + ' ms, every section): ' +
               (missed.length ? 'missed in ' + missed.map(function (f) { return f.startMs; }).join(', ')
                              : 'held');
    }
    if (throttle === 1) {
        const missed = unthrottledAims.sections.filter(function (start) {
            const f = figures.find(function (f) { return f.startMs === start; });
            return !f || f.mainMedianMs > unthrottledAims.medianMs;
        });
        return 'aims at 1x (submit median <= ' + unthrottledAims.medianMs + ' ms in the sections from ' +
               unthrottledAims.sections.join(' and ') + '): ' +
               (missed.length ? 'missed or not measured in ' + missed.join(', ') : 'held');
    }
    return null;
}

function printRun(size, fps, cpuCount, run, desktop) {
    console.log('web bench: ' + size.join('x') + ', ' + fps + ' frames per second, main thread slowed ' +
                run.throttle + 'x, ' + cpuCount + ' of ' + os.cpus().length + ' CPUs, ' + os.cpus()[0].model +
                ', ' + run.renderer + '; load average ' + run.loadBefore.toFixed(1) + ' before, ' +
                run.loadAfter.toFixed(1) + ' after; the host took ' + (100 * run.steal).toFixed(1) +
                '% of the machine\'s CPU time during the browser\'s frames (steal)');
    console.log('section (ms)     frames   submit median  p99   late   read-back  whole median  p99   late' +
                '      fps  calls  upload MB  most' + (desktop ? '   desktop median   p99      fps' : ''));
    run.figures.forEach(function (f, i) {
        const span = f.startMs + '-' + (f.endMs === null ? 'end' : f.endMs);
        let line = span.padEnd(15) + String(f.frames).padStart(8) + f.mainMedianMs.toFixed(2).padStart(15) +
                   f.mainP99Ms.toFixed(2).padStart(6) + ((100 * f.mainLateShare).toFixed(1) + '%').padStart(7) +
                   f.readBackMedianMs.toFixed(2).padStart(12) + f.medianMs.toFixed(2).padStart(14) +
                   f.p99Ms.toFixed(2).padStart(6) + ((100 * f.wholeLateShare).toFixed(1) + '%').padStart(7) +
                   f.fps.toFixed(1).padStart(9) + String(f.drawCallsMax).padStart(7) +
                   f.uploadMbMean.toFixed(2).padStart(11) + f.uploadMbMax.toFixed(2).padStart(6);
        if (desktop) {
            const d = desktop.sections[i];
            line += d.medianMs.toFixed(2).padStart(17) + d.p99Ms.toFixed(2).padStart(6) +
                    d.fps.toFixed(1).padStart(9);
        }
        console.log(line);
    });
    const aims = aimsMet(run.throttle, run.figures);
    if (aims) {
        console.log(aims);
    }
}

(async function () {
    const cpus = option('--cpus', 0);
    if (cpus && !process.env.GLIM_BENCH_CPUS) {
        const env = Object.assign({}, process.env, { GLIM_BENCH_CPUS: String(cpus) });
        const pinned = spawnSync('taskset', ['-c', '0-' + (cpus - 1), process.execPath]
            .concat(process.argv.slice(1)), { stdio: 'inherit', env: env });
        process.exit(pinned.status === null ? 1 : pinned.status);
    }
    const cpuCount = cpus || os.cpus().length;
    const fps = option('--fps', 60);
    const toSeconds = option('--to', 190);
    const endFrame = Math.ceil(toSeconds * fps - 1e-9);
    const sizeArgument = process.argv.indexOf('--size');
    const size = sizeArgument >= 0 ? process.argv[sizeArgument + 1].split('x').map(Number) : [640, 480];
    // One browser run for each rate given (--throttle 1,4,6), one after another, then the desktop's.
    const throttleArgument = process.argv.indexOf('--throttle');
    const throttles = throttleArgument >= 0 ? process.argv[throttleArgument + 1].split(',').map(Number) : [1];
    const runs = [];
    for (const throttle of throttles) {
        const loadBefore = os.loadavg()[0];
        const ticks = cpuTicks();
        const run = await browserFrames(fps, endFrame, size, throttle);
        runs.push({ throttle: throttle, renderer: run.renderer, steal: stealShare(ticks, cpuTicks()),
                    loadBefore: loadBefore, loadAfter: os.loadavg()[0], figures: summarise(run.frames) });
    }
    const desktop = process.argv.includes('--desktop') ? desktopBench(fps, toSeconds) : null;
    if (process.argv.includes('--json')) {
        console.log(JSON.stringify({ fps: fps, cpus: cpuCount, machineCpus: os.cpus().length,
                                     cpu: os.cpus()[0].model, loadAfterDesktop: os.loadavg()[0],
                                     runs: runs.map(function (run) {
                                         return Object.assign({ aims: aimsMet(run.throttle, run.figures) },
                                                              run);
                                     }),
                                     desktop: desktop }, null, 2));
        return;
    }
    console.log('submit: the main thread\'s time to submit a frame (the demo, the renderer and its WebGL calls, ' +
                'up to its last flush; late: the share over 16.7 ms); read-back: the median wait for the frame ' +
                'to be finished; whole: submit and read-back, the frame\'s wall time; calls: draw calls in a ' +
                'frame, at most; upload: buffer and texture bytes a frame, the mean and the most');
    runs.forEach(function (run) {
        printRun(size, fps, cpuCount, run, desktop);
    });
    if (desktop) {
        console.log('desktop: glim-capture --bench after the browser\'s runs; load average ' +
                    os.loadavg()[0].toFixed(1) + ' after it');
    }
})().catch(function (error) {
    console.error(error);
    process.exit(1);
});
