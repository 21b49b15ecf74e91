// The page around the demo: loads and checks the program, its data and the music with visible progress,
// starts picture and music on the first click or key, keeps the picture 4:3 in any window, jumps to any
// moment (the time bar, Left, Right, Home, #t=SECONDS) and ends the demo on Escape. Anything that goes
// wrong is said in words. With ?at=SECONDS&fps=N it draws, without sound, the frames from 0 at that rate
// up to that second (with &jump only the last, after a jump), holds it and then sets
// window.glimFrameDone; the tests and anyone checking a frame use that.
'use strict';

(function () {
    const params = new URLSearchParams(location.search);
    const holdFrames = params.has('at'); // the test interface draws its frames and then holds the last
    const notice = document.getElementById('notice');
    const noticeText = document.getElementById('notice-text');
    const progress = document.getElementById('progress');
    const progressFill = document.getElementById('progress-fill');
    const hints = document.getElementById('hints');
    const message = document.getElementById('message');
    const bar = document.getElementById('bar');
    const track = document.getElementById('track');
    const played = document.getElementById('played');
    const barChapter = document.getElementById('bar-chapter');
    const barTime = document.getElementById('bar-time');

    const musicRate = 22050; // the desktop's mixing rate: the loop points are frames at this rate
    const startLeadSeconds = 0.05; // the first sample is scheduled this far ahead, so none is cut
    const resumeWaitMs = 1000;
    const stallMs = 20000; // a download with no new byte for this long is said to have stalled
    const barHideMs = 2000;
    const messageMs = 6000;
    const latencyReadMs = 1000; // how often the output latency is asked for
    const outputWaitMs = 1500; // an output whose time has not moved by then has not started
    const outputPollMs = 250;
    const jumpFps = 60; // a jump shows what a steady run at this rate shows
    const stepSeconds = 10; // Left and Right
    const barSeconds = 190; // the time bar's length: past the last scene, into the end titles
    const wallToDemo = 0.985; // demo time runs at 98.5 percent of the time heard
    const aspect = 4 / 3;
    const testWidth = 640, testHeight = 480; // the test interface's frames, compared with the desktop's
    const programFiles = ['glim.js', 'glim.wasm', 'glim.data'];
    const musicFiles = ['music.mp3', 'music-loop.json'];

    // The scenes as the timeline opens them, in demo milliseconds; the bar places them in seconds heard.
    const chapters = [
        { ms: 0, name: 'sprite rows and title' },
        { ms: 20000, name: 'credits' },
        { ms: 30000, name: 'cube grid' },
        { ms: 52000, name: 'fog column' },
        { ms: 74000, name: 'cube tree' },
        { ms: 90000, name: 'sprite rows' },
        { ms: 98000, name: 'greetings' },
        { ms: 118000, name: 'mesh scene' },
        { ms: 138000, name: 'fly-through' },
        { ms: 140000, name: 'tunnel' },
        { ms: 181000, name: 'end titles' },
    ];

    // What the tests look at: the program, the music, the clocks and the demo time of the last frame drawn.
    const glim = { module: null, audio: null, source: null, startTime: 0, lastFrameMs: -1, running: false,
                   ended: false, clock: 'none', heardFrom: 'none', floorSeconds: 0, loaded: 0, total: 0,
                   musicState: 'loading', joinStepMs: null, jumps: 0 };
    window.glim = glim;
    window.glimDemoTimeMs = function () { return glim.lastFrameMs; };

    const canvas = document.getElementById('canvas');
    // One WebGL 2 context for the page's life. The cube tree glows by the frame's alpha, so it has one; a
    // frame held by the test interface must outlive the compositor's use of it, or the page may go blank.
    const context = canvas.getContext('webgl2', { alpha: true, depth: true, stencil: false, antialias: false,
                                                  preserveDrawingBuffer: holdFrames });
    let pageStart = 0;
    let canStart = false; // a program is ready for a run
    let startWanted = false; // the viewer asked for a run before one could start
    let failed = false;
    let activeDownloads = 0;

    function say(text) {
        noticeText.textContent = text;
    }

    // A problem that ends the page's hopes: said on the start screen, which stays.
    function fail(text) {
        failed = true;
        canStart = false;
        progress.hidden = true;
        say(text);
        notice.hidden = false;
        notice.style.cursor = 'default';
        console.error(text);
    }

    let messageTimer = 0;
    function showMessage(text) {
        message.textContent = text;
        message.hidden = false;
        clearTimeout(messageTimer);
        messageTimer = setTimeout(function () { message.hidden = true; }, messageMs);
    }

    // ---- The files: fetched with their progress shown, each checked against the site's manifest.

    let manifest = null;
    let lastProgressAt = performance.now();
    const loadedBytes = {};

    function showProgress() {
        let loaded = 0;
        for (const name in loadedBytes) {
            loaded += loadedBytes[name];
        }
        glim.loaded = loaded;
        if (failed || glim.total === 0) {
            return;
        }
        const megabytes = function (bytes) { return (bytes / 1e6).toFixed(1); };
        progressFill.style.width = Math.min(100, 100 * loaded / glim.total).toFixed(1) + '%';
        const amount = megabytes(loaded) + ' of ' + megabytes(glim.total) + ' MB';
        if (!canStart) {
            say('Loading: ' + amount + '.' +
                (startWanted ? ' The demo starts as soon as the program has loaded.' : ''));
        } else if (!glim.running && !glim.ended) {
            const music = ' The music is still loading (' + amount + ' in all); it joins in step when it ' +
                'arrives.';
            say('Click or press a key to start.' + (glim.musicState === 'loading' ? music : ''));
        }
    }

    // A watch on the downloads: twenty seconds without a byte is said, and taken back when bytes come again.
    let stalled = false;
    const stallWatch = setInterval(function () {
        const waiting = activeDownloads > 0;
        if (!failed && waiting && performance.now() - lastProgressAt > stallMs && !stalled) {
            stalled = true;
            showMessageUntilProgress('Nothing has arrived for 20 seconds: the connection may be down or ' +
                                     'very slow. The page goes on when data comes again; reloading it ' +
                                     'starts over.');
        }
        if (!waiting && glim.musicState !== 'loading' && canStart) {
            clearInterval(stallWatch);
        }
    }, 1000);

    function showMessageUntilProgress(text) {
        clearTimeout(messageTimer);
        message.textContent = text;
        message.hidden = false;
    }

    function noteProgress(name, bytes) {
        loadedBytes[name] = bytes;
        lastProgressAt = performance.now();
        if (stalled) {
            stalled = false;
            message.hidden = true;
        }
        showProgress();
    }

    function hex(buffer) {
        return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); })
            .join('');
    }

    // The file as bytes, or an Error whose message says in words what is wrong with it.
    async function fetchChecked(name) {
        activeDownloads++;
        try {
            return await fetchAndCheck(name);
        } finally {
            activeDownloads--;
        }
    }

    async function fetchAndCheck(name) {
        const entry = manifest.files[name];
        if (!entry) {
            throw new Error('The file ' + name + ' is not in the site\'s manifest: the site is incomplete.');
        }
        let response;
        try {
            response = await fetch(name);
        } catch (error) {
            throw new Error('The file ' + name + ' could not be downloaded (' + error.message + ').');
        }
        if (!response.ok) {
            throw new Error('The file ' + name + ' is missing from the site (the server answers ' +
                            response.status + ' ' + response.statusText + ').');
        }
        const bytes = new Uint8Array(entry.size);
        let got = 0;
        const reader = response.body.getReader();
        for (;;) {
            let part;
            try {
                part = await reader.read();
            } catch (error) {
                throw new Error('The download of ' + name + ' broke off after ' + got + ' of its ' +
                                entry.size + ' bytes.');
            }
            if (part.done) {
                break;
            }
            if (got + part.value.length > entry.size) {
                throw new Error('The file ' + name + ' is damaged: it is longer than the ' + entry.size +
                                ' bytes the site\'s manifest gives.');
            }
            bytes.set(part.value, got);
            got += part.value.length;
            noteProgress(name, got);
        }
        if (got !== entry.size) {
            throw new Error('The file ' + name + ' is damaged: it has ' + got + ' of its ' + entry.size +
                            ' bytes.');
        }
        // Only secure contexts (https, localhost, 127.0.0.1) have the digest; elsewhere the size is the
        // whole check.
        if (window.crypto && crypto.subtle) {
            const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
            if (digest !== entry.sha256) {
                throw new Error('The file ' + name + ' is damaged: its content differs from what the ' +
                                'site\'s manifest gives.');
            }
        }
        return bytes.buffer;
    }

    async function fetchManifest() {
        let response;
        try {
            response = await fetch('manifest.json', { cache: 'no-cache' });
        } catch (error) {
            throw new Error('The site could not be reached (' + error.message + ').');
        }
        if (!response.ok) {
            throw new Error('The file manifest.json is missing from the site (the server answers ' +
                            response.status + ' ' + response.statusText + ').');
        }
        try {
            manifest = await response.json();
        } catch (error) {
            throw new Error('The file manifest.json is damaged: it is not the list the page reads.');
        }
        const wanted = holdFrames ? programFiles : programFiles.concat(musicFiles);
        glim.total = 0;
        for (const name of wanted) {
            glim.total += manifest.files[name] ? manifest.files[name].size : 0;
        }
        showProgress();
    }

    // ---- The program: its script run from the checked bytes, a fresh instance for every run.

    const program = { script: null, wasm: null, data: null };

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

    async function loadProgramFiles() {
        const [script, wasm, data] = await Promise.all(programFiles.map(fetchChecked));
        program.wasm = wasm;
        program.data = data;
        await runScript(script);
        if (!window.createGlim) {
            throw new Error('The program file glim.js is not the demo\'s program.');
        }
    }

    // A fresh program for every run, on the page's one context: the demo's state starts where it starts on
    // the desktop, in a new process, and the program before it deletes its WebGL objects first.
    function makeProgram() {
        if (glim.module) {
            glim.module._glimRelease();
            glim.module = null;
        }
        return new Promise(function (resolve, reject) {
            const settings = {
                glimContext: context,
                wasmBinary: program.wasm,
                // The data files were downloaded and checked with the rest; each instance gets its own copy.
                getPreloadedPackage: function () { return program.data.slice(0); },
                print: function (text) { console.log(text); },
                printErr: function (text) { console.error(text); },
                glimElapsedMs: elapsedMs,
                glimFrameDrawn: function (ms) { glim.lastFrameMs = ms; },
                glimReady: function () { resolve(); },
            };
            window.createGlim(settings).then(function (module) {
                glim.module = module;
            }, function (error) {
                reject(new Error('The program could not start in this browser (' +
                                 String(error && error.message || error).split('\n')[0] + ').'));
            });
        }).then(function () {
            glim.lastFrameMs = -1;
            sizeCanvas();
        });
    }

    // ---- The picture's box: 4:3 in any window, black bars, the drawing buffer at the device's pixels.

    function sizeCanvas() {
        const width = Math.min(window.innerWidth, window.innerHeight * aspect);
        const height = width / aspect;
        canvas.style.width = width + 'px';
        canvas.style.height = height + 'px';
        canvas.style.left = (window.innerWidth - width) / 2 + 'px';
        canvas.style.top = (window.innerHeight - height) / 2 + 'px';
        const ratio = window.devicePixelRatio || 1;
        const bufferWidth = holdFrames ? testWidth : Math.max(1, Math.round(width * ratio));
        const bufferHeight = holdFrames ? testHeight : Math.max(1, Math.round(height * ratio));
        if (canvas.width !== bufferWidth || canvas.height !== bufferHeight) {
            canvas.width = bufferWidth;
            canvas.height = bufferHeight;
        }
        if (glim.module) {
            glim.module._glimReshape(bufferWidth, bufferHeight);
        }
    }

    // ---- The clocks: the music's when it plays, else the page's.

    function elapsedMs() {
        let seconds;
        if (glim.clock === 'audio') {
            seconds = heardAudioTime() - glim.startTime;
        } else {
            seconds = (performance.now() - pageStart) / 1000;
        }
        // Right after a start or a jump the music begins a moment ahead: the picture waits at the jump.
        return Math.max(glim.floorSeconds, seconds) * 1000;
    }

    // The context time being heard now. The output timestamp, carried forward by the page's clock, moves
    // smoothly where currentTime steps by whole audio callbacks, but only where it keeps the page's time
    // base: in WebKit its performanceTime runs in another one, faster than performance.now() and ahead of
    // it. There, and wherever it has no timestamp, the heard time is currentTime less the output latency.
    let stampCheck = null;
    let latency = { seconds: 0, readAt: -Infinity };
    function heardAudioTime() {
        const audio = glim.audio.context;
        // Nothing is heard before the output runs, and asking for its latency while it opens can hold the
        // page: Firefox answers only once its output has opened, which now and then it never does.
        if (audio.currentTime === 0) {
            return 0;
        }
        if (glim.heardFrom !== 'current time' && audio.getOutputTimestamp) {
            const stamp = audio.getOutputTimestamp();
            const now = performance.now();
            if (stamp.performanceTime > 0 && stamp.contextTime > 0) {
                if (!stampCheck) {
                    stampCheck = { now: now, stamp: stamp.performanceTime };
                }
                const near = Math.abs(now - stamp.performanceTime) < 500;
                const span = now - stampCheck.now;
                const rate = span > 0 ? (stamp.performanceTime - stampCheck.stamp) / span : 1;
                const inStep = span < 500 || (rate > 0.9 && rate < 1.1);
                if (near && inStep) {
                    glim.heardFrom = 'output timestamp';
                    return stamp.contextTime + (now - stamp.performanceTime) / 1000;
                }
                glim.heardFrom = 'current time';
                console.info('The audio output timestamp runs in another time base: the page uses the ' +
                             'context time less the output latency');
            }
        }
        // The latency changes only with the output's route: read once a second, not every frame.
        const now = performance.now();
        if (now - latency.readAt > latencyReadMs) {
            latency = { seconds: audio.outputLatency || 0, readAt: now };
        }
        return audio.currentTime - latency.seconds;
    }

    // ---- The music: decoded ahead; joined at the matching sample whenever it arrives.

    async function loadMusic() {
        let context;
        try {
            context = new AudioContext({ sampleRate: musicRate });
        } catch (error) {
            try {
                context = new AudioContext();
            } catch (again) {
                return { problem: 'This browser gives the page no sound output: the demo plays silent.' };
            }
        }
        try {
            const [file, loopFile] = await Promise.all(musicFiles.map(fetchChecked));
            const loop = JSON.parse(new TextDecoder().decode(loopFile));
            let buffer;
            try {
                buffer = await context.decodeAudioData(file);
            } catch (error) {
                context.close();
                return { problem: 'The music (music.mp3) cannot be decoded by this browser: the demo plays ' +
                                  'silent.' };
            }
            // An output that opens after the start's wait: the music joins the run once it runs.
            context.addEventListener('statechange', function () {
                if (context.state === 'running') {
                    joinMusic();
                }
            });
            return { context: context, buffer: buffer, loop: loop };
        } catch (error) {
            context.close();
            return { problem: error.message + ' The demo plays silent.' };
        }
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

    // Where in the buffer the music is after the given seconds of playing, looping as it plays.
    function bufferOffset(seconds) {
        const loop = glim.audio.loop;
        const start = loop.loopStart / loop.rate, end = loop.loopEnd / loop.rate;
        return seconds < end ? seconds : start + (seconds - start) % (end - start);
    }

    function stopMusic() {
        if (glim.source) {
            glim.source.stop();
            glim.source.disconnect();
            glim.source = null;
        }
    }

    // Plays the music so that the sample heard at context time `heard` is the one at `seconds` of the run.
    function playMusic(heard, seconds) {
        const audio = glim.audio;
        stopMusic();
        const source = audio.context.createBufferSource();
        source.buffer = audio.buffer;
        setLoop(source, audio.loop);
        source.connect(audio.context.destination);
        const when = audio.context.currentTime + startLeadSeconds;
        glim.startTime = heard - seconds;
        source.start(when, bufferOffset(when - glim.startTime));
        glim.source = source;
    }

    async function resumeAudio() {
        const audio = glim.audio;
        if (!audio || !audio.context) {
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
        return audio.context.state === 'running';
    }

    // The picture and the clock at `seconds` of the run: the state of the frames before it set without
    // drawing them, the music at the matching sample.
    function moveTo(seconds) {
        seconds = Math.max(0, seconds);
        glim.module._glimJump(Math.ceil(seconds * jumpFps - 1e-9), jumpFps);
        glim.floorSeconds = seconds;
        if (glim.clock === 'audio') {
            // The first sample plays a moment ahead; until it is heard the picture waits at the jump.
            const when = glim.audio.context.currentTime + startLeadSeconds;
            playMusic(when, seconds);
        } else {
            pageStart = performance.now() - seconds * 1000;
        }
        glim.jumps++;
        updateBar();
    }

    // The music arrives while the picture runs on the page's clock: it joins at the sample that matches
    // the picture, and the clock moves to it from the same time, so the picture does not jump.
    async function joinMusic() {
        if (!glim.running || glim.clock !== 'page' || !glim.audio || !glim.audio.buffer) {
            return;
        }
        if (!await resumeAudio() || !glim.running || glim.clock !== 'page') {
            return;
        }
        const before = elapsedMs();
        playMusic(heardAudioTime(), (performance.now() - pageStart) / 1000);
        glim.clock = 'audio';
        glim.joinStepMs = elapsedMs() - before;
        message.hidden = true;
        console.info('The music joined at ' + (before / 1000).toFixed(2) + ' s; the clock moved by ' +
                     glim.joinStepMs.toFixed(1) + ' ms');
    }

    // An output may say it runs and yet play nothing for a while (Firefox's, as it opens, now and then for
    // good): when its time has not moved a moment after the start, the picture runs on the page's clock
    // from where it is, and the music joins once the output's time moves.
    let runCount = 0;
    function watchOutput() {
        const context = glim.audio.context;
        const run = runCount;
        setTimeout(function () {
            if (!glim.running || runCount !== run || glim.clock !== 'audio' || context.currentTime > 0) {
                return;
            }
            stopMusic();
            pageStart = performance.now() - glim.floorSeconds * 1000;
            glim.clock = 'page';
            console.info('The sound output has not started: the demo runs on the page\'s clock until it does');
            const poll = setInterval(function () {
                if (!glim.running || runCount !== run || glim.clock !== 'page') {
                    clearInterval(poll);
                } else if (context.currentTime > 0) {
                    clearInterval(poll);
                    joinMusic();
                }
            }, outputPollMs);
        }, outputWaitMs);
    }

    // ---- Runs: start, jump, end.

    function hashSeconds() {
        const match = /^#t=(\d+(?:\.\d+)?)$/.exec(location.hash);
        return match ? Number(match[1]) : 0;
    }

    // A click or key on the start screen: a run now, or as soon as the program is ready.
    function requestStart() {
        if (glim.running || failed) {
            return;
        }
        if (glim.audio && glim.audio.context) {
            // Inside the gesture, so that the browser lets the sound start.
            glim.audio.context.resume().catch(function () {});
        }
        startWanted = true;
        if (canStart) {
            start();
        } else if (!glim.ended) {
            showProgress();
        }
    }

    async function start() {
        if (glim.running || !canStart) {
            return;
        }
        startWanted = false;
        glim.running = true;
        runCount++;
        notice.hidden = true;
        const from = hashSeconds();
        const withMusic = await resumeAudio() && !!glim.audio.buffer;
        // Escape while the sound was being started has ended this run already.
        if (!glim.running) {
            return;
        }
        glim.clock = withMusic ? 'audio' : 'page';
        glim.ended = false;
        moveTo(from);
        glim.module._glimStart();
        if (withMusic) {
            watchOutput();
        }
        if (glim.musicState === 'failed' && glim.audio.problem) {
            showMessage(glim.audio.problem);
        } else if (!withMusic && glim.musicState === 'loading') {
            showMessage('The music is still loading: the demo starts without it, and the music joins in ' +
                        'step as soon as it has arrived.');
        }
    }

    // Escape ends the demo as on the desktop: picture and music stop; a fresh program waits for another run.
    function end() {
        if (!glim.running) {
            return;
        }
        glim.running = false;
        glim.ended = true;
        glim.module._glimStop();
        stopMusic();
        if (glim.audio && glim.audio.context) {
            glim.audio.context.suspend();
        }
        glim.clock = 'none';
        glim.floorSeconds = 0;
        hideBar();
        history.replaceState(null, '', location.pathname + location.search);
        say('The demo has ended. Click or press a key to start it again.');
        hints.textContent = 'space: full screen \u00b7 #t=SECONDS in the address starts at that second';
        notice.hidden = false;
        canStart = false;
        startWanted = false;
        makeProgram().then(programMade, function (error) { fail(error.message); });
    }

    function programMade() {
        if (failed) {
            return;
        }
        canStart = true;
        progress.hidden = glim.loaded >= glim.total;
        if (!glim.ended) {
            showProgress();
        }
        if (startWanted) {
            start();
        }
    }

    function runSeconds() {
        return Math.max(0, elapsedMs() / 1000);
    }

    // ---- The time bar: the elapsed time and the scenes as chapters, shown while the viewer moves.

    let barTimer = 0;
    function chapterAt(seconds) {
        let current = chapters[0];
        for (const chapter of chapters) {
            if (chapter.ms / 1000 / wallToDemo <= seconds) {
                current = chapter;
            }
        }
        return current;
    }

    function clockText(seconds) {
        const whole = Math.floor(seconds);
        return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
    }

    function updateBar() {
        if (!glim.running) {
            return;
        }
        const seconds = runSeconds();
        played.style.width = Math.min(100, 100 * seconds / barSeconds) + '%';
        barChapter.textContent = chapterAt(seconds).name;
        barTime.textContent = clockText(seconds) + ' / ' + clockText(barSeconds);
    }

    function showBar() {
        if (!glim.running) {
            return;
        }
        bar.hidden = false;
        document.body.classList.add('pointer');
        updateBar();
        clearTimeout(barTimer);
        barTimer = setTimeout(hideBar, barHideMs);
    }

    function hideBar() {
        clearTimeout(barTimer);
        bar.hidden = true;
        document.body.classList.remove('pointer');
    }

    function buildChapters() {
        for (let i = 0; i < chapters.length; i++) {
            const from = chapters[i].ms / 1000 / wallToDemo;
            const to = i + 1 < chapters.length ? chapters[i + 1].ms / 1000 / wallToDemo : barSeconds;
            const piece = document.createElement('div');
            piece.className = 'chapter';
            piece.title = chapters[i].name + ' (' + clockText(from) + ')';
            piece.style.left = (100 * from / barSeconds) + '%';
            piece.style.width = (100 * (to - from) / barSeconds) + '%';
            track.insertBefore(piece, played);
        }
    }

    // The address carries the moment while the demo plays, so that it can be shared.
    let shownSecond = -1;
    setInterval(function () {
        if (!glim.running || glim.clock === 'none') {
            return;
        }
        const second = Math.floor(runSeconds());
        if (second !== shownSecond) {
            shownSecond = second;
            history.replaceState(null, '', '#t=' + second);
        }
        if (!bar.hidden) {
            updateBar();
        }
    }, 250);

    // ---- Input.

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
                requestStart();
            }
            return;
        }
        if (event.key === 'Escape') {
            end();
            return;
        }
        if (!glim.running) {
            requestStart();
            return;
        }
        if (event.key === 'ArrowLeft' || event.key === 'ArrowRight' || event.key === 'Home') {
            event.preventDefault();
            const target = event.key === 'Home' ? 0 :
                runSeconds() + (event.key === 'ArrowLeft' ? -stepSeconds : stepSeconds);
            moveTo(target);
        }
        showBar();
    }

    function onTrackClick(event) {
        const box = track.getBoundingClientRect();
        moveTo(barSeconds * Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)));
        showBar();
    }

    window.addEventListener('resize', sizeCanvas);
    document.addEventListener('fullscreenchange', sizeCanvas);
    sizeCanvas();

    if (!context) {
        fail('This browser gives the page no WebGL 2, which the demo needs to draw. Turn on hardware ' +
             'acceleration or WebGL in the browser\'s settings, or use a current Firefox, Chrome, Edge or ' +
             'Safari.');
        return;
    }

    // ---- The test interface: frames from 0 at fps up to the given second (or a jump to it and only its
    // frame), drawn in slices so that the page stays responsive, the last one held.
    if (holdFrames) {
        const at = Number(params.get('at'));
        const fps = Number(params.get('fps') || 60);
        let nextFrame = 0;
        const drawUntil = function (seconds, jump) {
            const last = Math.floor(seconds * fps + 1e-9);
            window.glimFrameDone = false;
            if (jump) {
                glim.module._glimJump(last, fps);
                nextFrame = last;
            }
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
        };
        notice.hidden = true;
        glim.clock = 'frames';
        window.glimDrawUntil = drawUntil;
        fetchManifest().then(loadProgramFiles).then(makeProgram)
            .then(function () { return drawUntil(at, params.has('jump')); })
            .catch(function (error) { fail(error.message); });
        return;
    }

    buildChapters();
    const loading = fetchManifest();
    const music = loading.then(loadMusic, function () { return { problem: null }; }).then(function (audio) {
        glim.audio = audio;
        glim.musicState = audio.buffer ? 'ready' : 'failed';
        if (audio.problem && !failed) {
            showMessage(audio.problem);
        }
        if (audio.buffer) {
            joinMusic();
        }
    });
    loading.then(loadProgramFiles).then(makeProgram)
        .then(programMade, function (error) { fail(error.message); });
    music.then(function () {
        progress.hidden = true;
        if (canStart && !glim.running && !glim.ended) {
            showProgress();
        }
    });

    notice.addEventListener('click', requestStart);
    window.addEventListener('keydown', onKey);
    window.addEventListener('mousemove', showBar);
    track.addEventListener('click', onTrackClick);
    window.addEventListener('hashchange', function () {
        if (glim.running && Math.floor(runSeconds()) !== hashSeconds()) {
            moveTo(hashSeconds());
        }
    });
})();
