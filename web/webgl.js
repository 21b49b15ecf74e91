// The WebGL 2 side of the page's renderer: the one shader program of the fixed pipeline, the vertex buffer
// and the textures, made on the context the page hands over (Module.glimContext) and deleted again by
// glimWebglRelease. Each flush uploads the frame's vertices from wasm memory once and draws its runs, setting
// only the state that changes from run to run.
mergeInto(LibraryManager.library, {
    $glimGl: {
        context: null, program: null, vertexArray: null, buffer: null, bufferBytes: 0, textures: {},
        uniforms: {}, applied: {},
        vertexBytes: 36, // clip position 4 floats, colour 4 half floats, texture coordinate 2 floats, fog 1 float
        runWords: 13,    // blend source and destination, depth test, texture, fog mode, 6 fog floats, first, count

        vertexShader: [
            '#version 300 es',
            'layout(location = 0) in vec4 clipPosition;',
            'layout(location = 1) in vec4 colour;',
            'layout(location = 2) in vec2 texCoord;',
            'layout(location = 3) in float fogCoord;',
            'out vec4 vertexColour;',
            'out vec2 vertexTexCoord;',
            'out float vertexFog;',
            'void main() {',
            '    gl_Position = clipPosition;',
            '    vertexColour = colour;',
            '    vertexTexCoord = texCoord;',
            '    vertexFog = fogCoord;',
            '}'].join('\n'),

        // The texture modulates the colour; fog blends the colour (not the alpha) toward the fog colour by
        // GL's factor for the mode, from the distance interpolated per fragment.
        fragmentShader: [
            '#version 300 es',
            'precision highp float;',
            'uniform sampler2D image;',
            'uniform bool textured;',
            'uniform int fogMode;', // 0 none, 1 linear, 2 exp, 3 exp2
            'uniform vec3 fogTerms;', // density, start, end
            'uniform vec3 fogColour;',
            'in vec4 vertexColour;',
            'in vec2 vertexTexCoord;',
            'in float vertexFog;',
            'out vec4 fragment;',
            'void main() {',
            '    vec4 colour = vertexColour;',
            '    if (textured) colour *= texture(image, vertexTexCoord);',
            '    if (fogMode != 0) {',
            '        float f;',
            '        if (fogMode == 1) f = (fogTerms.z - vertexFog) / (fogTerms.z - fogTerms.y);',
            '        else if (fogMode == 2) f = exp(-fogTerms.x * vertexFog);',
            '        else f = exp(-(fogTerms.x * vertexFog) * (fogTerms.x * vertexFog));',
            '        colour.rgb = mix(fogColour, colour.rgb, clamp(f, 0.0, 1.0));',
            '    }',
            '    fragment = colour;',
            '}'].join('\n'),

        fogModes: { 0: 0, 0x2601: 1, 0x0800: 2, 0x0801: 3 }, // GL_LINEAR, GL_EXP, GL_EXP2

        compile: function (gl, type, source) {
            var shader = gl.createShader(type);
            gl.shaderSource(shader, source);
            gl.compileShader(shader);
            if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
                throw new Error('the renderer\'s shader does not compile: ' + gl.getShaderInfoLog(shader));
            }
            return shader;
        },

        // Every piece of state the renderer relies on, set afresh: an earlier program on the same
        // context may have left anything behind.
        reset: function (gl) {
            gl.disable(gl.BLEND);
            gl.disable(gl.DEPTH_TEST);
            gl.disable(gl.CULL_FACE);
            gl.disable(gl.SCISSOR_TEST);
            gl.disable(gl.STENCIL_TEST);
            gl.disable(gl.DITHER);
            gl.disable(gl.POLYGON_OFFSET_FILL);
            gl.blendEquation(gl.FUNC_ADD);
            gl.depthFunc(gl.LESS);
            gl.depthMask(true);
            gl.colorMask(true, true, true, true);
            gl.clearDepth(1);
            gl.activeTexture(gl.TEXTURE0);
            gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
            gl.pixelStorei(gl.PACK_ALIGNMENT, 4);
            gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
            gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
            gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
            glimGl.applied = { blend: 'off', depthTest: 0, texture: -1, textured: -1, fog: '' };
        },

        bindForDrawing: function (gl) {
            gl.useProgram(glimGl.program);
            gl.bindVertexArray(glimGl.vertexArray);
            gl.bindBuffer(gl.ARRAY_BUFFER, glimGl.buffer);
        },

        applyRun: function (gl, words, floats, r) {
            var applied = glimGl.applied;
            var source = words[r], destination = words[r + 1];
            var blend = source === 0 && destination === 0 ? 'off' : source + ',' + destination;
            if (blend !== applied.blend) {
                if (blend === 'off') {
                    gl.disable(gl.BLEND);
                } else {
                    if (applied.blend === 'off') {
                        gl.enable(gl.BLEND);
                    }
                    gl.blendFunc(source, destination);
                }
                applied.blend = blend;
            }
            var depthTest = words[r + 2];
            if (depthTest !== applied.depthTest) {
                if (depthTest) {
                    gl.enable(gl.DEPTH_TEST);
                } else {
                    gl.disable(gl.DEPTH_TEST);
                }
                applied.depthTest = depthTest;
            }
            var texture = words[r + 3];
            var textured = texture !== 0 ? 1 : 0;
            if (textured !== applied.textured) {
                gl.uniform1i(glimGl.uniforms.textured, textured);
                applied.textured = textured;
            }
            if (textured && texture !== applied.texture) {
                gl.bindTexture(gl.TEXTURE_2D, glimGl.textures[texture]);
                applied.texture = texture;
            }
            var fogMode = glimGl.fogModes[words[r + 4]] || 0;
            var fog = fogMode === 0 ? '0' : [fogMode].concat(Array.from(floats.subarray(r + 5, r + 11))).join();
            if (fog !== applied.fog) {
                gl.uniform1i(glimGl.uniforms.fogMode, fogMode);
                if (fogMode !== 0) {
                    gl.uniform3f(glimGl.uniforms.fogTerms, floats[r + 5], floats[r + 6], floats[r + 7]);
                    gl.uniform3f(glimGl.uniforms.fogColour, floats[r + 8], floats[r + 9], floats[r + 10]);
                }
                applied.fog = fog;
            }
        },
    },

    glimWebglStart__deps: ['$glimGl'],
    glimWebglStart: function () {
        var gl = Module['glimContext'];
        if (!gl || typeof gl.bindVertexArray !== 'function') {
            throw new Error('the page gives the program no WebGL 2 context');
        }
        glimGl.context = gl;
        var program = gl.createProgram();
        var vertex = glimGl.compile(gl, gl.VERTEX_SHADER, glimGl.vertexShader);
        var fragment = glimGl.compile(gl, gl.FRAGMENT_SHADER, glimGl.fragmentShader);
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        gl.linkProgram(program);
        gl.deleteShader(vertex);
        gl.deleteShader(fragment);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
            throw new Error('the renderer\'s program does not link: ' + gl.getProgramInfoLog(program));
        }
        glimGl.program = program;
        glimGl.uniforms = {};
        ['image', 'textured', 'fogMode', 'fogTerms', 'fogColour'].forEach(function (name) {
            glimGl.uniforms[name] = gl.getUniformLocation(program, name);
        });
        glimGl.buffer = gl.createBuffer();
        glimGl.bufferBytes = 0;
        glimGl.vertexArray = gl.createVertexArray();
        gl.bindVertexArray(glimGl.vertexArray);
        gl.bindBuffer(gl.ARRAY_BUFFER, glimGl.buffer);
        var stride = glimGl.vertexBytes;
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 4, gl.FLOAT, false, stride, 0);
        gl.enableVertexAttribArray(1);
        gl.vertexAttribPointer(1, 4, gl.HALF_FLOAT, false, stride, 16);
        gl.enableVertexAttribArray(2);
        gl.vertexAttribPointer(2, 2, gl.FLOAT, false, stride, 24);
        gl.enableVertexAttribArray(3);
        gl.vertexAttribPointer(3, 1, gl.FLOAT, false, stride, 32);
        gl.bindVertexArray(null);
        glimGl.textures = {};
        glimGl.reset(gl);
        gl.useProgram(program);
        gl.uniform1i(glimGl.uniforms.image, 0);
    },

    glimWebglRelease__deps: ['$glimGl'],
    glimWebglRelease: function () {
        var gl = glimGl.context;
        if (!gl) {
            return;
        }
        gl.useProgram(null);
        gl.bindVertexArray(null);
        gl.bindBuffer(gl.ARRAY_BUFFER, null);
        gl.bindTexture(gl.TEXTURE_2D, null);
        Object.keys(glimGl.textures).forEach(function (id) { gl.deleteTexture(glimGl.textures[id]); });
        gl.deleteVertexArray(glimGl.vertexArray);
        gl.deleteBuffer(glimGl.buffer);
        gl.deleteProgram(glimGl.program);
        glimGl.textures = {};
        glimGl.context = glimGl.program = glimGl.vertexArray = glimGl.buffer = null;
    },

    glimWebglDraw__deps: ['$glimGl'],
    glimWebglDraw: function (vertices, vertexCount, runs, runCount) {
        var gl = glimGl.context;
        glimGl.bindForDrawing(gl);
        var bytes = vertexCount * glimGl.vertexBytes;
        if (bytes > glimGl.bufferBytes) {
            glimGl.bufferBytes = Math.max(bytes, 2 * glimGl.bufferBytes);
            gl.bufferData(gl.ARRAY_BUFFER, glimGl.bufferBytes, gl.STREAM_DRAW);
        }
        gl.bufferSubData(gl.ARRAY_BUFFER, 0, HEAPU8, vertices, bytes);
        var words = HEAP32, floats = HEAPF32;
        for (var i = 0; i < runCount; i++) {
            var r = (runs >> 2) + i * glimGl.runWords;
            glimGl.applyRun(gl, words, floats, r);
            gl.drawArrays(gl.TRIANGLES, words[r + 11], words[r + 12]);
        }
    },

    glimWebglClear__deps: ['$glimGl'],
    glimWebglClear: function (colour, depth, red, green, blue, alpha) {
        var gl = glimGl.context;
        gl.clearColor(red, green, blue, alpha);
        gl.clear((colour ? gl.COLOR_BUFFER_BIT : 0) | (depth ? gl.DEPTH_BUFFER_BIT : 0));
    },

    glimWebglColourMask__deps: ['$glimGl'],
    glimWebglColourMask: function (red, green, blue, alpha) {
        glimGl.context.colorMask(!!red, !!green, !!blue, !!alpha);
    },

    glimWebglViewport__deps: ['$glimGl'],
    glimWebglViewport: function (x, y, width, height) {
        glimGl.context.viewport(x, y, width, height);
    },

    // One RGBA level, linear-filtered and repeating, as GL's defaults and the demo's filters make it.
    glimWebglTexture__deps: ['$glimGl'],
    glimWebglTexture: function (id, width, height, pixels) {
        var gl = glimGl.context;
        var texture = glimGl.textures[id] || (glimGl.textures[id] = gl.createTexture());
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, pixels);
        glimGl.applied.texture = id;
    },

    glimWebglReadPixels__deps: ['$glimGl'],
    glimWebglReadPixels: function (x, y, width, height, pixels) {
        var gl = glimGl.context;
        gl.readPixels(x, y, width, height, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, pixels);
    },

    glimWebglError__deps: ['$glimGl'],
    glimWebglError: function () {
        return glimGl.context.getError();
    },
});
