// The page's chapters module as the host build's glim-web-chapters writes it from the timeline (the
// build named by GLIM_HOST_BUILD, else build/): the chapters in order, and the scheduled part's end in
// the time heard, the first whole millisecond heard that shows the end titles.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const hostBuild = process.env.GLIM_HOST_BUILD || path.join(sourceDir, 'build');
const factors = [0.985, 1, 0.5, 1.25]; // demo time per second heard: the program's, and others either side

async function writtenModule() {
    const tool = path.join(hostBuild, 'glim-web-chapters');
    assert.ok(fs.existsSync(tool), 'no ' + tool + ': build it, or name a build in GLIM_HOST_BUILD');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glim-chapters-'));
    try {
        const file = path.join(dir, 'chapters.mjs');
        execFileSync(tool, [file]);
        return await import(pathToFileURL(file).href);
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

test('the chapters start in order, the first at the demo start', async function () {
    const { chapters } = await writtenModule();
    assert.equal(chapters[0].ms, 0);
    for (let i = 1; i < chapters.length; i++) {
        assert.ok(chapters[i].ms > chapters[i - 1].ms, chapters[i].name);
    }
});

test('the scheduled part ends on the first whole millisecond heard of the end titles', async function () {
    const { chapterSeconds, chapters, scheduledEndSeconds } = await writtenModule();
    const endTitles = chapters[chapters.length - 1];
    for (const factor of factors) {
        const end = scheduledEndSeconds(factor) * 1000, start = chapterSeconds(endTitles, factor) * 1000;
        const endMs = Math.round(end);
        assert.ok(Math.abs(end - endMs) < 1e-6, end + ' ms is whole');
        assert.ok(endMs > start - 1e-6 && endMs - 1 < start, endMs + ' ms for the end titles at ' + start);
    }
});

test('a whole run holds the scheduled part and then the end titles alone', async function () {
    const { scheduledEndSeconds, wholeRunSeconds } = await writtenModule();
    const programFactor = factors[0];
    assert.ok(Number.isInteger(wholeRunSeconds), String(wholeRunSeconds));
    assert.ok(wholeRunSeconds > scheduledEndSeconds(programFactor),
              wholeRunSeconds + ' s against the scheduled end at ' + scheduledEndSeconds(programFactor) + ' s');
});
