// Runs one folder in DOSBox-X (the WebAssembly build of the npm package
// `emulators`) under Node: every file of the folder becomes a file of drive C:,
// the emulator runs RUN.BAT, and once the batch file echoes the end marker the
// files of drive C: are written back into the folder.
// Usage: node run_dosbox_x.js EMULATORS_DIST FOLDER [TIMEOUT_SECONDS]
// Exit status: 0 done, 3 the emulator aborted on its own (worth a retry),
// 1 any other failure (no end marker in time, a file that cannot be read).
"use strict";
const fs = require("fs");
const path = require("path");

const [distArgument, folderArgument, timeoutText] = process.argv.slice(2);
const dist = path.resolve(distArgument);
const folder = path.resolve(folderArgument);
const timeoutMs = 1000 * Number(timeoutText || 120);
const endMarker = "VANTREL-RUN-ENDED";
// The known fault of this build, seen when a program whose input and output are
// both redirected to files ends.
const knownAbort = "null function or function signature mismatch";

const dosboxConf = `[sdl]
autolock=false
[dosbox]
memsize=4
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c .
c:
CALL RUN.BAT
echo ${endMarker}
`;

let aborted = false;
const log = [];
function note(text) {
  log.push(text);
  if (text.includes(knownAbort)) aborted = true;
}
function finish(status, why) {
  if (why) log.push(why);
  fs.writeFileSync(path.join(folder, "dosbox-x.log"), log.join("\n") + "\n");
  process.exit(status);
}
process.on("uncaughtException", (e) => {
  note(String(e && e.stack ? e.stack : e));
  finish(aborted ? 3 : 1, "uncaught exception");
});
process.on("unhandledRejection", (e) => {
  note(String(e && e.stack ? e.stack : e));
  finish(aborted ? 3 : 1, "unhandled rejection");
});

// Collects the files of the emulator's tree, paths joined with "/".
function filesOf(node, prefix, out) {
  for (const child of node.nodes || []) {
    const name = prefix ? prefix + "/" + child.name : child.name;
    if (child.nodes) filesOf(child, name, out);
    else out.push(name);
  }
  return out;
}

async function main() {
  require(path.join(dist, "emulators.js"));
  const emulators = global.emulators;
  emulators.pathPrefix = dist + "/";
  const init = [{ dosboxConf, jsdosConf: { version: "8.4.2" } }];
  for (const name of fs.readdirSync(folder)) {
    const file = path.join(folder, name);
    if (!fs.statSync(file).isFile() || name === "dosbox-x.log") continue;
    const contents = fs.readFileSync(file);
    // A copy of its own: the emulator takes the whole buffer behind a view.
    init.push({ path: name, contents: new Uint8Array(contents) });
  }
  const ci = await emulators.dosboxXNode(init);
  let ended = false;
  const events = ci.events();
  events.onStdout((text) => {
    note(text);
    if (text.includes(endMarker) && !text.includes("echo " + endMarker)) ended = true;
  });
  events.onMessage((type, ...args) => note("[" + type + "] " + args.join(" ")));
  const start = Date.now();
  while (!ended && !aborted && Date.now() - start < timeoutMs) await new Promise((r) => setTimeout(r, 50));
  if (aborted) finish(3, "the emulator aborted");
  if (!ended) finish(1, "no end marker within " + timeoutMs / 1000 + " s");
  const names = filesOf(await ci.fsTree(), "", []).filter((n) => !n.startsWith(".jsdos/"));
  for (const name of names) {
    const contents = await ci.fsReadFile(name);
    fs.writeFileSync(path.join(folder, name), contents);
  }
  await ci.exit();
  finish(0);
}

main();
