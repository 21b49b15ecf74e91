// The page's one WebGL 2 context: thirty runs one after the other (start, a moment of the demo, Escape)
// share it, and every fresh program deletes nothing of the next one's while the old one leaves nothing
// behind, so that the WebGL objects alive stay as many as one program makes. And a browser that gives
// no WebGL 2 gets a message in words, not a blank or endless page.
'use strict';

const assert = require('assert');
const path = require('path');
const lib = require('./lib');

const runs = 30;

// Counts the contexts the page gets and the WebGL objects alive, by kind, in window.glimObjects.
function countObjects() {
    window.glimContexts = 0;
    window.glimObjects = {};
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type) {
        const known = this.glimHasContext;
        const context = getContext.apply(this, arguments);
        if (context && !known) {
            window.glimContexts++;
            this.glimHasContext = true;
        }
        return context;
    };
    const kinds = ['Buffer', 'Texture', 'Program', 'Shader', 'VertexArray', 'Framebuffer', 'Renderbuffer'];
    for (const kind of kinds) {
        const proto = WebGL2RenderingContext.prototype;
        const create = proto['create' + kind];
        const remove = proto['delete' + kind];
        window.glimObjects[kind] = 0;
        proto['create' + kind] = function () {
            window.glimObjects[kind]++;
            return create.apply(this, arguments);
        };
        proto['delete' + kind] = function (object) {
            if (object) {
                window.glimObjects[kind]--;
            }
            return remove.apply(this, arguments);
        };
    }
}

lib.runCheck(path.join(lib.webBuild, 'site'), {}, async function (url, browser) {
    const { page, messages } = await lib.openPage(browser, 'about:blank');
    await page.evaluateOnNewDocument(countObjects);
    await page.goto(url);
    const alive = [];
    for (let run = 0; run < runs; run++) {
        await page.waitForFunction(
            'window.glim.module && window.glim.lastFrameMs === -1 && !window.glim.running', { timeout: 60000 });
        alive.push(await page.evaluate('JSON.stringify(window.glimObjects)'));
        await page.click('#notice');
        await page.waitForFunction('window.glim.lastFrameMs > 100', { timeout: 60000 });
        await page.keyboard.press('Escape');
        await page.waitForFunction('window.glim.ended === true && !window.glim.running');
    }
    const contexts = await page.evaluate('window.glimContexts');
    console.log(runs + ' runs, ' + contexts + ' context(s); WebGL objects alive in the first run ' +
                alive[0] + ', in the last ' + alive[runs - 1]);
    assert.strictEqual(contexts, 1, 'one context for every run');
    assert.ok(alive.every(function (a) { return a === alive[0]; }), 'as many objects alive in every run');
    assert.deepStrictEqual(messages.filter(function (m) { return m.type === 'error'; }), []);
    await page.close();

    // Without WebGL 2 the page says what is missing and what can be done.
    const bare = await browser.newPage();
    await bare.evaluateOnNewDocument(function () {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type) {
            return type === 'webgl2' ? null : getContext.apply(this, arguments);
        };
    });
    await bare.goto(url);
    const notice = await bare.evaluate(function () {
        const notice = document.getElementById('notice');
        return notice.hidden ? '' : document.getElementById('notice-text').textContent;
    });
    console.log('without WebGL 2: ' + notice);
    assert.ok(/WebGL 2/.test(notice) && /settings/.test(notice) && /Firefox/.test(notice), notice);
    console.log('ok');
});
