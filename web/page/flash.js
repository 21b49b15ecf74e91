// The page's "Reduce flashing" mode: a post-pass of the renderer that limits the frame's flashes as
// glim-capture --reduce-flashing does. Each frame it measures the mean relative luminance of 16 x 16
// blocks on the GPU, hands them to the limiter's control in the program (the capture tool's own C++),
// and draws onto the canvas what it says: the last picture shown again where it holds the frame, else the
// frame dimmed by each block's gain, in linear light (where every gain is 1, the frame itself). Only one
// picture is ever shown at a time. The mode follows session.reduceFlashing.

function createFlashLimiter(module) {
    const blocks = 16;
    // The units past the renderer's, as it hands them over.
    const firstUnit = module.glimFreeTextureUnit;
    const frameUnit = firstUnit, gainsUnit = firstUnit + 1, tableUnit = firstUnit + 2, rowsUnit = firstUnit + 3;
    const gl = module.glimContext;
    // The block sums in two passes through floats where the context can draw into them, else in one.
    const floatState = !!gl.getExtension('EXT_color_buffer_float');
    let programs = null, measured = null, packed = null, rows = null, shown = null;
    let gainsTexture = null, tableTexture = null, size = [0, 0], on = false;

    // Decoding by the table the capture's C++ uses; the pixel rows of the frame counted from the top.
    const common = [
        '#version 300 es',
        'precision highp float;',
        'precision highp int;',
        'uniform ivec2 size;',
        'uniform sampler2D decodeTable;',
        'uniform sampler2D frame;',
        'float decode(float c) { return texelFetch(decodeTable, ivec2(int(c * 255.0 + 0.5), 0), 0).r; }',
        'vec3 decode3(vec3 c) { return vec3(decode(c.r), decode(c.g), decode(c.b)); }',
        'float encode(float l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * pow(l, 1.0 / 2.4) - 0.055; }',
        'vec3 encode3(vec3 l) { return vec3(encode(l.r), encode(l.g), encode(l.b)); }',
        'float luminanceAt(int x, int top) {',
        '    return dot(decode3(texelFetch(frame, ivec2(x, size.y - 1 - top), 0).rgb), vec3(0.2126, 0.7152, 0.0722));',
        '}',
        'vec4 packMean(float mean) {', // 24 bits of the mean, for a readback in bytes
        '    float v = floor(clamp(mean, 0.0, 1.0) * 16777215.0 + 0.5);',
        '    float high = floor(v / 65536.0), middle = floor((v - high * 65536.0) / 256.0);',
        '    return vec4(high, middle, v - high * 65536.0 - middle * 256.0, 255.0) / 255.0;',
        '}',
        'out vec4 fragment;',
        ''].join('\n');
    const blockBounds = [
        '    ivec2 block = ivec2(gl_FragCoord.xy);',
        '    int x0 = block.x * size.x / 16, x1 = (block.x + 1) * size.x / 16;',
        '    int y0 = block.y * size.y / 16, y1 = (block.y + 1) * size.y / 16;',
        '    float pixels = float(max((x1 - x0) * (y1 - y0), 1));'].join('\n');
    // Each pixel row's sum within each block column (one fragment per block column and row), then the
    // blocks' means from those: two passes that keep a rasteriser on the CPU busy on all its threads.
    const rowShader = common + [
        'void main() {',
        '    int column = int(gl_FragCoord.x), top = int(gl_FragCoord.y);',
        '    float sum = 0.0;',
        '    for (int x = column * size.x / 16; x < (column + 1) * size.x / 16; x++) sum += luminanceAt(x, top);',
        '    fragment = vec4(sum, 0.0, 0.0, 1.0);',
        '}'].join('\n');
    const columnShader = common + [
        'uniform sampler2D rows;',
        'void main() {',
        blockBounds,
        '    float sum = 0.0;',
        '    for (int y = y0; y < y1; y++) sum += texelFetch(rows, ivec2(block.x, y), 0).r;',
        '    fragment = packMean(sum / pixels);',
        '}'].join('\n');
    const blockShader = common + [
        'void main() {',
        blockBounds,
        '    float sum = 0.0;',
        '    for (int y = y0; y < y1; y++) for (int x = x0; x < x1; x++) sum += luminanceAt(x, y);',
        '    fragment = packMean(sum / pixels);',
        '}'].join('\n');
    // The gain at a pixel, bilinear between block centres, as the capture computes it.
    const gainAt = [
        'uniform sampler2D gains;',
        'float gainAt(ivec2 pixel) {',
        '    vec2 at = (vec2(float(pixel.x), float(size.y - 1 - pixel.y)) + 0.5) * 16.0 / vec2(size) - 0.5;',
        '    at = clamp(at, 0.0, 15.0);',
        '    ivec2 a = ivec2(at), b = min(a + 1, ivec2(15));',
        '    vec2 f = at - vec2(a);',
        '    float ta = texelFetch(gains, a, 0).r, tb = texelFetch(gains, ivec2(b.x, a.y), 0).r;',
        '    float ba = texelFetch(gains, ivec2(a.x, b.y), 0).r, bb = texelFetch(gains, b, 0).r;',
        '    float upper = ta + (tb - ta) * f.x, lower = ba + (bb - ba) * f.x;',
        '    return upper + (lower - upper) * f.y;',
        '}',
        ''].join('\n');
    // The frame dimmed: its own bytes where the gain is 1, else its linear light scaled and encoded.
    const dimShader = common + gainAt + [
        'void main() {',
        '    ivec2 p = ivec2(gl_FragCoord.xy);',
        '    float gain = gainAt(p);',
        '    vec3 c = texelFetch(frame, p, 0).rgb;',
        '    fragment = vec4(gain >= 1.0 ? c : encode3(decode3(c) * gain), 1.0);',
        '}'].join('\n');
    const copyShader = common + 'void main() { fragment = vec4(texelFetch(frame, ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }';

    // Each pass is the renderer's triangle over the whole frame with a fragment shader of its own, compiled
    // and linked by the renderer.
    function link(fragmentSource, samplers) {
        const program = module.glimLinkPass(fragmentSource, 'flash limiter\'s pass');
        gl.useProgram(program);
        Object.keys(samplers).forEach(function (name) {
            gl.uniform1i(gl.getUniformLocation(program, name), samplers[name]);
        });
        return { program: program, size: gl.getUniformLocation(program, 'size'),
                 shownBytes: gl.getUniformLocation(program, 'shownBytes') };
    }

    function makeTarget(width, height, internal, format, type) {
        const texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, internal, width, height, 0, format, type, null);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        const framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        return { texture: texture, framebuffer: framebuffer };
    }

    function deleteTarget(target) {
        if (target) {
            gl.deleteTexture(target.texture);
            gl.deleteFramebuffer(target.framebuffer);
        }
    }

    // Targets for frames of width x height (the picture last shown, in bytes), and a fresh history for
    // the limiter.
    function resize(width, height) {
        [shown, rows].forEach(deleteTarget);
        shown = makeTarget(width, height, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE);
        rows = floatState ? makeTarget(blocks, height, gl.R32F, gl.RED, gl.FLOAT) : null;
        size = [width, height];
        module._glimFlashStart(width, height);
    }

    function setUp() {
        const units = { frame: frameUnit, gains: gainsUnit, decodeTable: tableUnit, rows: rowsUnit };
        programs = {
            row: link(rowShader, units), column: link(columnShader, units), block: link(blockShader, units),
            dim: link(dimShader, units), copy: link(copyShader, units),
        };
        measured = makeTarget(blocks, blocks, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE);
        packed = new Uint8Array(blocks * blocks * 4); // the blocks' sums read back each frame
        const table = new Float32Array(256);
        for (let i = 0; i < 256; i++) {
            const c = i / 255;
            table[i] = c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
        }
        tableTexture = dataTexture(256, 1, table);
        gainsTexture = dataTexture(blocks, blocks, null);
    }

    function dataTexture(width, height, values) {
        const texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R32F, width, height, 0, gl.RED, gl.FLOAT, values);
        return texture;
    }

    function bind(unit, texture) {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, texture);
    }

    function draw(pass, target, width, height) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.framebuffer : null);
        gl.viewport(0, 0, width, height);
        gl.useProgram(pass.program);
        gl.uniform2i(pass.size, size[0], size[1]);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    // The blocks' mean luminance into the program's memory, and what the limiter says back: null when the
    // frame is held, else the blocks' gains.
    function limit(height) {
        if (floatState) {
            draw(programs.row, rows, blocks, height);
            bind(rowsUnit, rows.texture);
            draw(programs.column, measured, blocks, blocks);
        } else {
            draw(programs.block, measured, blocks, blocks);
        }
        gl.readPixels(0, 0, blocks, blocks, gl.RGBA, gl.UNSIGNED_BYTE, packed);
        const at = module._glimFlashBlocks() >> 2, values = module.HEAPF32;
        for (let b = 0; b < blocks * blocks; b++) {
            values[at + b] = (packed[4 * b] * 65536 + packed[4 * b + 1] * 256 + packed[4 * b + 2]) / 16777215;
        }
        if (module._glimFlashLimit()) {
            return null;
        }
        return module.HEAPF32.subarray(at + blocks * blocks, at + 2 * blocks * blocks);
    }

    // The post-pass: the frame in a texture at the output size, drawn onto the canvas limited.
    function postPass(context, frame, width, height) {
        if (!programs) {
            setUp();
        }
        if (width !== size[0] || height !== size[1]) {
            resize(width, height);
        }
        bind(tableUnit, tableTexture);
        bind(frameUnit, frame);
        const gains = limit(height);
        if (gains && gains.every(function (gain) { return gain >= 1; })) {
            // The frame as drawn, kept in case the next is held.
            draw(programs.copy, null, width, height);
            draw(programs.copy, shown, width, height);
        } else {
            if (gains) {
                bind(gainsUnit, gainsTexture);
                gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
                gl.texImage2D(gl.TEXTURE_2D, 0, gl.R32F, blocks, blocks, 0, gl.RED, gl.FLOAT, gains);
                draw(programs.dim, shown, width, height);
            }
            // The picture shown, held or dimmed, onto the canvas.
            bind(frameUnit, shown.texture);
            draw(programs.copy, null, width, height);
        }
        [frameUnit, gainsUnit, tableUnit, rowsUnit].forEach(function (unit) { bind(unit, null); });
        gl.activeTexture(gl.TEXTURE0);
    }

    return {
        // Whether the frames drawn from now on are limited; turning it on starts a fresh history.
        set: function (wanted) {
            if (wanted === on) {
                return;
            }
            on = wanted;
            size = [0, 0];
            module.glimSetPostPass(on ? postPass : null);
        },
        // The limiter's objects deleted from the context, which stays.
        release: function () {
            [shown, rows, measured].forEach(deleteTarget);
            [gainsTexture, tableTexture].forEach(function (texture) { gl.deleteTexture(texture); });
            if (programs) {
                Object.keys(programs).forEach(function (name) { gl.deleteProgram(programs[name].program); });
            }
            programs = measured = rows = shown = gainsTexture = tableTexture = null;
        },
        module: module,
    };
}

// Puts the session's program under the limiter as session.reduceFlashing asks, from its first frame on.
// Called for each new program: the one before it has released its renderer, and the limiter's objects go
// with it.
export function followReduceFlashing(session) {
    const before = session.flashLimiter;
    if (before && before.module !== session.module) {
        before.release();
    }
    const limiter = session.flashLimiter = createFlashLimiter(session.module);
    limiter.set(!!session.reduceFlashing);
}

// Sets the present program's limiter as session.reduceFlashing asks now: called when the switch changes,
// so that nothing runs between changes.
export function updateReduceFlashing(session) {
    const present = session.flashLimiter;
    if (present && present.module === session.module) {
        present.set(!!session.reduceFlashing);
    }
}
