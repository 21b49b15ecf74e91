const lib = require('./lib');
const path = require('path');
const sleep = ms => new Promise(r => setTimeout(r, ms));
(async function () {
  const pulse = await lib.startPulse();
  const site = await lib.serve(path.join(lib.webBuild, 'site'));
  const browser = await lib.launch({ heard: true });
  const { page } = await lib.openPage(browser, site.url);
  await page.waitForFunction('window.glim.musicState === "ready" && document.getElementById("notice-text").textContent.startsWith("Click")', {timeout: 60000});
  await page.click('#notice');
  await page.waitForFunction('window.glim.clock === "audio" && window.glimDemoTimeMs() > 500', {timeout: 30000});
  const probe = () => page.evaluate(() => { const c = window.glim.audio.context; const s = c.getOutputTimestamp(); const now = performance.now();
    return JSON.stringify({ from: window.glim.heardFrom, ct: c.currentTime.toFixed(4), sct: s.contextTime.toFixed(4), lag: (now - s.performanceTime).toFixed(1), lat: c.outputLatency, heardStamp: (s.contextTime + (now - s.performanceTime)/1000).toFixed(4), heardCur: (c.currentTime - c.outputLatency).toFixed(4), pic: (window.glimDemoTimeMs()/985 + window.glim.startTime).toFixed(4) }); });
  await page.evaluate('location.hash="#t=40"'); await sleep(1500);
  for (let i = 0; i < 3; i++) { console.log('jump', await probe()); await sleep(200); }
  await page.keyboard.press('k'); await sleep(5000); console.log('paused', await probe());
  await page.keyboard.press('k'); await sleep(1500);
  for (let i = 0; i < 3; i++) { console.log('resume', await probe()); await sleep(200); }
  await browser.close(); site.close(); pulse.stop();
})().catch(e => { console.error(e); process.exit(1); });
