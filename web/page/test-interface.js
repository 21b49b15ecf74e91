// The test interface, loaded only with ?at: without sound, the frames from 0 at the address's rate up to
// its second (with &jump only the last, after a jump), drawn in slices so that the page stays responsive,
// the last one held; then window.glimFrameDone is set. window.glimDrawUntil(seconds, jump) draws on to
// another second the same way. The tests and anyone checking a frame use these.
import { sizeNotGiven } from './address.js';
import { fetchManifest } from './loading.js';
import { drawingBufferSize, loadProgramFiles, makeProgram } from './program.js';
import { fail, showNotice } from './screen.js';

const sliceMs = 50; // frames are drawn for this long before the page gets its turn again

export function runTestInterface(session) {
    const fps = session.address.fps;
    let nextFrame = 0;
    const drawUntil = function (seconds, jump) {
        const last = Math.floor(seconds * fps + 1e-9);
        window.glimFrameDone = false;
        if (jump) {
            session.module._glimJump(last, fps);
            nextFrame = last;
        }
        return new Promise(function (resolve) {
            const slice = function () {
                const sliceEnd = performance.now() + sliceMs;
                while (nextFrame <= last && performance.now() < sliceEnd && !session.failed) {
                    session.module._glimDrawFrames(nextFrame, nextFrame, fps);
                    nextFrame++;
                }
                if (session.failed) {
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
    session.clock = 'frames';
    const given = sizeNotGiven(session.address, drawingBufferSize(session));
    if (given) {
        fail(session, given);
        return;
    }
    window.glimDrawUntil = drawUntil;
    fetchManifest(session).then(function () { return loadProgramFiles(session); })
        .then(function () { return makeProgram(session); })
        .then(function () { return drawUntil(session.address.at, session.address.jump); })
        .catch(function (error) { fail(session, error.message); });
}
