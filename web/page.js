// The page around the demo: loads the program and the music, starts both on the first click or key,
// keeps the canvas the size of the window, and ends the demo on Escape. With ?at=SECONDS&fps=N it draws,
// without sound, the frames from 0 at that rate up to that second, holds the last one and then sets
// window.glimFrameDone; the tests and anyone checking a frame use that.
'use strict';

(function () {
    const params = new URLSearchParams(location.search);
    const holdFrames = params.has('at'); // the test interface draws its frames and then holds the last
    const notice = document.getElementById('notice');
    const noticeText = document.getElementById('notice-text');
    const musicRate = 22050; // the desktop's mixing rate: the loop points are frames at this rate
    const startLeadSeconds = 0.05; // the first sample is scheduled this far ahead, so none is cut
    const resumeWaitMs = 1000;

    // What the tests look at: the program, the music and the demo time of the last frame drawn.
    const glim = { module: null, audio: null, source: null, startTime: 0, lastFrameMs: -1,
                   running: false, ended: false, clock: 'none' };
    window.glim = glim;

    const canvas = document.getElementById('canvas');
    // One WebGL 2 context for the page's life. The cube tree glows by the frame's alpha, so it has one; a
    // frame held by the test interface must outlive the compositor's use of it, or the page may go blank.
    const context = canvas.getContext('webgl2', { alpha: true, depth: true, stencil: false, antialias: false,
                                                  preserveDrawingBuffer: holdFrames });
    let pageStart = 0;
    let ready = null;

    function elapsedMs() {
        if (glim.clock === 'audio') {
            return Math.max(0, (heardAudioTime() - glim.startTime) * 1000);
        }
        return Math.max(0, performance.now() - pageStart);
    }

    // The context time being heard now: the output timestamp carried forward by the page's clock, which
    // moves smoothly where currentTime steps by whole audio callbacks.
    function heardAudioTime() {
        const context = glim.audio.context;
        if (context.getOutputTimestamp) {
            const stamp = context.getOutputTimestamp();
            if (stamp.performanceTime > 0 && stamp.contextTime > 0) {
                return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
            }
        }
        return context.currentTime;
    }

    // A loop point in seconds whose product with the rate is the frame exactly, so that the browser
    // loops on whole frames.
    function exactSeconds(frames, rate) {
        const view = new DataView(new ArrayBuffer(8));
        let seconds = frames / rate;
        for (let i = 0; i < 8 && seconds * rate !== frames; i++) {
            view.setFloat64(0, seconds);
            const bits = view.getBigUint64(0) + (seconds * rate < frames ? 1n : -1n);
            view.setBigUint64(0, bits);
            seconds = view.getFloat64(0);
        }
        return seconds;
    }

    // The music's second pass repeats for ever from the frame where the mixer's output settles into it.
    function setLoop(source, loop) {
        source.loop = true;
        source.loopStart = exactSeconds(loop.loopStart, loop.rate);
        source.loopEnd = exactSeconds(loop.loopEnd, loop.rate);
    }
    glim.setLoop = setLoop;

    function sizeCanvas() {
        const ratio = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
        const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        if (glim.module) {
            glim.module._glimReshape(width, height);
        }
    }

    // A fresh program for every run, on the page's one context: the demo's state starts where it starts on
    // the desktop, in a new process, and the program before it deletes its WebGL objects first.
    function loadProgram(script) {
        if (glim.module) {
            glim.module._glimRelease();
            glim.module = null;
        }
        return new Promise(function (resolve, reject) {
            const settings = {
                glimContext: context,
                print: function (text) { console.log(text); },
                printErr: function (text) { console.error(text); },
                glimElapsedMs: elapsedMs,
                glimFrameDrawn: function (ms) { glim.lastFrameMs = ms; },
                glimReady: function () { resolve(); },
            };
            const load = function () {
                window.createGlim(settings).then(function (module) {
                    glim.module = module;
                }, reject);
            };
            if (window.createGlim) {
                load();
            } else {
                const tag = document.createElement('script');
                tag.src = script;
                tag.onload = load;
                tag.onerror = function () { reject(new Error('cannot load ' + script)); };
                document.head.appendChild(tag);
            }
        }).then(function () {
            glim.lastFrameMs = -1;
            sizeCanvas();
        });
    }

    // Decoded ahead of the gesture, so that the sound starts with the first frame. Without an audio
    // output, or when the file cannot be had or decoded, the demo runs on the page's clock in silence.
    async function loadMusic() {
        let context;
        try {
            context = new AudioContext({ sampleRate: musicRate });
        } catch (error) {
            try {
                context = new AudioContext();
            } catch (again) {
                console.log('No audio output: the demo runs without its music');
                return null;
            }
        }
        try {
            const [file, loop] = await Promise.all([
                fetch('music.mp3').then(function (r) { return r.arrayBuffer(); }),
                fetch('music-loop.json').then(function (r) { return r.json(); }),
            ]);
            const buffer = await context.decodeAudioData(file);
            return { context: context, buffer: buffer, loop: loop };
        } catch (error) {
            console.log('The music cannot be played (' + error + '): the demo runs without it');
            return null;
        }
    }

    async function startMusic() {
        const audio = glim.audio;
        if (!audio) {
            return false;
        }
        // A context with no output to open may never settle its resume: a second is plenty for one that can.
        try {
            await Promise.race([audio.context.resume(), new Promise(function (resolve) {
                setTimeout(resolve, resumeWaitMs);
            })]);
        } catch (error) {
            return false;
        }
        if (audio.context.state !== 'running') {
            return false;
        }
        const source = audio.context.createBufferSource();
        source.buffer = audio.buffer;
        setLoop(source, audio.loop);
        source.connect(audio.context.destination);
        glim.startTime = audio.context.currentTime + startLeadSeconds;
        source.start(glim.startTime);
        glim.source = source;
        return true;
    }

    async function start() {
        if (glim.running || !ready) {
            return;
        }
        glim.running = true;
        await ready;
        if (!ready) {
            glim.running = false;
            return;
        }
        notice.hidden = true;
        const withMusic = await startMusic();
        // Escape while the sound was being started has ended this run already.
        if (!glim.running) {
            if (glim.source) {
                glim.source.stop();
                glim.source = null;
            }
            return;
        }
        glim.clock = withMusic ? 'audio' : 'page';
        pageStart = performance.now();
        glim.module._glimStart();
    }

    // Escape ends the demo as on the desktop: picture and music stop; a fresh program waits for another run.
    function end() {
        if (!glim.running) {
            return;
        }
        glim.running = false;
        glim.ended = true;
        glim.module._glimStop();
        if (glim.source) {
            glim.source.stop();
            glim.source.disconnect();
            glim.source = null;
            glim.audio.context.suspend();
        }
        glim.clock = 'none';
        noticeText.textContent = 'The demo has ended. Click or press a key to start it again.';
        notice.hidden = false;
        ready = loadProgram('glim.js');
    }

    function requestFullScreen() {
        const page = document.documentElement;
        if (!document.fullscreenElement && page.requestFullscreen) {
            page.requestFullscreen().catch(function () {});
        }
    }

    function onKey(event) {
        if (event.key === ' ') {
            event.preventDefault();
            requestFullScreen();
            if (!glim.running) {
                start();
            }
        } else if (event.key === 'Escape') {
            end();
        } else if (!glim.running) {
            start();
        }
    }

    // The test interface: frames from 0 at fps up to the given second, drawn in slices so that the page
    // stays responsive, the last one held.
    let nextFrame = 0;
    function drawUntil(seconds, fps) {
        const last = Math.floor(seconds * fps + 1e-9);
        window.glimFrameDone = false;
        return new Promise(function (resolve) {
            const slice = function () {
                const sliceEnd = performance.now() + 50;
                while (nextFrame <= last && performance.now() < sliceEnd) {
                    glim.module._glimDrawFrames(nextFrame, nextFrame, fps);
                    nextFrame++;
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
    }

    window.addEventListener('resize', sizeCanvas);
    document.addEventListener('fullscreenchange', sizeCanvas);

    if (!context) {
        noticeText.textContent = 'This browser gives the page no WebGL 2, which the demo needs to draw. ' +
            'Turn on hardware acceleration or WebGL in the browser\'s settings, or use a current Firefox, ' +
            'Chrome, Edge or Safari.';
        return;
    }

    if (params.has('at')) {
        const at = Number(params.get('at'));
        const fps = Number(params.get('fps') || 60);
        notice.hidden = true;
        glim.clock = 'frames';
        window.glimDrawUntil = function (seconds) { return drawUntil(seconds, fps); };
        loadProgram('glim.js').then(function () { return drawUntil(at, fps); });
        return;
    }

    ready = Promise.all([loadProgram('glim.js'), loadMusic().then(function (audio) { glim.audio = audio; })])
        .then(function () {
            noticeText.textContent = 'Click or press a key to start.';
        }, function (error) {
            // Without WebGL, say, there is nothing to start.
            ready = null;
            noticeText.textContent = 'The demo cannot run in this browser (' + error + ').';
            console.error(error);
        });
    notice.addEventListener('click', start);
    window.addEventListener('keydown', onKey);
})();
