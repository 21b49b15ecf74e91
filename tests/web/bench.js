// The browser bench: every frame of the demo drawn in headless Chromium (SwiftShader) at a fixed rate from
// 0, as glim-capture --bench draws them, each waited for and timed, summed up per section of the timeline.
// Usage: node tests/web/bench.js [--fps N] [--to SECONDS] [--json]
'use strict';

const os = require('os');
const path = require('path');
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

(async function () {
    const fps = option('--fps', 60);
    const toSeconds = option('--to', 190);
    const site = await lib.serve(path.join(lib.webBuild, 'site'));
    const browser = await lib.launch();
    let times, renderer;
    try {
        // A test-interface page that draws only frame 0, then the frames one by one under the bench.
        const { page } = await lib.openPage(browser, site.url + 'index.html?at=0&fps=' + fps);
        await page.waitForFunction('window.glimFrameDone === true', { timeout: 60000 });
        renderer = await page.evaluate(function () {
            const gl = document.querySelector('canvas').getContext('webgl');
            const info = gl.getExtension('WEBGL_debug_renderer_info');
            return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
        });
        const endFrame = Math.ceil(toSeconds * fps - 1e-9);
        times = await page.evaluate(function (fps, endFrame) {
            const module = window.glim.module;
            const frames = [];
            for (let n = 1; n < endFrame; n++) {
                const start = performance.now();
                module._glimBenchFrame(n, fps);
                frames.push([Math.trunc(n * 1000 / fps * 0.985), performance.now() - start]);
            }
            return frames;
        }, fps, endFrame);
    } finally {
        await browser.close();
        site.close();
    }
    const sections = sectionStarts.map(function () { return []; });
    for (const [ms, spent] of times) {
        sections[sectionOf(ms)].push(spent);
    }
    const figures = [];
    sections.forEach(function (ms, s) {
        if (!ms.length) {
            return;
        }
        ms.sort(function (a, b) { return a - b; });
        const n = ms.length;
        const total = ms.reduce(function (a, b) { return a + b; }, 0);
        figures.push({ startMs: sectionStarts[s],
                       endMs: s + 1 < sectionStarts.length ? sectionStarts[s + 1] : null,
                       frames: n, minMs: ms[0],
                       medianMs: n % 2 ? ms[(n - 1) / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2,
                       p99Ms: ms[Math.max(0, Math.ceil(n * 0.99) - 1)], fps: n * 1000 / total });
    });
    if (process.argv.includes('--json')) {
        console.log(JSON.stringify({ fps: fps, cpus: os.cpus().length, cpu: os.cpus()[0].model,
                                     renderer: renderer, sections: figures }, null, 2));
        return;
    }
    console.log('web bench: 640x480, ' + fps + ' frames per second, ' + os.cpus().length + ' CPUs, ' +
                os.cpus()[0].model + ', ' + renderer);
    console.log('frame: wall time of one frame in the page (the timeline and a one-pixel read-back)');
    console.log('section (ms)     frames      min   median      p99      fps');
    for (const f of figures) {
        const span = f.startMs + '-' + (f.endMs === null ? 'end' : f.endMs);
        console.log(span.padEnd(15) + String(f.frames).padStart(8) + f.minMs.toFixed(3).padStart(9) +
                    f.medianMs.toFixed(3).padStart(9) + f.p99Ms.toFixed(3).padStart(9) +
                    f.fps.toFixed(1).padStart(9));
    }
})().catch(function (error) {
    console.error(error);
    process.exit(1);
});
