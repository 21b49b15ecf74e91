// The music as the page plays it: its pieces decode in each browser with their first samples in place
// (no decoder offset to make up) and, put together as the page puts them, are the mixer's output with no
// step at a join that the codec does not make elsewhere; the page's buffer of them all has the length of
// the mixer's output with its first sample in place, and the page's loop points repeat the decoded frames
// exactly from the loop's start, so that the browser loops where the desktop's mixer wraps.
'use strict';

const assert = require('assert');
const path = require('path');
const lib = require('./lib');

const seamSeconds = 2; // rendered past the loop's end, compared frame for frame
const joinFrames = 32; // either side of a join, where a click would be
const errorQuantile = 0.99; // the error at a join against the codec's own, window for window

// In the page: the pieces decoded and put together by their list, against the mixer's output. The lag
// of each piece's kept frames against the mixer's near their first and last frame, what each piece's
// decoding leaves short of the frames kept from it, and the error (root mean square) around each join
// against the same error in windows of its length over the whole (the codec's own, sorted).
async function joinPieces(joinFrames, errorQuantile) {
    const loop = await fetch('music-loop.json').then(function (r) { return r.json(); });
    const context = new OfflineAudioContext(2, 1, loop.rate);
    const decode = async function (name) {
        return context.decodeAudioData(await fetch(name).then(function (r) { return r.arrayBuffer(); }));
    };
    const reference = await decode('../data/music.wav');
    const whole = [reference.getChannelData(0).slice(), reference.getChannelData(1).slice()].map(function (c) {
        return c.fill(0);
    });
    const result = { rate: reference.sampleRate, pieces: [], joins: [] };
    for (let i = 0; i < loop.pieces.length; i++) {
        const piece = loop.pieces[i], decoded = await decode('music-' + (i + 1) + '.mp3');
        const kept = Math.min(piece.frames, decoded.length - piece.skip);
        for (let c = 0; c < 2; c++) {
            whole[c].set(decoded.getChannelData(c).subarray(piece.skip, piece.skip + kept), piece.at);
        }
        result.pieces.push({ rate: decoded.sampleRate, short: piece.frames - kept, at: piece.at,
                             end: piece.at + kept });
    }
    const lagAt = function (frame) {
        const a = reference.getChannelData(0), b = whole[0];
        const window = 4096;
        let best = -Infinity, bestLag = 0;
        for (let lag = -2048; lag <= 2048; lag++) {
            let sum = 0, energy = 1e-12;
            for (let i = 0; i < window; i++) {
                const v = b[frame + i + lag] || 0;
                sum += a[frame + i] * v;
                energy += v * v;
            }
            if (sum / Math.sqrt(energy) > best) {
                best = sum / Math.sqrt(energy);
                bestLag = lag;
            }
        }
        return bestLag;
    };
    const error = function (from, to) {
        let sum = 0;
        for (let c = 0; c < 2; c++) {
            const a = reference.getChannelData(c), b = whole[c];
            for (let i = from; i < to; i++) {
                sum += (a[i] - b[i]) * (a[i] - b[i]);
            }
        }
        return Math.sqrt(sum / (2 * (to - from)));
    };
    const heard = Math.min(loop.loopEnd, reference.length);
    const windows = [];
    for (let from = 0; from + 2 * joinFrames <= heard; from += 2 * joinFrames) {
        windows.push(error(from, from + 2 * joinFrames));
    }
    windows.sort(function (a, b) { return a - b; });
    result.windowError = windows[Math.floor(errorQuantile * (windows.length - 1))];
    for (const piece of result.pieces) {
        piece.lags = [lagAt(piece.at + 4096), lagAt(Math.min(piece.end, heard) - 2 * 4096)];
        if (piece.at > 0) {
            result.joins.push({ at: piece.at, error: error(piece.at - joinFrames, piece.at + joinFrames) });
        }
    }
    result.heardShort = result.pieces[result.pieces.length - 1].end < heard;
    return result;
}

function checkJoins(result, name) {
    console.log(name + ' pieces: ' + JSON.stringify(result));
    assert.ok(result.joins.length > 0, 'the music comes in pieces');
    for (const piece of result.pieces) {
        assert.strictEqual(piece.rate, result.rate, 'decoded at the mixing rate');
        assert.deepStrictEqual(piece.lags, [0, 0], 'no decoder offset in the piece at ' + piece.at);
    }
    for (const piece of result.pieces.slice(0, -1)) {
        assert.strictEqual(piece.short, 0, 'the piece at ' + piece.at + ' decodes all the frames kept from it');
    }
    assert.strictEqual(result.heardShort, false, 'the last piece reaches the loop\'s end');
    for (const join of result.joins) {
        assert.ok(join.error <= result.windowError, 'no click at the join at ' + join.at + ': ' + join.error +
                  ' against the codec\'s ' + result.windowError + ' in ' + 100 * errorQuantile + ' % of the music');
    }
}

lib.runCheckInBrowsers(lib.webBuild, async function (rootUrl, browser, name) {
    const { page } = await lib.openPage(browser, rootUrl + 'site/index.html');
    checkJoins(await page.evaluate(joinPieces, joinFrames, errorQuantile), name);
    await lib.waitWhileMoving(page, 'window.glim.audio && window.glim.audio.complete && window.glim.module',
                              'window.glim.loaded');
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
