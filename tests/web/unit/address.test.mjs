// The page's address read without a browser: each test value at its bounds and one step past them, the
// sentence that refuses a value, and the #t= moment read and kept to the scheduled part.
import assert from 'node:assert/strict';
import test from 'node:test';

import { keptMoment, readAddress, readMoment } from '../../../web/page/address.js';

function read(search, hash) {
    return readAddress({ search: search, hash: hash || '' });
}

function refusal(words) {
    return 'This test address cannot be drawn: ' + words + '.';
}

const atWords = 'at wants seconds from 0 to 3600, not ';
const fpsWords = 'fps wants a whole number from 1 to 1000, not ';
const sizeWords = 'size wants WIDTHxHEIGHT, each from 1 to 8192, not ';

// The ranges are those of the capture tool's --from and --to, --fps and --size.
const bounds = [
    // query                        taken                              refused with
    ['at=0',                        { at: 0 },                         null],
    ['at=3600',                     { at: 3600 },                      null],
    ['at=3600.001',                 null,                              atWords + '3600.001'],
    ['at=-0.001',                   null,                              atWords + '-0.001'],
    ['at=12.25',                    { at: 12.25 },                     null],
    ['at=1&fps=1',                  { fps: 1 },                        null],
    ['at=1&fps=0',                  null,                              fpsWords + '0'],
    ['at=1&fps=1000',               { fps: 1000 },                     null],
    ['at=1&fps=1001',               null,                              fpsWords + '1001'],
    ['at=1&fps=29.97',              null,                              fpsWords + '29.97'],
    ['at=1&size=1x1',               { width: 1, height: 1 },           null],
    ['at=1&size=0x480',             null,                              sizeWords + '0x480'],
    ['at=1&size=640x0',             null,                              sizeWords + '640x0'],
    ['at=1&size=8192X8192',         { width: 8192, height: 8192 },     null],
    ['at=1&size=8193x480',          null,                              sizeWords + '8193x480'],
    ['at=1&size=640x8193',          null,                              sizeWords + '640x8193'],
];

test('each test value is taken at its bounds and refused in words one step past them', function () {
    for (const [query, taken, refused] of bounds) {
        const address = read('?' + query);
        assert.equal(address.test, true, query);
        if (taken) {
            assert.equal(address.problem, null, query);
            for (const [name, value] of Object.entries(taken)) {
                assert.equal(address[name], value, query + ': ' + name);
            }
        } else {
            assert.equal(address.problem, refusal(refused), query);
        }
    }
});

test('the values left out take the defaults, and every bad value is named in one sentence', function () {
    const plain = read('?at=5&jump&reduce-flashing');
    assert.deepEqual(plain, { test: true, at: 5, fps: 60, jump: true, width: 640, height: 480,
                              reduceFlashing: true, moment: {}, problem: null });
    assert.equal(read('?at=&fps=0&size=0x0').problem,
                 refusal(atWords + 'nothing; ' + fpsWords + '0; ' + sizeWords + '0x0'));
    assert.equal(read('?at=%0A&fps=' + 'x'.repeat(50)).problem,
                 refusal(atWords + '%0A; ' + fpsWords + 'x'.repeat(40) + '\u2026'));
});

test('without at the test values are not looked at', function () {
    const address = read('?fps=0&size=0x0&jump', '#t=7');
    assert.equal(address.test, false);
    assert.equal(address.problem, null);
    assert.equal(address.fps, 60);
    assert.equal(address.width, 640);
    assert.deepEqual(address.moment, { seconds: 7 });
});

test('a #t= moment is a signed number of seconds, anything else is set aside in words', function () {
    const cases = [
        ['',                 {}],
        ['#top',             {}],
        ['#t=12.5',          { seconds: 12.5 }],
        ['#t=-3',            { seconds: -3 }],
        ['#t=%31%30',        { seconds: 10 }],
        ['#t=',              { bad: 'nothing' }],
        ['#t=1e3',           { bad: '1e3' }],
        ['#t=%E0%A4%A',      { bad: '%E0%A4%A' }],
        ['#t=%07',           { bad: '%07' }],
    ];
    for (const [hash, moment] of cases) {
        assert.deepEqual(readMoment(hash), moment, hash);
    }
});

test('a moment is kept from the start to the end of the scheduled part', function () {
    const end = 183.757;
    const cases = [[-0.001, 0], [0, 0], [90, 90], [end, end], [end + 0.001, end]];
    for (const [seconds, kept] of cases) {
        assert.equal(keptMoment(seconds, end), kept, String(seconds));
    }
});
