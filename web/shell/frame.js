// The frame path of the page's renderer. At 640x480 the demo draws straight onto the canvas, as the
// desktop draws its window. At any other size (a dense screen's aside) it draws into a framebuffer twice
// as wide and twice as high, its lines as wide as the frame's height / 480 of its pixels, and each 2x2
// block of it is averaged into a pixel of the frame: supersampling, the same at every size and the same
// as the capture tool's. When a post-pass is set (Module.glimSetPostPass(fn)), the finished frame is left
// in a texture at the output size and fn(gl, texture, width, height) draws it onto the canvas.
mergeInto(LibraryManager.library, {
    $glimFrame: {
        width: 640, height: 480, scale: 1, postPass: null,
        // Where the demo draws (null: the canvas) and where the resolve puts the frame for the post-pass
        // (null: the canvas, or the drawn frame itself when it is not supersampled); each is a framebuffer
        // with its colour texture and, for the drawn one, its depth buffer.
        drawn: null, output: null,
        bound: false, // the drawing target is bound, as it is from the frame's first clear or draw on
        viewport: [0, 0, 640, 480], // the demo's, given again after the frame's last passes
        resolveProgram: null,

        // The vertex shader of every pass over the whole frame (the resolve's, the page's own passes'):
        // one triangle over the whole viewport.
        passVertexShader: [
            '#version 300 es',
            'void main() {',
            '    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));',
            '    gl_Position = vec4(corner - 1.0, 0.0, 1.0);',
            '}'].join('\n'),
        resolveFragmentShader: [
            '#version 300 es',
            'precision highp float;',
            'uniform sampler2D drawn;',
            'out vec4 fragment;',
            'void main() {',
            '    ivec2 at = ivec2(gl_FragCoord.xy) * 2;',
            '    fragment = 0.25 * (texelFetch(drawn, at, 0) + texelFetch(drawn, at + ivec2(1, 0), 0) +',
            '                       texelFetch(drawn, at + ivec2(0, 1), 0) + texelFetch(drawn, at + ivec2(1, 1), 0));',
            '}'].join('\n'),

        bindTarget: function (gl) {
            if (!glimFrame.bound) {
                gl.bindFramebuffer(gl.FRAMEBUFFER, glimFrame.drawn ? glimFrame.drawn.framebuffer : null);
                glimFrame.bound = true;
            }
        },

        // The largest side a framebuffer may have on this context.
        largestSide: function (gl) {
            var viewport = gl.getParameter(gl.MAX_VIEWPORT_DIMS);
            return Math.min(gl.getParameter(gl.MAX_TEXTURE_SIZE), gl.getParameter(gl.MAX_RENDERBUFFER_SIZE),
                            viewport[0], viewport[1]);
        },

        // A framebuffer of width by height with an RGBA8 texture (and a depth buffer), or null when the
        // context cannot make it complete.
        makeTarget: function (gl, width, height, withDepth) {
            var target = { framebuffer: gl.createFramebuffer(), texture: gl.createTexture(), depth: null };
            // On the resolve's own unit: the demo's textures stay bound to theirs.
            gl.activeTexture(gl.TEXTURE0 + glimGl.resolveUnit);
            gl.bindTexture(gl.TEXTURE_2D, target.texture);
            gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, width, height);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
            gl.bindTexture(gl.TEXTURE_2D, null);
            gl.activeTexture(gl.TEXTURE0);
            gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
            gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, target.texture, 0);
            if (withDepth) {
                target.depth = gl.createRenderbuffer();
                gl.bindRenderbuffer(gl.RENDERBUFFER, target.depth);
                gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT24, width, height);
                gl.bindRenderbuffer(gl.RENDERBUFFER, null);
                gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, target.depth);
            }
            var complete = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
            gl.bindFramebuffer(gl.FRAMEBUFFER, null);
            // A failed allocation leaves an error behind; it is this path's to clear, not the demo's.
            if (gl.getError() !== gl.NO_ERROR || !complete) {
                glimFrame.deleteTarget(gl, target);
                return null;
            }
            return target;
        },

        deleteTarget: function (gl, target) {
            if (target) {
                gl.deleteFramebuffer(target.framebuffer);
                gl.deleteTexture(target.texture);
                gl.deleteRenderbuffer(target.depth);
            }
        },

        // Whether frames of width by height are supersampled: not at 640x480, nor on a dense screen (the
        // page's glimPixelRatio, its device pixels per CSS pixel, of 2 or more), whose own pixels smooth
        // the edges, nor where a screen of more than one pixel per CSS pixel would draw more than the
        // page's glimPixelLimit. Without them (the test interface, &size=) every other size is.
        supersamples: function (width, height) {
            var ratio = Module['glimPixelRatio'] || 1, limit = Module['glimPixelLimit'] || Infinity;
            return !(width === 640 && height === 480) && ratio < 2 &&
                   (ratio <= 1 || 4 * width * height <= limit);
        },

        // The targets for frames of width by height, and the scale the demo draws them at. A supersampled
        // buffer the context cannot hold (past its largest side, or refused) falls back to drawing at the
        // output size, the lines still widened but the edges not smoothed; a post-pass whose texture cannot
        // be had is left out, and the frame drawn straight onto the canvas.
        configure: function (gl, width, height) {
            var frame = glimFrame;
            frame.deleteTarget(gl, frame.drawn);
            frame.deleteTarget(gl, frame.output);
            frame.drawn = frame.output = null;
            frame.width = width;
            frame.height = height;
            frame.scale = frame.supersamples(width, height) ? 2 : 1;
            if (frame.scale === 2 && 2 * Math.max(width, height) <= frame.largestSide(gl)) {
                frame.drawn = frame.makeTarget(gl, 2 * width, 2 * height, true);
            }
            if (frame.drawn && frame.postPass) {
                frame.output = frame.makeTarget(gl, width, height, false);
                if (!frame.output) {
                    console.warn('no texture for the post-pass at ' + width + 'x' + height + ': drawn without it');
                }
            }
            if (!frame.drawn) {
                if (frame.scale === 2) {
                    console.warn('no supersampled buffer at ' + width + 'x' + height + ': drawn at its size');
                }
                frame.scale = 1;
                if (frame.postPass) {
                    frame.drawn = frame.makeTarget(gl, width, height, true);
                }
            }
            frame.bound = false;
            return frame.scale;
        },

        link: function (gl) {
            var program = glimGl.linkProgram(gl, glimFrame.passVertexShader, glimFrame.resolveFragmentShader,
                                             'frame path\'s resolve');
            gl.useProgram(program);
            gl.uniform1i(gl.getUniformLocation(program, 'drawn'), glimGl.resolveUnit);
            return program;
        },

        // The frame's last passes: the 2x2 average, the post-pass. They draw with programs and state of
        // their own, so the renderer's state is set afresh after them.
        present: function (gl) {
            var frame = glimFrame;
            if (!frame.drawn) {
                return;
            }
            gl.disable(gl.BLEND);
            gl.disable(gl.DEPTH_TEST);
            gl.viewport(0, 0, frame.width, frame.height);
            gl.bindVertexArray(null);
            var result = frame.drawn.texture;
            if (frame.scale === 2) {
                gl.bindFramebuffer(gl.FRAMEBUFFER, frame.output ? frame.output.framebuffer : null);
                gl.useProgram(frame.resolveProgram || (frame.resolveProgram = frame.link(gl)));
                gl.activeTexture(gl.TEXTURE0 + glimGl.resolveUnit);
                gl.bindTexture(gl.TEXTURE_2D, frame.drawn.texture);
                gl.drawArrays(gl.TRIANGLES, 0, 3);
                gl.bindTexture(gl.TEXTURE_2D, null);
                gl.activeTexture(gl.TEXTURE0);
                result = frame.output ? frame.output.texture : null;
            }
            if (frame.postPass && result) {
                gl.bindFramebuffer(gl.FRAMEBUFFER, null);
                frame.postPass(gl, result, frame.width, frame.height);
            }
            gl.bindFramebuffer(gl.FRAMEBUFFER, null);
            frame.bound = false;
            glimGl.restore(gl);
            gl.viewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
        },

        release: function (gl) {
            glimFrame.deleteTarget(gl, glimFrame.drawn);
            glimFrame.deleteTarget(gl, glimFrame.output);
            gl.deleteProgram(glimFrame.resolveProgram);
            glimFrame.drawn = glimFrame.output = glimFrame.resolveProgram = glimFrame.postPass = null;
            glimFrame.bound = false;
        },
    },

    // The scale the demo draws frames of width by height at (1 or 2).
    glimWebglOutput__deps: ['$glimFrame'],
    glimWebglOutput: function (width, height) {
        return glimFrame.configure(glimGl.context, width, height);
    },

    glimWebglPresent__deps: ['$glimFrame'],
    glimWebglPresent: function () {
        glimFrame.present(glimGl.context);
    },
});
