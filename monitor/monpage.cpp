/*
 * Holds the fleet page as one constant HTML string with its style and script inline. The script
 * reads an optional token from the page's query and passes it, URL-encoded, to api/v1/devices,
 * which it fetches with no-store. Each poll is scheduled one second after the previous one ends,
 * so requests never overlap. show keeps one card per device name, creating a card on first sight
 * and removing any whose name is absent from the latest list; the summary counts the listed,
 * online and alarmed devices. A failed fetch or a non-2xx answer shows the warning and leaves the
 * last cards standing.
 */
#include "monpage.h"

namespace rn38 {

namespace {
// The token, when the page was opened with ?token=..., goes on to the API requests.
// Every text from a device goes in through textContent, never as markup.
constexpr char kPage[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>RN38 fleet</title>
<style>
:root { color-scheme: dark; }
body { margin: 0; font: 15px/1.35 system-ui, sans-serif; background: #15181c; color: #e6e6e6; }
header { padding: 10px 14px; background: #20252b; display: flex; gap: 16px; align-items: baseline; flex-wrap: wrap; }
header h1 { font-size: 18px; margin: 0; }
#summary { color: #aab; }
#stale { color: #ffb347; display: none; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); gap: 10px; padding: 10px; }
.card { background: #20252b; border-radius: 8px; padding: 10px 12px; border-left: 6px solid #3a7d44; }
.card.down { border-left-color: #777; opacity: .85; }
.card.alarmed { border-left-color: #e03c31; background: #2d1e20; }
.name { font-weight: 600; font-size: 16px; }
.addr { color: #99a; font-size: 12px; margin-left: 6px; }
.state { float: right; font-size: 13px; padding: 1px 6px; border-radius: 4px; background: #2f5d36; }
.down .state { background: #555; }
.preset { margin: 4px 0; color: #ccd; font-size: 13px; }
.bars { display: grid; grid-template-columns: 3.4em 1fr 3.6em; white-space: nowrap; gap: 3px 6px; align-items: center; font-size: 12px; }
.bar { height: 9px; background: #2c3138; border-radius: 3px; overflow: hidden; }
.fill { height: 100%; width: 0; background: linear-gradient(90deg, #3a7d44 0 75%, #d9b300 75% 92%, #e03c31 92%); background-size: 100vw 100%; }
.alarms { margin-top: 6px; display: flex; flex-wrap: wrap; gap: 4px; }
.alarm { background: #e03c31; color: #fff; font-weight: 700; font-size: 12px; padding: 2px 7px; border-radius: 4px; text-transform: uppercase; }
</style>
</head>
<body>
<header><h1>RN38 fleet</h1><span id="summary">loading…</span><span id="stale">monitor not answering</span></header>
<main id="fleet"></main>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token");
const api = "api/v1/devices" + (token ? "?token=" + encodeURIComponent(token) : "");
const cards = new Map();
function el(tag, cls, parent) { const e = document.createElement(tag); if (cls) e.className = cls; if (parent) parent.appendChild(e); return e; }
function card(name) {
  let c = cards.get(name);
  if (c) return c;
  const root = el("section", "card");
  root.dataset.device = name;
  const head = el("div", "", root);
  c = { root, name: el("span", "name", head), addr: el("span", "addr", head), state: el("span", "state", head),
        preset: el("div", "preset", root), bars: el("div", "bars", root), alarms: el("div", "alarms", root), rows: {} };
  for (const k of ["in A", "in B", "out A", "out B"]) {
    el("span", "", c.bars).textContent = k;
    const bar = el("div", "bar", c.bars);
    const fill = el("div", "fill", bar);
    const val = el("span", "", c.bars);
    c.rows[k] = { fill, val };
  }
  document.getElementById("fleet").appendChild(root);
  cards.set(name, c);
  return c;
}
function level(row, db) {
  if (db === undefined || db === null) { row.fill.style.width = "0"; row.val.textContent = "–"; return; }
  const pct = Math.max(0, Math.min(100, (db + 60) / 60 * 100));
  row.fill.style.width = pct + "%";
  row.val.textContent = db.toFixed(1);
}
function show(list) {
  let up = 0, alarmed = 0;
  const seen = new Set();
  for (const d of list) {
    seen.add(d.name);
    const c = card(d.name);
    c.name.textContent = d.name;
    c.addr.textContent = d.address;
    c.state.textContent = d.state;
    const p = d.preset || {};
    c.preset.textContent = p.number ? "Preset " + p.number + " " + (p.name || "") + (p.modified ? " (modified)" : "")
                                    : (d.up ? "No active preset" : "");
    level(c.rows["in A"], d.input_dbfs && d.input_dbfs.A);
    level(c.rows["in B"], d.input_dbfs && d.input_dbfs.B);
    level(c.rows["out A"], d.output_dbfs && d.output_dbfs.A);
    level(c.rows["out B"], d.output_dbfs && d.output_dbfs.B);
    c.alarms.replaceChildren(...d.alarms.map(a => { const s = el("span", "alarm"); s.textContent = a.replace(/_/g, " "); s.dataset.alarm = a; return s; }));
    c.root.classList.toggle("down", !d.up);
    c.root.classList.toggle("alarmed", d.alarms.length > 0);
    if (d.up) up++;
    if (d.alarms.length) alarmed++;
  }
  for (const [name, c] of cards) if (!seen.has(name)) { c.root.remove(); cards.delete(name); }
  document.getElementById("summary").textContent = list.length + " processors, " + up + " online, " + alarmed + " with alarms";
}
async function poll() {
  try {
    const r = await fetch(api, { cache: "no-store" });
    if (!r.ok) throw new Error(r.status);
    show((await r.json()).devices);
    document.getElementById("stale").style.display = "none";
  } catch (e) {
    document.getElementById("stale").style.display = "inline";
  }
  setTimeout(poll, 1000);
}
poll();
</script>
</body>
</html>
)HTML";
} // namespace

// Each call returns a new QByteArray copied from the constant up to its terminating null. In the
// returned page, level bars map -60..0 dBFS onto 0..100 %: -15 dB gives (-15 + 60) / 60 = 75 %,
// anything below -60 stays empty and anything above 0 is full. A missing level shows a dash and an
// empty bar. Alarm names have their underscores turned into spaces for display, while data-alarm
// keeps the raw name. The gradient is sized to the viewport width rather than the fill's, so the
// colour at a given point of a bar does not change as its fill grows.
QByteArray fleetPageHtml() { return QByteArray(kPage); }

} // namespace rn38
