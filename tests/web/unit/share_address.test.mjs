// The link preview's whole address: web/share_address.cmake on a copy of the page's html, with an address
// and without a usable one.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const script = path.join(sourceDir, 'web', 'share_address.cmake');

function shared(address) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-share-'));
    try {
        const file = path.join(dir, 'index.html');
        fs.copyFileSync(path.join(sourceDir, 'web', 'page', 'index.html'), file);
        const run = spawnSync('cmake', ['-DFILE=' + file, '-DADDRESS=' + address, '-P', script],
                              { encoding: 'utf8' });
        return { status: run.status, error: run.stderr, page: fs.readFileSync(file, 'utf8') };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

function meta(page, property) {
    const found = page.match(new RegExp('<meta property="' + property + '" content="([^"]*)">', 'g')) || [];
    return found.map(function (tag) { return tag.match(/content="([^"]*)"/)[1]; });
}

test('an address makes the preview image whole and names the page', function () {
    const { status, page } = shared('https://example.org/demos/glim/');
    assert.equal(status, 0);
    assert.deepEqual(meta(page, 'og:image'), ['https://example.org/demos/glim/preview.jpg']);
    assert.deepEqual(meta(page, 'og:url'), ['https://example.org/demos/glim/']);
    assert.deepEqual(meta(page, 'og:image:width'), ['1200'], 'the rest of the head stays');
});

test('an address that is not a folder of an http site is refused, the page untouched', function () {
    const original = fs.readFileSync(path.join(sourceDir, 'web', 'page', 'index.html'), 'utf8');
    for (const address of ['https://example.org/glim', 'example.org/glim/', 'ftp://example.org/', 'https://a b/',
                           'https://example.org/"><script>/']) {
        const { status, error, page } = shared(address);
        assert.notEqual(status, 0, address);
        assert.match(error, /must be an http or https URL ending in \//, address);
        assert.equal(page, original, address);
    }
});
