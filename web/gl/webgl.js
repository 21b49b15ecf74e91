// The WebGL 2 side of the page's renderer: the shader programs of the fixed pipeline, the vertex buffers
// and the textures, made on the context the page hands over (Module.glimContext) and deleted again by
// glimWebglRelease. Each flush uploads the frame's vertices from wasm memory once, the plain stream and the
// full one, and draws its runs, setting only the state that changes from run to run. The frame goes to the canvas, or through the frame path
// (frame.js's part of this object, below) when it is supersampled or a post-pass is set.
mergeInto(LibraryManager.library, {
    $glimGl__deps: ['$glimFrame'],
    $glimGl: {
        context: null, programs: [], textures: {}, applied: {},
        // Each stream's vertex array and buffer: the full vertices' and the plain ones' (those of the
        // untextured, unfogged runs, with a position and a colour only).
        vertexArray: null, buffer: null, plainVertexArray: null, plainBuffer: null,
        // The vertices' and the run's layout, as the wasm side hands it over (web/layout.h): each vertex's
        // size in bytes and the run's in words, and the word each of the run's fields starts at.
        vertexBytes: 0, plainVertexBytes: 0, runWords: 0, runAt: null,
        // Every primitive is a quad of four vertices drawn through one index pattern (its corners, from
        // the layout), uploaded once for as many quads as the largest flush has had.
        quadCorners: null, indexBuffer: null, indexedQuads: 0,
        textureUnits: 16,

        // The vertex shader passes on what the program of a kind and fog mode reads and no more: a
        // rasteriser on the CPU sets up and interpolates every value passed for every triangle and
        // fragment, and most of the demo's triangles are plain ones, which read the colour alone.
        vertexShader: function (kind, fog) {
            var textured = kind !== 0, fogged = fog !== 0;
            return [
                '#version 300 es',
                'layout(location = 0) in vec4 clipPosition;',
                'layout(location = 1) in vec4 colour;',
                'layout(location = 2) in vec2 texCoord;',
                'layout(location = 3) in float fogCoord;',
                'layout(location = 4) in float textureSlot;',
                'out vec4 vertexColour;',
                textured ? 'out vec2 vertexTexCoord;' : '',
                fogged ? 'out float vertexFog;' : '',
                textured ? 'flat out int vertexTexture;' : '',
                'void main() {',
                '    gl_Position = clipPosition;',
                '    vertexColour = colour;',
                textured ? '    vertexTexCoord = texCoord;' : '',
                fogged ? '    vertexFog = fogCoord;' : '',
                textured ? '    vertexTexture = int(textureSlot);' : '',
                '}'].join('\n');
        },

        // The texture modulates the colour; fog blends the colour (not the alpha) toward the fog colour by
        // GL's factor for the mode, from the distance interpolated per fragment. Three kinds of program:
        // untextured (0), one texture whose unit is a uniform (1), and each vertex's own texture (2), chosen
        // by constant indices only, as GLSL ES 3.0 asks; each kind once for every fog mode (none, linear,
        // exp, exp2), the mode a constant. A rasteriser on the CPU may run every branch of a shader for
        // every fragment, so a run gets the least of them it needs. Level 0 is read directly: the textures
        // have no other, and with linear filters both ways the level of detail changes nothing. The colour
        // and alpha leave in whole levels of the 8-bit buffer, rounded half to even as Mesa converts them
        // before it blends: a rasteriser that blends the exact values leaves each translucent layer a
        // fraction of a level off Mesa's, and the fog column's layers added that up to a level or two.
        fragmentShader: function (kind, fog) {
            return [
                '#version 300 es',
                'precision highp float;',
                'uniform sampler2D images[16];',
                'uniform sampler2D image;',
                'const int fogMode = ' + fog + ';', // 0 none, 1 linear, 2 exp, 3 exp2
                'uniform vec3 fogTerms;', // density, start, end
                'uniform vec3 fogColour;',
                'in vec4 vertexColour;',
                kind !== 0 ? 'in vec2 vertexTexCoord;' : '',
                fog !== 0 ? 'in float vertexFog;' : '',
                kind !== 0 ? 'flat in int vertexTexture;' : '',
                'out vec4 fragment;',
                'vec4 texel(int unit, vec2 at) {',
                '    vec4 found = vec4(1.0);',
                kind === 1 ? '    found = textureLod(image, at, 0.0);' : '',
                Array.from({ length: kind === 2 ? 16 : 0 }, function (_, i) {
                    return '    if (unit == ' + i + ') found = textureLod(images[' + i + '], at, 0.0);';
                }).join('\n'),
                '    return found;',
                '}',
                'void main() {',
                '    vec4 colour = vertexColour;',
                kind !== 0 ? '    colour *= texel(vertexTexture - 1, vertexTexCoord);' : '',
                fog === 0 ? '' : [
                    '    float f;',
                    '    if (fogMode == 1) f = (fogTerms.z - vertexFog) / (fogTerms.z - fogTerms.y);',
                    '    else if (fogMode == 2) f = exp(-fogTerms.x * vertexFog);',
                    '    else f = exp(-(fogTerms.x * vertexFog) * (fogTerms.x * vertexFog));',
                    '    colour.rgb = mix(fogColour, colour.rgb, clamp(f, 0.0, 1.0));'].join('\n'),
                '    fragment = roundEven(clamp(colour, 0.0, 1.0) * 255.0) / 255.0;',
                '}'].join('\n');
        },

        fogModeCount: 4,

        // A program of the two shaders' sources; what names it in the error when it does not link.
        linkProgram: function (gl, vertexSource, fragmentSource, what) {
            var program = gl.createProgram();
            var vertex = glimGl.compile(gl, gl.VERTEX_SHADER, vertexSource);
            var fragment = glimGl.compile(gl, gl.FRAGMENT_SHADER, fragmentSource);
            gl.attachShader(program, vertex);
            gl.attachShader(program, fragment);
            gl.linkProgram(program);
            gl.deleteShader(vertex);
            gl.deleteShader(fragment);
            if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
                throw new Error('the renderer\'s ' + what + ' does not link: ' + gl.getProgramInfoLog(program));
            }
            return program;
        },

        // The program of a kind and fog mode, its uniforms and the fog terms and texture unit it was last
        // given.
        link: function (gl, kind, fog) {
            var program = glimGl.linkProgram(gl, glimGl.vertexShader(kind, fog), glimGl.fragmentShader(kind, fog),
                                             'program');
            var uniforms = {};
            ['images', 'image', 'fogTerms', 'fogColour'].forEach(function (name) {
                uniforms[name] = gl.getUniformLocation(program, name);
            });
            gl.useProgram(program);
            if (kind === 2) {
                gl.uniform1iv(uniforms.images, Array.from({ length: glimGl.textureUnits }, function (_, i) {
                    return i;
                }));
            }
            // fog: the density, start, end and colour last given (none yet: NaN equals nothing).
            return { program: program, uniforms: uniforms, fog: new Float32Array(6).fill(NaN), unit: -1 };
        },

        fogModes: { 0: 0, 0x2601: 1, 0x0800: 2, 0x0801: 3 }, // GL_LINEAR, GL_EXP, GL_EXP2

        // A vertex array reading the attributes from buffer at stride bytes a vertex, with the shared
        // index buffer.
        vertexArrayOf: function (gl, buffer, attributes, stride) {
            var vertexArray = gl.createVertexArray();
            gl.bindVertexArray(vertexArray);
            gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
            attributes.forEach(function (a) {
                gl.enableVertexAttribArray(a.location);
                gl.vertexAttribPointer(a.location, a.size, a.type, false, stride, a.offset);
            });
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, glimGl.indexBuffer);
            gl.bindVertexArray(null);
            return vertexArray;
        },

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
            // What the runs last set; the program is unknown after anything else has drawn on the context.
            glimGl.applied = { blendSource: 0, blendDestination: 0, depthTest: 0, program: -1 };
        },

        // After the frame's last passes, which draw with programs, state and texture units of their own
        // (the post-pass may set anything): the renderer's state and its textures' units set again.
        restore: function (gl) {
            glimGl.reset(gl);
            Object.keys(glimGl.textures).forEach(function (unit) {
                gl.activeTexture(gl.TEXTURE0 + Number(unit));
                gl.bindTexture(gl.TEXTURE_2D, glimGl.textures[unit]);
            });
            gl.activeTexture(gl.TEXTURE0);
        },

        // The index pattern for at least quads quads, grown by doubling.
        indexQuads: function (gl, quads) {
            if (quads <= glimGl.indexedQuads) {
                return;
            }
            var count = Math.max(16384, glimGl.indexedQuads);
            while (count < quads) {
                count *= 2;
            }
            var corners = glimGl.quadCorners, indices = new Uint32Array(count * corners.length);
            for (var q = 0, i = 0; q < count; q++) {
                for (var c = 0; c < corners.length; c++) {
                    indices[i++] = 4 * q + corners[c];
                }
            }
            gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
            glimGl.indexedQuads = count;
        },

        // The blend pair compared as numbers: no string is made per run.
        applyRun: function (gl, words, floats, r) {
            var applied = glimGl.applied, at = glimGl.runAt;
            var source = words[r + at.blend], destination = words[r + at.blend + 1];
            if (source !== applied.blendSource || destination !== applied.blendDestination) {
                var wasOff = applied.blendSource === 0 && applied.blendDestination === 0;
                if (source === 0 && destination === 0) {
                    gl.disable(gl.BLEND);
                } else {
                    if (wasOff) {
                        gl.enable(gl.BLEND);
                    }
                    gl.blendFunc(source, destination);
                }
                applied.blendSource = source;
                applied.blendDestination = destination;
            }
            var depthTest = words[r + at.depthTest];
            if (depthTest !== applied.depthTest) {
                if (depthTest) {
                    gl.enable(gl.DEPTH_TEST);
                } else {
                    gl.disable(gl.DEPTH_TEST);
                }
                applied.depthTest = depthTest;
            }
            var texture = words[r + at.texture];
            var kind = texture === 0 ? 0 : texture > 0 ? 1 : 2;
            var fogMode = glimGl.fogModes[words[r + at.fogMode]] || 0;
            var which = kind * glimGl.fogModeCount + fogMode, program = glimGl.programs[which];
            if (which !== applied.program) {
                gl.useProgram(program.program);
                applied.program = which;
            }
            if (kind === 1 && program.unit !== texture - 1) {
                gl.uniform1i(program.uniforms.image, texture - 1);
                program.unit = texture - 1;
            }
            // The fog the program was last given, compared in place: no garbage made per run.
            var given = program.fog, terms = r + at.fogTerms;
            var same = true;
            for (var f = 0; same && fogMode !== 0 && f < 6; f++) {
                same = given[f] === floats[terms + f];
            }
            if (!same) {
                gl.uniform3f(program.uniforms.fogTerms, floats[terms], floats[terms + 1], floats[terms + 2]);
                gl.uniform3f(program.uniforms.fogColour, floats[terms + 3], floats[terms + 4], floats[terms + 5]);
                given.set(floats.subarray(terms, terms + 6));
            }
        },
    },

    // layout: the words of web/layout.h's rendererLayout.
    glimWebglStart__deps: ['$glimGl'],
    glimWebglStart: function (layout) {
        var gl = Module['glimContext'];
        if (!gl || typeof gl.bindVertexArray !== 'function') {
            throw new Error('the page gives the program no WebGL 2 context');
        }
        glimGl.context = gl;
        glimGl.programs = [];
        for (var kind = 0; kind < 3; kind++) {
            for (var fog = 0; fog < glimGl.fogModeCount; fog++) {
                glimGl.programs.push(glimGl.link(gl, kind, fog));
            }
        }
        var words = HEAP32, w = layout >> 2, attributes = 5;
        var stride = glimGl.vertexBytes = words[w++];
        var full = [];
        for (var a = 0; a < attributes; a++, w += 4) {
            full.push({ location: words[w], size: words[w + 1], type: words[w + 2], offset: words[w + 3] });
        }
        glimGl.runWords = words[w];
        glimGl.runAt = { blend: words[w + 1], depthTest: words[w + 2], texture: words[w + 3],
                         fogMode: words[w + 4], fogTerms: words[w + 5], first: words[w + 6],
                         count: words[w + 7] };
        glimGl.quadCorners = Array.from(words.subarray(w + 8, w + 14));
        w += 14;
        var plainStride = glimGl.plainVertexBytes = words[w];
        // The plain vertex holds the first two attributes, the position and the colour; the shader reads
        // the rest as the constants their disabled arrays give, which the plain runs' programs do not use.
        var plain = [Object.assign({}, full[0], { offset: words[w + 1] }),
                     Object.assign({}, full[1], { offset: words[w + 2] })];
        glimGl.indexBuffer = gl.createBuffer();
        glimGl.indexedQuads = 0;
        glimGl.buffer = gl.createBuffer();
        glimGl.vertexArray = glimGl.vertexArrayOf(gl, glimGl.buffer, full, stride);
        glimGl.plainBuffer = gl.createBuffer();
        glimGl.plainVertexArray = glimGl.vertexArrayOf(gl, glimGl.plainBuffer, plain, plainStride);
        glimGl.textures = {};
        glimGl.reset(gl);
        Module['glimSetPostPass'] = function (postPass) {
            glimFrame.postPass = postPass || null;
            glimFrame.configure(gl, glimFrame.width, glimFrame.height);
        };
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
        for (var unit = 0; unit < glimGl.textureUnits; unit++) {
            gl.activeTexture(gl.TEXTURE0 + unit);
            gl.bindTexture(gl.TEXTURE_2D, null);
        }
        gl.activeTexture(gl.TEXTURE0);
        glimFrame.release(gl);
        Object.keys(glimGl.textures).forEach(function (id) { gl.deleteTexture(glimGl.textures[id]); });
        gl.deleteVertexArray(glimGl.vertexArray);
        gl.deleteVertexArray(glimGl.plainVertexArray);
        gl.deleteBuffer(glimGl.buffer);
        gl.deleteBuffer(glimGl.plainBuffer);
        gl.deleteBuffer(glimGl.indexBuffer);
        glimGl.programs.forEach(function (program) { gl.deleteProgram(program.program); });
        glimGl.textures = {};
        glimGl.programs = [];
        glimGl.context = glimGl.vertexArray = glimGl.buffer = glimGl.indexBuffer = null;
        glimGl.plainVertexArray = glimGl.plainBuffer = null;
        glimGl.indexedQuads = 0;
        delete Module['glimSetPostPass'];
    },

    glimWebglDraw__deps: ['$glimGl'],
    glimWebglDraw: function (vertices, vertexCount, plainVertices, plainVertexCount, runs, runCount) {
        var gl = glimGl.context;
        glimFrame.bindTarget(gl);
        // Fresh storage for every flush: the draws of the last frame may still read the old, and
        // overwriting it in place makes ANGLE break its render pass to copy.
        if (vertexCount) {
            gl.bindBuffer(gl.ARRAY_BUFFER, glimGl.buffer);
            gl.bufferData(gl.ARRAY_BUFFER, HEAPU8, gl.STREAM_DRAW, vertices, vertexCount * glimGl.vertexBytes);
        }
        if (plainVertexCount) {
            gl.bindBuffer(gl.ARRAY_BUFFER, glimGl.plainBuffer);
            gl.bufferData(gl.ARRAY_BUFFER, HEAPU8, gl.STREAM_DRAW, plainVertices,
                          plainVertexCount * glimGl.plainVertexBytes);
        }
        gl.bindVertexArray(glimGl.vertexArray);
        glimGl.indexQuads(gl, Math.max(vertexCount, plainVertexCount) / 4);
        var words = HEAP32, floats = HEAPF32, at = glimGl.runAt, perQuad = glimGl.quadCorners.length;
        var bound = glimGl.vertexArray;
        for (var i = 0; i < runCount; i++) {
            var r = (runs >> 2) + i * glimGl.runWords;
            // A run is plain when it is drawn without texture and fog, as web/layout.h's plainRun says.
            var vertexArray = words[r + at.texture] === 0 && words[r + at.fogMode] === 0
                ? glimGl.plainVertexArray : glimGl.vertexArray;
            if (vertexArray !== bound) {
                gl.bindVertexArray(vertexArray);
                bound = vertexArray;
            }
            glimGl.applyRun(gl, words, floats, r);
            gl.drawElements(gl.TRIANGLES, words[r + at.count] / 4 * perQuad, gl.UNSIGNED_INT,
                            words[r + at.first] / 4 * perQuad * 4);
        }
    },

    glimWebglClear__deps: ['$glimGl'],
    glimWebglClear: function (colour, depth, red, green, blue, alpha) {
        var gl = glimGl.context;
        glimFrame.bindTarget(gl);
        gl.clearColor(red, green, blue, alpha);
        gl.clear((colour ? gl.COLOR_BUFFER_BIT : 0) | (depth ? gl.DEPTH_BUFFER_BIT : 0));
    },

    glimWebglColourMask__deps: ['$glimGl'],
    glimWebglColourMask: function (red, green, blue, alpha) {
        glimGl.context.colorMask(!!red, !!green, !!blue, !!alpha);
    },

    glimWebglViewport__deps: ['$glimGl'],
    glimWebglViewport: function (x, y, width, height) {
        glimFrame.viewport = [x, y, width, height];
        glimGl.context.viewport(x, y, width, height);
    },

    // One RGBA level, linear-filtered and repeating, as GL's defaults and the demo's filters make it, on
    // the texture unit that keeps it bound.
    glimWebglTexture__deps: ['$glimGl'],
    glimWebglTexture: function (unit, width, height, pixels) {
        var gl = glimGl.context;
        var texture = glimGl.textures[unit] || (glimGl.textures[unit] = gl.createTexture());
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8,
                      pixels);
        gl.activeTexture(gl.TEXTURE0);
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
