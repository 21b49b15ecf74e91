// The WebGL 2 side of the page's renderer: the shader programs of the fixed pipeline, the vertex buffers,
// the matrix palette and the textures, made on the context the page hands over (Module.glimContext) and
// deleted again by glimWebglRelease. The vertex shaders transform what the calls gave by the palette's
// matrices and widen the lines; each flush uploads the streams that changed since the same flush of the
// last frame and the palette, and draws its runs, setting only the state that changes from run to run.
// The frame goes to the canvas, or through the frame path (frame.js's part of this object, below) when it
// is supersampled or a post-pass is set. The texture units and the shaders' compiling and linking are
// handed to the page's own passes too (Module.glimFreeTextureUnit, Module.glimLinkPass).
mergeInto(LibraryManager.library, {
    $glimGl__deps: ['$glimFrame'],
    $glimGl: {
        context: null, programs: [], textures: {}, applied: {},
        // Each stream's layout as the wasm side hands it over (web/layout.h): its record's size and
        // attributes; the run's and the flush's words; the palette's shape.
        streams: null, runWords: 0, runAt: null, flushAt: null, paletteFloats: 0, paletteEntriesPerRow: 0,
        // For each slot (a flush's place in its frame) each stream's buffer and vertex array, kept from
        // frame to frame: a stream the wasm side finds unchanged is drawn from what the slot holds.
        slots: [],
        noAttributes: null, // the vertex array of the lines' draws, which read no attribute
        boundLines: null, // the lines' texture on its unit
        // Every face is a quad of four corners drawn through one index pattern (its corners, from the
        // layout), uploaded once for as many quads as the largest flush has had.
        quadCorners: null, indexBuffer: null, indexedQuads: 0,
        // The palette: an RGBA float texture of rows of entries, grown by doubling its rows.
        palette: null, paletteRows: 0,
        // The units: the demo's textures 0 to 15, each on its own, then the palette, the lines' texture,
        // then the frame path's; the page's passes take the ones after (Module.glimFreeTextureUnit).
        textureUnits: 16, paletteUnit: 16, linesUnit: 17, resolveUnit: 18, freeUnit: 19,
        lineStreams: 2, // the streams from this one on hold lines, in textures
        linesPerRow: 0,

        // What every vertex shader shares: its entry of the palette, the projection times the modelview
        // applied to a position with the terms summed in order (as the desktop's GL and, before, the CPU
        // did it), and the fog coordinate, the eye-space depth's magnitude.
        paletteSource: function () {
            var perRow = glimGl.paletteEntriesPerRow, texels = glimGl.paletteFloats / 4;
            return [
                'uniform highp sampler2D palette;',
                'vec4 c0, c1, c2, c3, fogRow;',
                'void fetchMatrix(float index) {',
                '    int entry = int(index);',
                '    ivec2 at = ivec2((entry % ' + perRow + ') * ' + texels + ', entry / ' + perRow + ');',
                '    c0 = texelFetch(palette, at, 0);',
                '    c1 = texelFetch(palette, at + ivec2(1, 0), 0);',
                '    c2 = texelFetch(palette, at + ivec2(2, 0), 0);',
                '    c3 = texelFetch(palette, at + ivec2(3, 0), 0);',
                '    fogRow = texelFetch(palette, at + ivec2(4, 0), 0);',
                '}',
                'vec4 clipOf(vec3 p) { return c0 * p.x + c1 * p.y + c2 * p.z + c3; }',
                'float fogOf(vec3 p) { return abs(fogRow.x * p.x + fogRow.y * p.y + fogRow.z * p.z + fogRow.w); }',
                ''].join('\n');
        },

        // The vertex shader passes on what the program of a kind and fog mode reads and no more: a
        // rasteriser on the CPU sets up and interpolates every value passed for every triangle and
        // fragment, and most of the demo's triangles are plain ones, which read the colour alone.
        faceShader: function (kind, fog) {
            var textured = kind !== 0, fogged = fog !== 0;
            return [
                '#version 300 es',
                'layout(location = 0) in vec3 position;',
                'layout(location = 1) in vec4 colour;',
                'layout(location = 2) in vec2 texCoord;',
                'layout(location = 3) in float matrixIndex;',
                'layout(location = 4) in float textureSlot;',
                'out vec4 vertexColour;',
                textured ? 'out vec2 vertexTexCoord;' : '',
                fogged ? 'out float vertexFog;' : '',
                textured ? 'flat out int vertexTexture;' : '',
                glimGl.paletteSource(),
                'void main() {',
                '    fetchMatrix(matrixIndex);',
                '    gl_Position = clipOf(position);',
                '    vertexColour = colour;',
                textured ? '    vertexTexCoord = texCoord;' : '',
                fogged ? '    vertexFog = fogOf(position);' : '',
                textured ? '    vertexTexture = int(textureSlot);' : '',
                '}'].join('\n');
        },

        // A line's six vertices: each fetches the line's record from the run's texture (web/layout.h's
        // words: the plain record is three texels, the full one four), and is its quad's corner of the
        // index pattern (0 and 3 at the first end, 1 and 2 at the second): the part behind the near plane
        // (z < -w) cut off, then half the width either side of it across its minor axis, in normalised
        // device coordinates where the viewport spans 2; a point (width 0) is the pixel square around its
        // end. What lies wholly behind the near plane is put outside the view.
        lineShader: function (kind, fog) {
            var textured = kind !== 0, fogged = fog !== 0, texels = textured || fogged ? 4 : 3;
            return [
                '#version 300 es',
                'uniform highp usampler2D lines;',
                'uniform int firstLine;',
                'uniform vec2 viewportSize;',
                'out vec4 vertexColour;',
                textured ? 'out vec2 vertexTexCoord;' : '',
                fogged ? 'out float vertexFog;' : '',
                textured ? 'flat out int vertexTexture;' : '',
                glimGl.paletteSource(),
                'const int corners[6] = int[6](' + glimGl.quadCorners.join(', ') + ');',
                'const vec4 outside = vec4(2.0, 2.0, 2.0, 1.0);',
                // Where the line from behind to front meets the near plane, as a share of the way.
                'float cutAt(vec4 behind, vec4 front) {',
                '    float db = behind.z + behind.w, df = front.z + front.w;',
                '    return db / (db - df);',
                '}',
                'void main() {',
                '    int line = firstLine + gl_VertexID / 6;',
                '    ivec2 at = ivec2((line % ' + glimGl.linesPerRow + ') * ' + texels + ', line / ' +
                    glimGl.linesPerRow + ');',
                '    uvec4 t0 = texelFetch(lines, at, 0), t1 = texelFetch(lines, at + ivec2(1, 0), 0);',
                '    uvec4 t2 = texelFetch(lines, at + ivec2(2, 0), 0);',
                texels === 4 ? '    uvec4 t3 = texelFetch(lines, at + ivec2(3, 0), 0);' : '',
                '    vec3 endA = uintBitsToFloat(t0.xyz), endB = uintBitsToFloat(uvec3(t0.w, t1.xy));',
                '    vec4 colourA = vec4(unpackHalf2x16(t1.z), unpackHalf2x16(t1.w));',
                '    vec4 colourB = vec4(unpackHalf2x16(t2.x), unpackHalf2x16(t2.y));',
                '    uint packed = ' + (texels === 4 ? 't3.z' : 't2.z') + ';',
                '    float lineWidth = float(packed >> 16);',
                textured ? '    vec2 texCoordA = uintBitsToFloat(t2.zw), texCoordB = uintBitsToFloat(t3.xy);' : '',
                textured ? '    int textureSlot = int(t3.w & 0xffffu);' : '',
                '    fetchMatrix(float(packed & 0xffffu));',
                '    vec4 a = clipOf(endA), b = clipOf(endB);',
                '    int corner = corners[gl_VertexID % 6];',
                '    bool atB = corner == 1 || corner == 2;',
                '    vec4 position;',
                '    float tA = 0.0, tB = 0.0;', // how far each end moved towards the other
                '    if (lineWidth == 0.0) {',
                '        float halfX = a.w / viewportSize.x, halfY = a.w / viewportSize.y;',
                '        position = a;',
                '        position.x += atB ? halfX : -halfX;',
                '        position.y += corner >= 2 ? halfY : -halfY;',
                '        if (a.z + a.w < 0.0) position = outside;',
                '    } else {',
                '        bool aBehind = a.z + a.w < 0.0, bBehind = b.z + b.w < 0.0;',
                '        vec4 givenA = a, givenB = b;',
                '        if (aBehind) tA = cutAt(givenA, givenB), a = givenA + tA * (givenB - givenA);',
                '        if (bBehind) tB = cutAt(givenB, givenA), b = givenB + tB * (givenA - givenB);',
                '        float dx = (b.x / b.w - a.x / a.w) * viewportSize.x;',
                '        float dy = (b.y / b.w - a.y / a.w) * viewportSize.y;',
                '        bool xMajor = abs(dx) >= abs(dy);',
                '        float halfWidth = lineWidth / (xMajor ? viewportSize.y : viewportSize.x);',
                '        position = atB ? b : a;',
                '        float offset = (corner < 2 ? -halfWidth : halfWidth) * position.w;',
                '        if (xMajor) position.y += offset; else position.x += offset;',
                '        if (aBehind && bBehind) position = outside;',
                '    }',
                // A cut end takes the values met where it was cut, as GL's clipping gives them.
                '    vertexColour = atB ? colourB + tB * (colourA - colourB) : colourA + tA * (colourB - colourA);',
                textured ? '    vertexTexCoord = atB ? texCoordB + tB * (texCoordA - texCoordB) : texCoordA + tA * (texCoordB - texCoordA);' : '',
                fogged ? '    float fogA = fogOf(endA), fogB = fogOf(endB);' : '',
                fogged ? '    vertexFog = atB ? fogB + tB * (fogA - fogB) : fogA + tA * (fogB - fogA);' : '',
                textured ? '    vertexTexture = textureSlot;' : '',
                '    gl_Position = position;',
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

        // A shader of type from source; what names it in the error when it does not compile.
        compile: function (gl, type, source, what) {
            var shader = gl.createShader(type);
            gl.shaderSource(shader, source);
            gl.compileShader(shader);
            if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
                throw new Error('the ' + what + '\'s shader does not compile: ' + gl.getShaderInfoLog(shader));
            }
            return shader;
        },

        // A program of the two shaders' sources: the one way the renderer, the frame path and the page's
        // passes make theirs.
        linkProgram: function (gl, vertexSource, fragmentSource, what) {
            var program = gl.createProgram();
            var vertex = glimGl.compile(gl, gl.VERTEX_SHADER, vertexSource, what);
            var fragment = glimGl.compile(gl, gl.FRAGMENT_SHADER, fragmentSource, what);
            gl.attachShader(program, vertex);
            gl.attachShader(program, fragment);
            gl.linkProgram(program);
            gl.deleteShader(vertex);
            gl.deleteShader(fragment);
            if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
                throw new Error('the ' + what + ' does not link: ' + gl.getProgramInfoLog(program));
            }
            return program;
        },

        // The program of a primitive (0 faces, 1 lines), kind and fog mode, its uniforms and the fog terms,
        // texture unit and viewport it was last given.
        link: function (gl, primitive, kind, fog) {
            var vertexSource = primitive === 0 ? glimGl.faceShader(kind, fog) : glimGl.lineShader(kind, fog);
            var program = glimGl.linkProgram(gl, vertexSource, glimGl.fragmentShader(kind, fog),
                                             'renderer\'s program');
            var uniforms = {};
            ['images', 'image', 'fogTerms', 'fogColour', 'palette', 'viewportSize', 'lines', 'firstLine']
                .forEach(function (name) { uniforms[name] = gl.getUniformLocation(program, name); });
            gl.useProgram(program);
            gl.uniform1i(uniforms.palette, glimGl.paletteUnit);
            gl.uniform1i(uniforms.lines, glimGl.linesUnit);
            if (kind === 2) {
                gl.uniform1iv(uniforms.images, Array.from({ length: glimGl.textureUnits }, function (_, i) {
                    return i;
                }));
            }
            // fog: the density, start, end and colour last given (none yet: NaN equals nothing).
            return { program: program, uniforms: uniforms, fog: new Float32Array(6).fill(NaN), unit: -1,
                     viewport: [0, 0], firstLine: 0 };
        },

        fogModes: { 0: 0, 0x2601: 1, 0x0800: 2, 0x0801: 3 }, // GL_LINEAR, GL_EXP, GL_EXP2

        // A slot's buffer and vertex array for each stream of faces (with the shared indices), and its
        // texture for each stream of lines.
        makeSlot: function (gl) {
            var slot = { buffers: [], vertexArrays: [], textures: [], rows: [] };
            glimGl.streams.forEach(function (layout, stream) {
                if (stream >= glimGl.lineStreams) {
                    slot.textures.push(null);
                    slot.rows.push(0);
                    slot.buffers.push(null);
                    slot.vertexArrays.push(glimGl.noAttributes);
                    return;
                }
                var buffer = gl.createBuffer(), vertexArray = gl.createVertexArray();
                gl.bindVertexArray(vertexArray);
                gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
                layout.attributes.forEach(function (a) {
                    gl.enableVertexAttribArray(a.location);
                    gl.vertexAttribPointer(a.location, a.size, a.type, false, layout.size, a.offset);
                });
                gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, glimGl.indexBuffer);
                gl.bindVertexArray(null);
                slot.buffers.push(buffer);
                slot.vertexArrays.push(vertexArray);
                slot.textures.push(null);
                slot.rows.push(0);
            });
            return slot;
        },

        // The first texels of an integer or float texture of width texels a row uploaded from the wasm heap
        // (four 32-bit words a texel, from the word at), the whole rows and what the last holds; the
        // texture made anew with twice the rows when it has too few.
        uploadRows: function (gl, texture, capacity, internal, format, type, heap, width, texels, at) {
            var rows = Math.ceil(texels / width), whole = Math.floor(texels / width), rest = texels - whole * width;
            if (rows > capacity) {
                var larger = Math.max(16, capacity);
                while (larger < rows) {
                    larger *= 2;
                }
                gl.deleteTexture(texture);
                texture = gl.createTexture();
                gl.bindTexture(gl.TEXTURE_2D, texture);
                gl.texStorage2D(gl.TEXTURE_2D, 1, internal, width, larger);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
                capacity = larger;
            } else {
                gl.bindTexture(gl.TEXTURE_2D, texture);
            }
            if (whole) {
                gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, whole, format, type, heap, at);
            }
            if (rest) {
                gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, whole, rest, 1, format, type, heap, at + whole * width * 4);
            }
            return { texture: texture, capacity: capacity };
        },

        // The palette's rows uploaded, on its own unit.
        uploadPalette: function (gl, palette, entries) {
            if (entries === 0) {
                return;
            }
            var texels = glimGl.paletteFloats / 4;
            gl.activeTexture(gl.TEXTURE0 + glimGl.paletteUnit);
            var kept = glimGl.uploadRows(gl, glimGl.palette, glimGl.paletteRows, gl.RGBA32F, gl.RGBA, gl.FLOAT, HEAPF32,
                                         glimGl.paletteEntriesPerRow * texels, entries * texels, palette >> 2);
            glimGl.palette = kept.texture;
            glimGl.paletteRows = kept.capacity;
            gl.activeTexture(gl.TEXTURE0);
        },

        // A slot's stream of lines uploaded as rows of its texture.
        uploadLines: function (gl, slot, stream, records, count) {
            var texels = glimGl.streams[stream].size / 16;
            gl.activeTexture(gl.TEXTURE0 + glimGl.linesUnit);
            var kept = glimGl.uploadRows(gl, slot.textures[stream], slot.rows[stream], gl.RGBA32UI, gl.RGBA_INTEGER,
                                         gl.UNSIGNED_INT, HEAPU32, glimGl.linesPerRow * texels, count * texels,
                                         records >> 2);
            slot.textures[stream] = kept.texture;
            slot.rows[stream] = kept.capacity;
            glimGl.boundLines = kept.texture;
            gl.activeTexture(gl.TEXTURE0);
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
            gl.activeTexture(gl.TEXTURE0 + glimGl.paletteUnit);
            gl.bindTexture(gl.TEXTURE_2D, glimGl.palette);
            gl.activeTexture(gl.TEXTURE0 + glimGl.linesUnit);
            gl.bindTexture(gl.TEXTURE_2D, glimGl.boundLines);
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
        applyRun: function (gl, words, floats, r, viewportWidth, viewportHeight) {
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
            var primitive = words[r + at.stream] >= glimGl.lineStreams ? 1 : 0;
            var which = (primitive * 3 + kind) * glimGl.fogModeCount + fogMode, program = glimGl.programs[which];
            if (which !== applied.program) {
                gl.useProgram(program.program);
                applied.program = which;
            }
            if (primitive === 1 && (program.viewport[0] !== viewportWidth || program.viewport[1] !== viewportHeight)) {
                gl.uniform2f(program.uniforms.viewportSize, viewportWidth, viewportHeight);
                program.viewport = [viewportWidth, viewportHeight];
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
            return program;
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
        var words = HEAP32, w = layout >> 2, streamCount = 4;
        glimGl.streams = [];
        for (var s = 0; s < streamCount; s++) {
            var size = words[w], count = words[w + 1], attributes = [];
            w += 2;
            for (var a = 0; a < count; a++, w += 4) {
                attributes.push({ location: words[w], size: words[w + 1], type: words[w + 2], offset: words[w + 3] });
            }
            glimGl.streams.push({ size: size, attributes: attributes });
        }
        glimGl.runWords = words[w];
        glimGl.runAt = { blend: words[w + 1], depthTest: words[w + 2], texture: words[w + 3],
                         fogMode: words[w + 4], fogTerms: words[w + 5], stream: words[w + 6],
                         first: words[w + 7], count: words[w + 8] };
        glimGl.quadCorners = Array.from(words.subarray(w + 9, w + 15));
        w += 15;
        glimGl.flushAt = { slot: words[w + 1], unchanged: words[w + 2], records: words[w + 3],
                           counts: words[w + 4], palette: words[w + 5], paletteEntries: words[w + 6],
                           runs: words[w + 7], runCount: words[w + 8], viewport: words[w + 9] };
        glimGl.paletteFloats = words[w + 10];
        glimGl.paletteEntriesPerRow = words[w + 11];
        glimGl.linesPerRow = words[w + 12];
        glimGl.programs = [];
        for (var primitive = 0; primitive < 2; primitive++) {
            for (var kind = 0; kind < 3; kind++) {
                for (var fog = 0; fog < glimGl.fogModeCount; fog++) {
                    glimGl.programs.push(glimGl.link(gl, primitive, kind, fog));
                }
            }
        }
        glimGl.indexBuffer = gl.createBuffer();
        glimGl.indexedQuads = 0;
        glimGl.noAttributes = gl.createVertexArray();
        glimGl.boundLines = null;
        glimGl.slots = [];
        glimGl.palette = null;
        glimGl.paletteRows = 0;
        glimGl.textures = {};
        glimGl.reset(gl);
        Module['glimSetPostPass'] = function (postPass) {
            glimFrame.postPass = postPass || null;
            glimFrame.configure(gl, glimFrame.width, glimFrame.height);
        };
        Module['glimFreeTextureUnit'] = glimGl.freeUnit;
        Module['glimLinkPass'] = function (fragmentSource, what) {
            return glimGl.linkProgram(gl, glimFrame.passVertexShader, fragmentSource, what);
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
        for (var unit = 0; unit <= glimGl.linesUnit; unit++) {
            gl.activeTexture(gl.TEXTURE0 + unit);
            gl.bindTexture(gl.TEXTURE_2D, null);
        }
        gl.activeTexture(gl.TEXTURE0);
        glimFrame.release(gl);
        Object.keys(glimGl.textures).forEach(function (id) { gl.deleteTexture(glimGl.textures[id]); });
        glimGl.slots.forEach(function (slot) {
            slot.vertexArrays.slice(0, glimGl.lineStreams).forEach(function (vertexArray) {
                gl.deleteVertexArray(vertexArray);
            });
            slot.buffers.forEach(function (buffer) { gl.deleteBuffer(buffer); });
            slot.textures.forEach(function (texture) { gl.deleteTexture(texture); });
        });
        gl.deleteVertexArray(glimGl.noAttributes);
        gl.deleteBuffer(glimGl.indexBuffer);
        gl.deleteTexture(glimGl.palette);
        glimGl.programs.forEach(function (program) { gl.deleteProgram(program.program); });
        glimGl.textures = {};
        glimGl.programs = [];
        glimGl.slots = [];
        glimGl.context = glimGl.indexBuffer = glimGl.palette = glimGl.noAttributes = glimGl.boundLines = null;
        glimGl.indexedQuads = glimGl.paletteRows = 0;
        delete Module['glimSetPostPass'];
        delete Module['glimFreeTextureUnit'];
        delete Module['glimLinkPass'];
    },

    // flush: web/layout.h's Flush. Fresh storage for every stream of faces uploaded: the draws of the last
    // frame may still read the old, and overwriting it in place makes ANGLE break its render pass to copy.
    glimWebglDraw__deps: ['$glimGl'],
    glimWebglDraw: function (flush) {
        var gl = glimGl.context, words = HEAP32, floats = HEAPF32, f = flush >> 2, at = glimGl.flushAt;
        glimFrame.bindTarget(gl);
        var slotIndex = words[f + at.slot], unchanged = words[f + at.unchanged];
        var slot = glimGl.slots[slotIndex] || (glimGl.slots[slotIndex] = glimGl.makeSlot(gl));
        var mostCorners = 0;
        for (var s = 0; s < glimGl.streams.length; s++) {
            var count = words[f + at.counts + s], records = words[f + at.records + s];
            if (count && !(unchanged & (1 << s))) {
                if (s < glimGl.lineStreams) {
                    gl.bindBuffer(gl.ARRAY_BUFFER, slot.buffers[s]);
                    gl.bufferData(gl.ARRAY_BUFFER, HEAPU8, gl.STREAM_DRAW, records, count * glimGl.streams[s].size);
                } else {
                    glimGl.uploadLines(gl, slot, s, records, count);
                }
            }
            if (s < glimGl.lineStreams) {
                mostCorners = Math.max(mostCorners, count);
            }
        }
        glimGl.uploadPalette(gl, words[f + at.palette], words[f + at.paletteEntries]);
        gl.bindVertexArray(slot.vertexArrays[0]);
        glimGl.indexQuads(gl, mostCorners / 4);
        var bound = slot.vertexArrays[0];
        var runAt = glimGl.runAt, perQuad = glimGl.quadCorners.length, runs = words[f + at.runs] >> 2;
        var viewportWidth = words[f + at.viewport], viewportHeight = words[f + at.viewport + 1];
        for (var i = 0, runCount = words[f + at.runCount]; i < runCount; i++) {
            var r = runs + i * glimGl.runWords;
            var stream = words[r + runAt.stream], first = words[r + runAt.first], n = words[r + runAt.count];
            if (slot.vertexArrays[stream] !== bound) {
                bound = slot.vertexArrays[stream];
                gl.bindVertexArray(bound);
            }
            var program = glimGl.applyRun(gl, words, floats, r, viewportWidth, viewportHeight);
            if (stream < glimGl.lineStreams) {
                gl.drawElements(gl.TRIANGLES, n / 4 * perQuad, gl.UNSIGNED_INT, first / 4 * perQuad * 4);
            } else {
                // Each line is six vertices of no attributes, which fetch it from the texture.
                if (glimGl.boundLines !== slot.textures[stream]) {
                    gl.activeTexture(gl.TEXTURE0 + glimGl.linesUnit);
                    gl.bindTexture(gl.TEXTURE_2D, slot.textures[stream]);
                    gl.activeTexture(gl.TEXTURE0);
                    glimGl.boundLines = slot.textures[stream];
                }
                if (program.firstLine !== first) {
                    gl.uniform1i(program.uniforms.firstLine, first);
                    program.firstLine = first;
                }
                gl.drawArrays(gl.TRIANGLES, 0, n * perQuad);
            }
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
