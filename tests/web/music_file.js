// The music as the page plays it: the MP3 decodes in the browser to the length of the mixer's output with
// its first sample in place (no decoder offset to make up), and the page's loop points repeat the decoded
// frames exactly from the loop's start, so that the browser loops where the desktop's mixer wraps.
'use strict';

const assert = require('assert');
const path = require('path');
const lib = require('./lib');

const seamSeconds = 2; // rendered past the loop's end, compared frame for frame

lib.runCheck(lib.webBuild, {}, async function (rootUrl, browser) {
    const { page } = await lib.openPage(browser, rootUrl + 'site/index.html');
    await lib.waitWhileMoving(page, 'window.glim.audio && window.glim.module', 'window.glim.loaded');
    const result = await page.evaluate(async function (seamSeconds) {
        const audio = window.glim.audio;
        const decoded = audio.buffer;
        const loop = audio.loop;
        const wav = await fetch('../data/music.wav').then(function (r) { return r.arrayBuffer(); });
        const reference = await audio.context.decodeAudioData(wav);
        // The lag of the decoded music against the mixer's that correlates best, around a frame. The
        // correlation is normalised by the shifted window's energy, so that a lag onto a louder stretch
        // (a note struck a little later) does not win over the lag that matches.
        const lagAt = function (frame) {
            const a = reference.getChannelData(0), b = decoded.getChannelData(0);
            const window = 4096;
            let best = -Infinity, bestLag = 0;
            for (let lag = -2048; lag <= 2048; lag++) {
                let sum = 0, energy = 1e-12;
                for (let i = 0; i < window; i++) {
                    sum += a[frame + i] * b[frame + i + lag];
                    energy += b[frame + i + lag] * b[frame + i + lag];
                }
                const score = sum / Math.sqrt(energy);
                if (score > best) {
                    best = score;
                    bestLag = lag;
                }
            }
            return bestLag;
        };
        const seam = Math.round(seamSeconds * loop.rate);
        const offline = new OfflineAudioContext(2, loop.loopEnd + seam, loop.rate);
        const source = offline.createBufferSource();
        source.buffer = decoded;
        window.glim.setLoop(source, loop);
        source.connect(offline.destination);
        source.start(0);
        const played = await offline.startRendering();
        let seamMismatches = 0, leadMismatches = 0;
        for (let c = 0; c < 2; c++) {
            const p = played.getChannelData(c), d = decoded.getChannelData(c);
            for (let i = 0; i < seam; i++) {
                seamMismatches += p[loop.loopEnd + i] !== d[loop.loopStart + i];
                leadMismatches += p[loop.loopEnd - seam + i] !== d[loop.loopEnd - seam + i];
            }
        }
        return { rate: audio.context.sampleRate, decodedRate: decoded.sampleRate,
                 decodedLength: decoded.length,
                 referenceLength: reference.length, loop: loop,
                 lags: [lagAt(loop.rate), lagAt(loop.loopStart + loop.rate), lagAt(loop.loopEnd - loop.rate)],
                 seamMismatches: seamMismatches, leadMismatches: leadMismatches };
    }, seamSeconds);
    console.log(JSON.stringify(result));
    assert.strictEqual(result.rate, result.loop.rate, 'the context runs at the mixing rate');
    assert.strictEqual(result.decodedRate, result.loop.rate);
    assert.strictEqual(result.decodedLength, result.referenceLength, 'decoded to the mixer\'s length');
    assert.deepStrictEqual(result.lags, [0, 0, 0], 'no decoder offset');
    assert.strictEqual(result.leadMismatches, 0, 'the first pass plays as decoded');
    assert.strictEqual(result.seamMismatches, 0, 'the loop goes on from its start frame exactly');
    console.log('ok');
});
