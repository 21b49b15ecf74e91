// The page's "Reduce flashing" mode: a post-pass of the renderer that limits the frame's flashes as
// glim-capture --reduce-flashing does. Each frame it measures the mean relative luminance of 16 x 16
// blocks on the GPU, hands them to the limiter's control in the program (the capture tool's own C++),
// and mixes the frame into the picture last shown by each block's share, in linear light, before it is
// drawn onto the canvas. Where every share is 1 the canvas shows the frame itself.
'use strict';

function createFlashLimiter(module) {
    const blocks = 16;
    const measureUnit = 17, shownUnit = 18, sharesUnit = 19; // past the renderer's own units
    const gl = module.glimContext;
    // Linear state in floats where the context can draw into them, so that slow mixes do not stall on
    // the 8-bit levels; else in bytes.
    const floatState = !!gl.getExtension('EXT_color_buffer_float');
    let programs = null, measured = null, states = [], sharesTexture = null, size = [0, 0], on = false;

    const vertexShader = '#version 300 es\nvoid main() {\n' +
        '    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));\n' +
        '    gl_Position = vec4(corner - 1.0, 0.0, 1.0);\n}';
    const common = [
        '#version 300 es',
        'precision highp float;',
        'precision highp int;',
        'uniform ivec2 size;',
        'float decode(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }',
        'vec3 decode3(vec3 c) { return vec3(decode(c.r), decode(c.g), decode(c.b)); }',
        'float encode(float l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * pow(l, 1.0 / 2.4) - 0.055; }',
        'out vec4 fragment;',
    ].join('\n');
    // One fragment per block (rows top first): its mean luminance packed into 24 bits.
    const measureShader = common + [
        '',
        'uniform sampler2D frame;',
        'void main() {',
        '    ivec2 block = ivec2(gl_FragCoord.xy);',
        '    int x0 = block.x * size.x / 16, x1 = (block.x + 1) * size.x / 16;',
        '    int y0 = block.y * size.y / 16, y1 = (block.y + 1) * size.y / 16;',
        '    float sum = 0.0;',
        '    for (int y = y0; y < y1; y++) {',
        '        for (int x = x0; x < x1; x++) {',
        '            vec3 c = decode3(texelFetch(frame, ivec2(x, size.y - 1 - y), 0).rgb);',
        '            sum += dot(c, vec3(0.2126, 0.7152, 0.0722));',
        '        }',
        '    }',
        '    float pixels = float(max((x1 - x0) * (y1 - y0), 1));',
        '    float v = floor(clamp(sum / pixels, 0.0, 1.0) * 16777215.0 + 0.5);',
        '    float high = floor(v / 65536.0), middle = floor((v - high * 65536.0) / 256.0);',
        '    fragment = vec4(high, middle, v - high * 65536.0 - middle * 256.0, 255.0) / 255.0;',
        '}'].join('\n');
    // The share at a pixel, bilinear between block centres, as the capture computes it.
    const shareAt = [
        'uniform sampler2D shares;',
        'float shareAt(ivec2 pixel) {',
        '    vec2 at = (vec2(float(pixel.x), float(size.y - 1 - pixel.y)) + 0.5) * 16.0 / vec2(size) - 0.5;',
        '    at = clamp(at, 0.0, 15.0);',
        '    ivec2 a = ivec2(at), b = min(a + 1, ivec2(15));',
        '    vec2 f = at - vec2(a);',
        '    float ta = texelFetch(shares, a, 0).r, tb = texelFetch(shares, ivec2(b.x, a.y), 0).r;',
        '    float ba = texelFetch(shares, ivec2(a.x, b.y), 0).r, bb = texelFetch(shares, b, 0).r;',
        '    float upper = ta + (tb - ta) * f.x, lower = ba + (bb - ba) * f.x;',
        '    return upper + (lower - upper) * f.y;',
        '}'].join('\n');
    // The picture shown, linear: the frame where the share is 1, else the last moved towards it.
    const mixShader = common + '\n' + shareAt + [
        '',
        'uniform sampler2D frame;',
        'uniform sampler2D shown;',
        'uniform bool linearShown;',
        'vec3 lastShown(ivec2 p) {',
        '    vec3 c = texelFetch(shown, p, 0).rgb;',
        '    return linearShown ? c : decode3(c);',
        '}',
        'void main() {',
        '    ivec2 p = ivec2(gl_FragCoord.xy);',
        '    float share = shareAt(p);',
        '    vec3 now = decode3(texelFetch(frame, p, 0).rgb);',
        '    vec3 mixed = share >= 1.0 ? now : lastShown(p) + share * (now - lastShown(p));',
        '    fragment = vec4(linearShown ? mixed : vec3(encode(mixed.r), encode(mixed.g), encode(mixed.b)), 1.0);',
        '}'].join('\n');
    // Onto the canvas: the frame's own bytes where the share is 1, else the mixed picture encoded.
    const showShader = common + '\n' + shareAt + [
        '',
        'uniform sampler2D frame;',
        'uniform sampler2D shown;',
        'uniform bool linearShown;',
        'void main() {',
        '    ivec2 p = ivec2(gl_FragCoord.xy);',
        '    vec4 own = texelFetch(frame, p, 0);',
        '    vec3 c = texelFetch(shown, p, 0).rgb;',
        '    vec3 encoded = linearShown ? vec3(encode(c.r), encode(c.g), encode(c.b)) : c;',
        '    fragment = shareAt(p) >= 1.0 ? vec4(own.rgb, 1.0) : vec4(encoded, 1.0);',
        '}'].join('\n');

    function compile(type, source) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
            throw new Error('the flash limiter\'s shader does not compile: ' + gl.getShaderInfoLog(shader));
        }
        return shader;
    }

    function link(fragmentSource, samplers) {
        const program = gl.createProgram();
        const vertex = compile(gl.VERTEX_SHADER, vertexShader), fragment = compile(gl.FRAGMENT_SHADER, fragmentSource);
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        gl.linkProgram(program);
        gl.deleteShader(vertex);
        gl.deleteShader(fragment);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
            throw new Error('the flash limiter\'s pass does not link: ' + gl.getProgramInfoLog(program));
        }
        gl.useProgram(program);
        Object.keys(samplers).forEach(function (name) {
            gl.uniform1i(gl.getUniformLocation(program, name), samplers[name]);
        });
        const linearShown = gl.getUniformLocation(program, 'linearShown');
        if (linearShown) {
            gl.uniform1i(linearShown, floatState ? 1 : 0);
        }
        return { program: program, size: gl.getUniformLocation(program, 'size') };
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

    // Targets for frames of width x height, and a fresh history for the limiter.
    function resize(width, height) {
        states.forEach(deleteTarget);
        states = [0, 1].map(function () {
            return floatState ? makeTarget(width, height, gl.RGBA32F, gl.RGBA, gl.FLOAT)
                : makeTarget(width, height, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE);
        });
        size = [width, height];
        module._glimFlashStart(width, height);
    }

    function setUp() {
        programs = {
            measure: link(measureShader, { frame: measureUnit }),
            mix: link(mixShader, { frame: measureUnit, shown: shownUnit, shares: sharesUnit }),
            show: link(showShader, { frame: measureUnit, shown: shownUnit, shares: sharesUnit }),
        };
        measured = makeTarget(blocks, blocks, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE);
        sharesTexture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, sharesTexture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    }

    function draw(pass, target, width, height) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.framebuffer : null);
        gl.viewport(0, 0, width, height);
        gl.useProgram(pass.program);
        gl.uniform2i(pass.size, size[0], size[1]);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    // The post-pass: the frame in a texture at the output size, drawn onto the canvas limited.
    function postPass(context, frame, width, height) {
        if (!programs) {
            setUp();
        }
        if (width !== size[0] || height !== size[1]) {
            resize(width, height);
        }
        gl.activeTexture(gl.TEXTURE0 + measureUnit);
        gl.bindTexture(gl.TEXTURE_2D, frame);
        draw(programs.measure, measured, blocks, blocks);
        const packed = new Uint8Array(blocks * blocks * 4);
        gl.readPixels(0, 0, blocks, blocks, gl.RGBA, gl.UNSIGNED_BYTE, packed);
        const at = module._glimFlashBlocks() >> 2, values = module.HEAPF32;
        for (let b = 0; b < blocks * blocks; b++) {
            values[at + b] = (packed[4 * b] * 65536 + packed[4 * b + 1] * 256 + packed[4 * b + 2]) / 16777215;
        }
        module._glimFlashLimit();
        gl.activeTexture(gl.TEXTURE0 + sharesUnit);
        gl.bindTexture(gl.TEXTURE_2D, sharesTexture);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R32F, blocks, blocks, 0, gl.RED, gl.FLOAT,
                      module.HEAPF32.subarray(at + blocks * blocks, at + 2 * blocks * blocks));
        gl.activeTexture(gl.TEXTURE0 + shownUnit);
        gl.bindTexture(gl.TEXTURE_2D, states[0].texture);
        draw(programs.mix, states[1], width, height);
        gl.bindTexture(gl.TEXTURE_2D, states[1].texture);
        draw(programs.show, null, width, height);
        states.reverse();
        [measureUnit, shownUnit, sharesUnit].forEach(function (unit) {
            gl.activeTexture(gl.TEXTURE0 + unit);
            gl.bindTexture(gl.TEXTURE_2D, null);
        });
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
        get on() { return on; },
        floatState: floatState,
    };
}
