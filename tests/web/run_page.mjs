// Loads a Quola game page in headless Chromium (through puppeteer-core, from a static
// server of its own on 127.0.0.1) and waits until the page title says
// "QUOLA EXIT <status>". Every console line of the page is printed as "| line". Passes
// (exit status 0) when the status is the expected one and every expected line was seen.
//
//   node run_page.mjs --root DIR --page PATH [--query TEXT] [--exit STATUS] [--timeout S]
//                     [--loads N] [--expect REGEX]... [--reject REGEX]... [--audio-frames N]
//                     [--hold KEY --after REGEX --until REGEX]
//
// --root       the folder served (the page's files and anything they load)
// --page       the page's path under the root (e.g. test_module/index.html)
// --query      the page address's query (QUOLA_DEMO_SECONDS=3): the host's environment
// --exit       the status the host must end with (default 0)
// --timeout    seconds each load may take until the title tells the status (default 60)
// --loads      loads of the page one after another in the same browser profile (default
//              1); "{load}" in an expected line is the load's number, from 1
// --expect     a regular expression some console line of each load must match, in the
//              order given (a line matched once is not matched again)
// --reject     a regular expression no console line of any load may match
// --audio-frames  that many sample frames at least must pass through Web Audio after the
//              game's sound node (a tap counts them in real time), not all of them silent
// --hold       a key (puppeteer's name, e.g. KeyH) pressed once a console line matches
//              --after and held until one matches --until: the game sees it in a frame
//              however slowly frames come
//
// The page's start overlay is clicked, as a player would (browsers play sound only
// after a click). Environment: CHROMIUM (default /usr/bin/chromium), QUOLA_WEB_NODE_MODULES
// (the node_modules folder that holds puppeteer-core; scripts/web-deps prints it).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { createRequire } from 'node:module';

// puppeteer-core from the folder scripts/web-deps installed it in.
const nodeModules = process.env.QUOLA_WEB_NODE_MODULES || path.join(os.homedir(), '.cache/quola-web/node/node_modules');
const puppeteer = createRequire(path.join(nodeModules, 'loader.js'))('puppeteer-core');

function parseArguments(argv) {
  const options = { query: '', exit: '0', timeout: 60, loads: 1, expect: [], reject: [], audioFrames: 0, hold: null };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    const value = argv[i + 1];
    if (value === undefined) throw new Error(`${name} needs a value`);
    i++;
    switch (name) {
      case '--root': options.root = path.resolve(value); break;
      case '--page': options.page = value; break;
      case '--query': options.query = value; break;
      case '--exit': options.exit = value; break;
      case '--timeout': options.timeout = Number(value); break;
      case '--loads': options.loads = Number(value); break;
      case '--expect': options.expect.push(value); break;
      case '--reject': options.reject.push(value); break;
      case '--audio-frames': options.audioFrames = Number(value); break;
      case '--hold': options.hold = value; break;
      case '--after': options.after = value; break;
      case '--until': options.until = value; break;
      default: throw new Error(`unknown option ${name}`);
    }
  }
  if (!options.root || !options.page) throw new Error('--root and --page are needed');
  if (!(options.timeout > 0) || !(options.loads >= 1)) throw new Error('bad --timeout or --loads');
  if (options.hold && (!options.after || !options.until)) throw new Error('--hold needs --after and --until');
  return options;
}

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png',
};

// A static server of the root folder; never a path outside it.
function serve(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const file = path.resolve(root, '.' + decodeURIComponent(url.pathname));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// Puts a counting node after SDL's sound node, once SDL has made it: it passes the sound
// on unchanged and counts the frames and their energy that reach the browser's output.
function installAudioTap() {
  const state = (window.quolaAudioTap = { frames: 0, sumSquares: 0, samples: 0, installed: false });
  const timer = setInterval(() => {
    const sdl = window.Module && Module.SDL2;
    const node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!node || !sdl.audioContext) return;
    clearInterval(timer);
    const context = sdl.audioContext;
    const channels = node.channelCount || 2;
    const tap = context.createScriptProcessor(node.bufferSize || 4096, channels, channels);
    tap.onaudioprocess = (event) => {
      for (let c = 0; c < event.outputBuffer.numberOfChannels; c++) {
        const input = event.inputBuffer.getChannelData(c);
        event.outputBuffer.getChannelData(c).set(input);
        for (let i = 0; i < input.length; i++) state.sumSquares += input[i] * input[i];
        state.samples += input.length;
      }
      state.frames += event.inputBuffer.length;
    };
    node.disconnect();
    node.connect(tap);
    tap.connect(context.destination);
    state.installed = true;
  }, 20);
}

// Resolves once a console line (of those so far or to come) matches re; rejects at the deadline.
function lineMatching(lines, re, deadline) {
  return new Promise((resolve, reject) => {
    const poll = () => {
      if (lines.some((line) => re.test(line))) resolve();
      else if (Date.now() > deadline) reject(new Error(`no console line matched /${re.source}/ in time`));
      else setTimeout(poll, 20);
    };
    poll();
  });
}

async function loadOnce(browser, url, options, load) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (message) => {
    const text = message.text();
    lines.push(text);
    console.log(`| ${text}`);
  });
  page.on('pageerror', (error) => {
    lines.push(`page error: ${error.message}`);
    console.log(`| page error: ${error.message}`);
  });
  if (options.audioFrames > 0) await page.evaluateOnNewDocument(installAudioTap);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#quola-start', { timeout: 10000 });
  await page.click('#quola-start');
  const failures = [];
  if (options.hold) {
    const deadline = Date.now() + options.timeout * 1000;
    try {
      await lineMatching(lines, new RegExp(options.after), deadline);
      await page.keyboard.down(options.hold);
      await lineMatching(lines, new RegExp(options.until), deadline);
    } catch (error) {
      failures.push(`load ${load}: holding ${options.hold}: ${error.message}`);
    }
    await page.keyboard.up(options.hold);
  }
  let title = '';
  try {
    await page.waitForFunction(() => document.title.startsWith('QUOLA EXIT '), {
      timeout: options.timeout * 1000, polling: 50,
    });
    title = await page.title();
  } catch (error) {
    title = `(no exit after ${options.timeout} s; the title is "${await page.title()}")`;
  }
  const status = title.startsWith('QUOLA EXIT ') ? title.slice('QUOLA EXIT '.length) : null;
  if (status !== options.exit) failures.push(`load ${load}: ended with ${status === null ? title : status}, not ${options.exit}`);
  let from = 0;
  for (const pattern of options.expect) {
    const re = new RegExp(pattern.replaceAll('{load}', String(load)));
    const at = lines.findIndex((line, i) => i >= from && re.test(line));
    if (at < 0) failures.push(`load ${load}: no console line matches /${re.source}/ (after line ${from})`);
    else from = at + 1;
  }
  for (const pattern of options.reject) {
    const re = new RegExp(pattern);
    const bad = lines.filter((line) => re.test(line));
    if (bad.length) failures.push(`load ${load}: ${bad.length} console lines match /${re.source}/, the first: ${bad[0]}`);
  }
  if (options.audioFrames > 0) {
    const tap = await page.evaluate(() => window.quolaAudioTap);
    const rms = tap.samples ? Math.sqrt(tap.sumSquares / tap.samples) : 0;
    console.log(`audio: ${tap.frames} frames reached Web Audio, RMS ${rms.toFixed(4)}`);
    if (!tap.installed) failures.push(`load ${load}: the game made no sound node`);
    else if (tap.frames < options.audioFrames) failures.push(`load ${load}: ${tap.frames} sound frames, fewer than ${options.audioFrames}`);
    else if (!(rms > 0)) failures.push(`load ${load}: the sound was silent`);
  }
  await page.close();
  return failures;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const server = await serve(options.root);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quola-web-profile-'));
  let browser;
  let failures = [];
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      userDataDir: profile,
      args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
        '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--disable-gpu-sandbox'],
    });
    const url = `http://127.0.0.1:${server.address().port}/${options.page}${options.query ? '?' + options.query : ''}`;
    for (let load = 1; load <= options.loads; load++) {
      console.log(`== ${url} (load ${load} of ${options.loads})`);
      failures = failures.concat(await loadOnce(browser, url, options, load));
    }
  } finally {
    if (browser) await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (failures.length) {
    for (const f of failures) console.log(`FAIL: ${f}`);
    process.exit(1);
  }
  console.log(`PASS: ${options.page}`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
