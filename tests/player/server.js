// Serves the player page, the self-hosted web player and the movies of one
// folder on 127.0.0.1 at a free port, which it prints as its first line.
//   node server.js <movie folder>
// The page holds its load event on a frame from /hold, answered a while
// after the page says at /ready that the movie plays (or after a minute):
// a browser taking a screenshot at load then shows the movie played on.
// /ready?play=<ms> asks for another playing time (up to 30 s).
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const movies = path.resolve(process.argv[2] || ".");
const player = path.join(__dirname, "node_modules", "@ruffle-rs", "ruffle");
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".swf": "application/x-shockwave-flash",
  ".map": "application/json",
};

// A file name from the request, or null: one path component, nothing hidden.
function plainName(name) {
  const decoded = decodeURIComponent(name);
  return /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(decoded) ? decoded : null;
}

function send(res, file) {
  fs.readFile(file, (err, data) => {
    if (err) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store",
    });
    res.end(data);
  });
}

const playTime = 1500;  // ms of playing before the page may finish loading
let held = [];
let holdTimer = null;

function release() {
  clearTimeout(holdTimer);
  holdTimer = null;
  for (const res of held) res.writeHead(200, { "Content-Type": "text/html" }).end("");
  held = [];
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  const parts = url.pathname.split("/").filter(Boolean);
  let name = null;
  if (parts.length === 0) {
    send(res, path.join(__dirname, "player.html"));
  } else if (parts.length === 1 && parts[0] === "hold") {
    held.push(res);
    if (!holdTimer) holdTimer = setTimeout(release, 60000);
  } else if (parts.length === 1 && parts[0] === "ready") {
    clearTimeout(holdTimer);
    const asked = Number.parseInt(url.searchParams.get("play") || "", 10);
    const time = Number.isFinite(asked) ? Math.min(Math.max(asked, 0), 30000) : playTime;
    holdTimer = setTimeout(release, time);
    res.writeHead(204).end();
  } else if (parts.length === 2 && parts[0] === "ruffle" && (name = plainName(parts[1]))) {
    send(res, path.join(player, name));
  } else if (parts.length === 2 && parts[0] === "movie" && (name = plainName(parts[1]))) {
    send(res, path.join(movies, name));
  } else {
    res.writeHead(404).end();
  }
});

server.listen(0, "127.0.0.1", () => {
  process.stdout.write(`${server.address().port}\n`);
});
