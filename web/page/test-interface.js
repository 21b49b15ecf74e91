// The test interface, loaded only with ?at: without sound, the frames from 0 at the address's rate up to
// its second (with &jump only the last, after a jump), drawn in slices so that the page stays responsive,
// the last one held; then window.glimFrameDone is set. window.glimDrawUntil(seconds, jump) draws on to
// another second the same way. The tests and anyone checking a frame use these.
import { sizeNotGiven } from './address.js';
import { countFrames, elapsedMs } from './clock.js';
import { fetchManifest } from './loading.js';
import { drawingBufferSize, loadProgramFiles, makeProgram, programModule } from './program.js';
import { fail, pageFailed, showNotice } from './screen.js';

const sliceMs = 50; // frames are drawn for this long before the page gets its turn again

// What the program asks of a run: no run plays here, each frame is drawn by its number.
function programAsks(address) {
    return {
        elapsedMs: elapsedMs,
        holds: function () { return false; },
        aborted: function () {},
        reduceFlashing: function () { return address.reduceFlashing; },
    };
}

export function runTestInterface(address) {
    const fps = address.fps;
    let nextFrame = 0;
    const drawUntil = function (seconds, jump) {
        const last = Math.floor(seconds * fps + 1e-9);
        window.glimFrameDone = false;
        if (jump) {
            programModule()._glimJump(last, fps);
            nextFrame = last;
        }
        return new Promise(function (resolve) {
            const slice = function () {
                const sliceEnd = performance.now() + sliceMs;
                while (nextFrame <= last && performance.now() < sliceEnd && !pageFailed()) {
                    programModule()._glimDrawFrames(nextFrame, nextFrame, fps);
                    nextFrame++;
                }
                if (pageFailed()) {
                    return;
                }
                if (nextFrame <= last) {
                    setTimeout(slice, 0);
                } else {
                    // Done once the last frame has reached the screen: two animation frames on.
                    requestAnimationFrame(function () {
                        requestAnimationFrame(function () {
                            window.glimFrameDone = true;
                            resolve();
                        });
                    });
                }
            };
            slice();
        });
    };
    showNotice(false);
    countFrames();
    const given = sizeNotGiven(address, drawingBufferSize());
    if (given) {
        fail(given);
        return;
    }
    window.glimDrawUntil = drawUntil;
    fetchManifest(false).then(loadProgramFiles)
        .then(function () { return makeProgram(programAsks(address)); })
        .then(function () { return drawUntil(address.at, address.jump); })
        .catch(function (error) { fail(error.message); });
}
