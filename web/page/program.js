// The demo's program: its script run from the checked bytes, a fresh instance for every run on the
// page's one WebGL 2 context, and the picture's box (4:3 in any window, the drawing buffer at the
// device's pixels; the test interface's buffer the size its address gives). What a run asks of the
// program (its time, whether it holds its frame, reduced flashing) comes from whoever makes it.
import { followReduceFlashing, updateReduceFlashing } from './flash.js';
import { fetchChecked, programFiles } from './loading.js';
import { fail } from './screen.js';

const canvas = document.getElementById('canvas');
const aspect = 4 / 3;
// The pixels a frame draws on a screen of more than one pixel per CSS pixel, whatever its size: a phone's
// picture at its screen's density stays within what its GPU fills at the frame rate.
const pixelLimit = 2.5e6;

const program = { wasm: null, data: null };

let address = null; // the page's address: its test values size the buffer
let context = null; // the page's one WebGL 2 context
let module = null; // the program of the present run, or the one waiting for the next
let wallToDemo = null; // the program's factor from the time heard to demo time
let lastFrameMs = -1; // the demo time of the last frame drawn, -1 before a run's first
let run = null; // what the present program asks: { elapsedMs, holds, aborted, reduceFlashing }

// What the picture's flash limiter follows: the present program and the run's reduced flashing; the
// limiter keeps its own objects here.
const limited = {
    flashLimiter: null,
    get module() { return module; },
    get reduceFlashing() { return run.reduceFlashing(); },
};

// The run's reduced flashing changed: the present program's limiter follows at once.
export function reduceFlashingChanged() {
    updateReduceFlashing(limited);
}

export function programModule() {
    return module;
}

export function programWallToDemo() {
    return wallToDemo;
}

// The program's animation loop on or off: a held frame needs none, so a paused run asks for none.
export function runProgramLoop(on) {
    if (module) {
        if (on) {
            module.resumeMainLoop();
        } else {
            module.pauseMainLoop();
        }
    }
}

export function lastFrameDrawnMs() {
    return lastFrameMs;
}

// One WebGL 2 context for the page's life. The cube tree glows by the frame's alpha, so it has one; a
// frame held by the test interface must outlive the compositor's use of it, or the page may go blank.
export function makeContext(pageAddress) {
    address = pageAddress;
    context = canvas.getContext('webgl2', { alpha: true, depth: true, stencil: false, antialias: false,
                                            preserveDrawingBuffer: address.test });
    return context;
}

export function drawingBufferSize() {
    return { width: context.drawingBufferWidth, height: context.drawingBufferHeight };
}

function screenRatio() {
    return window.devicePixelRatio || 1;
}

// The drawing buffer is the box at the screen's pixels (the test interface's at its address's size),
// below the pixel limit on a dense screen.
export function sizeCanvas() {
    let width, height, bufferWidth, bufferHeight;
    if (address.test) {
        // One buffer pixel to a CSS pixel, at the size the test address gives.
        width = bufferWidth = address.width;
        height = bufferHeight = address.height;
    } else {
        width = Math.min(window.innerWidth, window.innerHeight * aspect);
        height = width / aspect;
        const ratio = screenRatio();
        const scale = ratio > 1 ? Math.max(1, Math.min(ratio, Math.sqrt(pixelLimit / (width * height))))
            : ratio;
        bufferWidth = Math.max(1, Math.round(width * scale));
        bufferHeight = Math.max(1, Math.round(height * scale));
    }
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.left = Math.max(0, (window.innerWidth - width) / 2) + 'px';
    canvas.style.top = Math.max(0, (window.innerHeight - height) / 2) + 'px';
    if (canvas.width !== bufferWidth || canvas.height !== bufferHeight) {
        canvas.width = bufferWidth;
        canvas.height = bufferHeight;
    }
    if (module) {
        module._glimReshape(bufferWidth, bufferHeight);
    }
}

function runScript(bytes) {
    return new Promise(function (resolve, reject) {
        const tag = document.createElement('script');
        tag.src = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
        tag.onload = function () {
            URL.revokeObjectURL(tag.src);
            resolve();
        };
        tag.onerror = function () { reject(new Error('The program file glim.js could not be run.')); };
        document.head.appendChild(tag);
    });
}

export async function loadProgramFiles() {
    const [script, wasm, data] = await Promise.all(programFiles.map(function (name) {
        return fetchChecked(name);
    }));
    program.wasm = wasm;
    program.data = data;
    await runScript(script);
    if (!window.createGlim) {
        throw new Error('The program file glim.js is not the demo\'s program.');
    }
}

function firstLine(error) {
    return String(error && error.message || error).split('\n')[0];
}

// The program stopped on an error of its own, at its start or in a run: said on the start screen, and
// the run, if one is on, told to stop its music.
function programAborted(what) {
    console.error('The program aborted: ' + firstLine(what));
    fail('The demo\'s program stopped on an error of its own, so the demo cannot go on. Reloading the ' +
         'page starts it again.');
    run.aborted();
}

// A fresh program for every run, on the page's one context: the demo's state starts where it starts on
// the desktop, in a new process, and the program before it deletes its WebGL objects first. `asks` is
// what the run gives the program: { elapsedMs, holds, aborted, reduceFlashing }, each a function.
export function makeProgram(asks) {
    run = asks;
    if (module) {
        module._glimRelease();
        module = null;
    }
    return new Promise(function (resolve, reject) {
        const settings = {
            glimContext: context,
            // What the frame path's supersampling follows: the screen's density and the pixel limit (none
            // for the test interface, whose frames are the capture's at every size).
            glimPixelRatio: address.test ? 1 : screenRatio(),
            glimPixelLimit: address.test ? Infinity : pixelLimit,
            wasmBinary: program.wasm,
            // The data files were downloaded and checked with the rest; each instance gets its own copy.
            getPreloadedPackage: function () { return program.data.slice(0); },
            print: function (text) { console.log(text); },
            printErr: function (text) { console.error(text); },
            onAbort: programAborted,
            glimElapsedMs: function () { return run.elapsedMs(); },
            glimHolds: function () { return run.holds(); },
            glimFrameDrawn: function (ms) { lastFrameMs = ms; },
            glimReady: function () { resolve(); },
        };
        window.createGlim(settings).then(function (made) {
            module = made;
            // Demo time runs slower than the time heard, by the program's own factor.
            wallToDemo = module._glimWallToDemo();
        }, function (error) {
            reject(new Error('The program could not start in this browser (' + firstLine(error) + ').'));
        });
    }).then(function () {
        lastFrameMs = -1;
        sizeCanvas();
        followReduceFlashing(limited);
    });
}
