// The page's modules import one way: no module reaches itself again through its imports, and every
// import names a module that is there (the chapters are written by the build, beside the others).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const pageDir = fileURLToPath(new URL('../../../web/page/', import.meta.url));
const builtModules = new Set(['chapters.js']);
const importPattern = /(?:\bfrom\s*|\bimport\s*\(\s*|^import\s*)'(\.[^']+)'/gm;

// Each module of the page by its path under web/page, with the modules it imports.
function importGraph() {
    const graph = new Map();
    const visit = function (dir) {
        for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
            const file = path.join(dir, entry.name);
            if (entry.isDirectory()) {
                visit(file);
            } else if (entry.name.endsWith('.js')) {
                const source = fs.readFileSync(file, 'utf8');
                const imported = Array.from(source.matchAll(importPattern), function (match) {
                    return path.relative(pageDir, path.resolve(dir, match[1]));
                });
                graph.set(path.relative(pageDir, file), imported);
            }
        }
    };
    visit(pageDir);
    return graph;
}

// The first circle of imports found, as the modules along it, or null.
function circle(graph) {
    const state = new Map(); // 'open' while a module's imports are being followed, then 'done'
    const follow = function (name, trail) {
        if (state.get(name) === 'open') {
            return trail.slice(trail.indexOf(name)).concat(name);
        }
        if (state.get(name) === 'done') {
            return null;
        }
        state.set(name, 'open');
        for (const next of graph.get(name) || []) {
            const found = follow(next, trail.concat(name));
            if (found) {
                return found;
            }
        }
        state.set(name, 'done');
        return null;
    };
    for (const name of graph.keys()) {
        const found = follow(name, []);
        if (found) {
            return found;
        }
    }
    return null;
}

test('no module of the page imports itself round about', function () {
    const found = circle(importGraph());
    assert.equal(found, null, found && 'a circle of imports: ' + found.join(' -> '));
});

test('every import of the page names a module of the page', function () {
    const graph = importGraph();
    for (const [name, imported] of graph) {
        for (const other of imported) {
            assert.ok(graph.has(other) || builtModules.has(other), name + ' imports ' + other);
        }
    }
});
