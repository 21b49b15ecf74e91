// The page's address, read once and checked whole: the test interface's ?at=SECONDS, &fps=N, &jump,
// &size=WxH and &reduce-flashing take the ranges the capture tool's options take, and a bad one is
// answered in words rather than drawn; #t=SECONDS, the moment a run starts from, is kept to the scheduled
// part, and one that is not a number is set aside with a short word, as a video player does.

const maxSeconds = 3600; // the capture's --from and --to: an hour of frames is far past the last window
const maxFps = 1000;
const defaultFps = 60;
const maxSide = 8192;
const defaultWidth = 640, defaultHeight = 480; // the desktop's window, whose frames the tests compare
const quotedLength = 40; // a value quoted in a sentence is cut here

const decimalPattern = /^\d+(\.\d+)?$/;
const signedDecimalPattern = /^-?\d+(\.\d+)?$/;
const wholePattern = /^\d+$/;
const sizePattern = /^(\d+)[xX](\d+)$/;
const momentPrefix = '#t=';

// A value as a sentence may quote it: control characters written as the address writes them, a long one
// cut short. The page sets it as text, never as markup.
function quoted(value) {
    if (value === '') {
        return 'nothing';
    }
    const plain = value.replace(/[\u0000-\u001f\u007f]/g, function (c) {
        return '%' + c.charCodeAt(0).toString(16).padStart(2, '0').toUpperCase();
    });
    return plain.length > quotedLength ? plain.slice(0, quotedLength) + '\u2026' : plain;
}

function decoded(text) {
    try {
        return decodeURIComponent(text);
    } catch (error) {
        return text;
    }
}

// The moment in a #t= fragment: { seconds } for a number (not yet kept to the scheduled part), { bad }
// with the value quoted for one that is not, and neither for a fragment that names no moment.
export function readMoment(hash) {
    if (!hash.startsWith(momentPrefix)) {
        return {};
    }
    const value = decoded(hash.slice(momentPrefix.length));
    return signedDecimalPattern.test(value) ? { seconds: Number(value) } : { bad: quoted(value) };
}

// A moment kept within the scheduled part: from its start to the first moment of the end titles alone.
export function keptMoment(seconds, endSeconds) {
    return Math.min(Math.max(0, seconds), endSeconds);
}

// What the page makes of its address: { test, at, fps, jump, width, height, reduceFlashing, moment,
// problem }, where problem says in words every test value that cannot be drawn, and is null when all
// can. Without ?at the test values mean nothing and are not looked at.
export function readAddress(location) {
    const params = new URLSearchParams(location.search);
    const address = { test: params.has('at'), at: 0, fps: defaultFps, jump: params.has('jump'),
                      width: defaultWidth, height: defaultHeight,
                      reduceFlashing: params.has('reduce-flashing'), moment: readMoment(location.hash),
                      problem: null };
    if (!address.test) {
        return address;
    }
    const problems = [];
    const at = params.get('at');
    if (decimalPattern.test(at) && Number(at) <= maxSeconds) {
        address.at = Number(at);
    } else {
        problems.push('at wants seconds from 0 to ' + maxSeconds + ', not ' + quoted(at));
    }
    if (params.has('fps')) {
        const fps = params.get('fps');
        if (wholePattern.test(fps) && Number(fps) >= 1 && Number(fps) <= maxFps) {
            address.fps = Number(fps);
        } else {
            problems.push('fps wants a whole number from 1 to ' + maxFps + ', not ' + quoted(fps));
        }
    }
    if (params.has('size')) {
        const size = params.get('size');
        const match = sizePattern.exec(size);
        const width = match ? Number(match[1]) : 0, height = match ? Number(match[2]) : 0;
        if (width >= 1 && height >= 1 && width <= maxSide && height <= maxSide) {
            address.width = width;
            address.height = height;
        } else {
            problems.push('size wants WIDTHxHEIGHT, each from 1 to ' + maxSide + ', not ' + quoted(size));
        }
    }
    if (problems.length) {
        address.problem = 'This test address cannot be drawn: ' + problems.join('; ') + '.';
    }
    return address;
}

// The test size against what this browser's WebGL can draw into: its largest renderbuffer and viewport.
// Says in words a size it cannot, else null.
export function sizeBeyondContext(address, context) {
    const renderbuffer = context.getParameter(context.MAX_RENDERBUFFER_SIZE);
    const viewport = context.getParameter(context.MAX_VIEWPORT_DIMS);
    const most = { width: Math.min(renderbuffer, viewport[0]), height: Math.min(renderbuffer, viewport[1]) };
    if (address.width <= most.width && address.height <= most.height) {
        return null;
    }
    return 'This test address cannot be drawn: size wants at most ' + most.width + 'x' + most.height +
           ' in this browser (its WebGL limits), not ' + address.width + 'x' + address.height + '.';
}

// The size the browser gave the drawing buffer, if it is not the one the address asks for (a browser
// may give a canvas fewer pixels than it asks for, and says so only here).
export function sizeNotGiven(address, given) {
    if (given.width === address.width && given.height === address.height) {
        return null;
    }
    return 'This test address cannot be drawn: this browser gives the picture only ' + given.width + 'x' +
           given.height + ' of the ' + address.width + 'x' + address.height + ' pixels that size asks for.';
}
