// The control applet's page. Every change goes to the server as one JSON request, one at a
// time; the server answers with the whole state, which is drawn at once. The event stream
// tells the page when another page (or the library's mode-set notification) changed
// something, and the page then reads the state again.
"use strict";

const VALUES = ["hpos", "vpos", "hsize", "vsize"];
const NAMES = {
  hpos: "horizontal position", vpos: "vertical position",
  hsize: "horizontal size", vsize: "vertical size",
};
const SVG_NS = "http://www.w3.org/2000/svg";

const app = {
  page: 0,
  state: null,
  rendered: -1,      // the change counter of the state drawn
  queue: [],         // requests waiting for the one in flight
  busy: false,
  events: null,
  pattern: "grid",
  drag: null,
  steps: [],         // key press to picture drawn, in milliseconds (the benchmark reads it)
};
window.vidsynApplet = app;

const $ = (id) => document.getElementById(id);

function setBusy(busy) {
  app.busy = busy;
  document.body.dataset.busy = busy || app.queue.length ? "1" : "0";
}

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(Object.assign({ page: app.page }, body || {})),
    cache: "no-store",
  });
  const reply = await response.json();
  if (!response.ok && reply.ok === undefined) reply.ok = false;
  return reply;
}

// Queues a request; a drag's steps of one value join the one still waiting.
function send(op) {
  const last = app.queue[app.queue.length - 1];
  if (op.merge && last && last.merge && last.path === op.path && last.body.value === op.body.value) {
    last.body.steps = Math.max(-100, Math.min(100, last.body.steps + op.body.steps));
    return;
  }
  app.queue.push(op);
  pump();
}

async function pump() {
  if (app.busy) return;
  const op = app.queue.shift();
  if (!op) { setBusy(false); return; }
  setBusy(true);
  try {
    const reply = await post(op.path, op.body);
    if (reply.state) render(reply.state);
    report(op, reply);
    if (op.started !== undefined) {
      // Drawn: the frame after the new state has been laid out and painted. A message posted
      // from the frame's callback is taken only after that frame's rendering.
      const started = op.started;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          app.steps.push(performance.now() - started);
          if (app.steps.length > 20000) app.steps.splice(0, 10000);
        };
        channel.port2.postMessage(0);
      });
    }
  } catch (error) {
    showMessage("adjust-message", "the server did not answer: " + error, true);
  }
  setBusy(false);
  if (app.queue.length) pump();
  else refreshIfBehind();
}

// What the reply says, under the panel the request came from.
function report(op, reply) {
  const where = op.path === "api/mode" ? "mode-message" : "adjust-message";
  if (reply.ok) {
    const results = reply.results || [];
    const last = results[results.length - 1];
    let text = "";
    if (op.path === "api/store" && results.length) text = results[0].note || "stored";
    else if (op.path === "api/mode" && last) text = last.command + ": " + last.meaning;
    else if (last) text = last.command + ": " + last.meaning;
    showMessage(where, text, false);
    return;
  }
  let text = reply.error || "refused";
  const value = op.body && op.body.value;
  const adjust = reply.state && reply.state.adjust;
  if (value && adjust && adjust.values && adjust.values[value]) {
    const v = adjust.values[value];
    if (value.endsWith("size") && v.accepted_min !== undefined && v.accepted_min !== null)
      text += ` — the ${NAMES[value]} can be ${v.accepted_min + 1} to ${v.accepted_max + 1}` +
              ` (now ${v.value})`;
    else if (value.endsWith("pos"))
      text += ` — the ${NAMES[value]} can be 0 to 100 (now ${v.value})`;
  }
  showMessage(where, "Refused: " + text, true);
}

function showMessage(id, text, bad) {
  const element = $(id);
  element.textContent = text;
  element.className = "message" + (text ? (bad ? " bad" : " good") : "");
}

async function refreshIfBehind() {
  if (app.busy || app.queue.length || !app.page) return;
  if (app.latest !== undefined && app.latest <= app.rendered) return;
  setBusy(true);
  try {
    const response = await fetch("api/state?page=" + app.page, { cache: "no-store" });
    render(await response.json());
  } catch (error) { /* the stream's next event tries again */ }
  setBusy(false);
  if (app.queue.length) pump();
}

// --- Drawing the state.

function text(id, value) { $(id).textContent = value; }

function modeText(m) { return `${m.width} × ${m.height}, ${m.bpp} bits`; }

function render(state) {
  if (state.changes < app.rendered) return;
  const previous = app.state;
  app.state = state;
  app.rendered = state.changes;
  document.body.dataset.changes = String(state.changes);
  const card = state.card || {};
  const monitor = state.monitor || {};
  text("card-line", `card 0x${(card.card_id || 0).toString(16).toUpperCase().padStart(4, "0")}` +
       ` · monitor ${monitor.monitor_name || "unknown"} · page ${state.page}`);
  if (previous && state.notifications > previous.notifications)
    showMessage("mode-message", "the library notified a mode set " +
                `(${state.notifications} since the applet started)`, false);
  renderModes(state, previous);
  renderAdjust(state);
  renderScreen(state);
  renderPicture(state, previous);
  renderDid(state);
}

function renderModes(state, previous) {
  const current = state.current || {};
  text("current-mode", current.width ? modeText(current) : "no mode set");
  const mode = state.mode || {};
  const rates = state.rates || {};
  text("current-rates", current.width
       ? `${(rates.h_freq / 10).toFixed(2)} kHz, ${(rates.v_freq / 10).toFixed(1)} Hz` +
         ` (monitor reports ${mode.h_khz} kHz, ${mode.v_hz} Hz)`
       : "choose a resolution and set it");
  const monitor = state.monitor || {};
  text("monitor-name", monitor.monitor_name || "");
  text("monitor-limits", `${monitor.min_khz} to ${monitor.max_khz} kHz horizontal` +
       (monitor.x_size ? `, ${monitor.x_size} × ${monitor.y_size} mm` : ""));
  const list = (state.resolutions && state.resolutions.resolutions) || [];
  const resolution = $("resolution");
  if (!previous || resolution.options.length === 0) {
    const sizes = [];
    for (const r of list) {
      const key = `${r.width}x${r.height}`;
      if (!sizes.includes(key)) sizes.push(key);
    }
    resolution.replaceChildren(...sizes.map((key) => {
      const option = document.createElement("option");
      option.value = key;
      option.textContent = key.replace("x", " × ");
      return option;
    }));
    if (current.width) resolution.value = `${current.width}x${current.height}`;
    fillDepths(current.bpp);
  }
  if (previous && previous.current && current.width &&
      (previous.current.width !== current.width || previous.current.height !== current.height ||
       previous.current.bpp !== current.bpp)) {
    resolution.value = `${current.width}x${current.height}`;
    fillDepths(current.bpp);
  }
  $("set-mode").disabled = !!(state.adjust && state.adjust.open);
}

function fillDepths(chosen) {
  const list = (app.state.resolutions && app.state.resolutions.resolutions) || [];
  const [w, h] = $("resolution").value.split("x").map(Number);
  const depths = list.filter((r) => r.width === w && r.height === h).map((r) => r.bpp);
  const depth = $("depth");
  depth.replaceChildren(...depths.map((bpp) => {
    const option = document.createElement("option");
    option.value = String(bpp);
    option.textContent = `${bpp} bits per pixel`;
    return option;
  }));
  if (chosen && depths.includes(chosen)) depth.value = String(chosen);
}

function renderAdjust(state) {
  const adjust = state.adjust || {};
  const mine = !!adjust.mine;
  const hasMode = !!(state.current && state.current.width);
  $("begin").disabled = !!adjust.open || !hasMode;
  $("undo").disabled = !mine || !adjust.undo;
  $("redo").disabled = !mine || !adjust.redo;
  for (const id of ["reset", "store", "cancel"]) $(id).disabled = !mine;
  text("holder", !adjust.open ? "No adjustment is open: Adjust opens one of the current mode."
       : mine ? `This page holds the adjustment: ${adjust.undo} step(s) to undo, ${adjust.redo} to redo.`
       : `Page ${adjust.holder} holds the adjustment until it stores, cancels or is closed.`);
  for (const name of VALUES) {
    const slider = $("s-" + name);
    const out = $("o-" + name);
    const v = adjust.values && adjust.values[name];
    if (!adjust.open || !v || v.result !== 0) {
      slider.disabled = true;
      out.textContent = "–";
      continue;
    }
    if (name.endsWith("size")) {
      const low = v.accepted_min === null ? v.value : v.accepted_min + 1;
      const high = v.accepted_max === null ? v.value : v.accepted_max + 1;
      slider.min = String(Math.min(low, v.value));
      slider.max = String(Math.max(high, v.value));
    } else {
      slider.min = "0";
      slider.max = "100";
    }
    if (app.drag === null || app.drag.slider !== name) slider.value = String(v.value);
    slider.disabled = !mine;
    out.textContent = name.endsWith("pos") ? `${v.value} %` : `${v.value} (${v.base_value})`;
    out.title = v.note || "";
  }
  const first = adjust.values && adjust.values.hpos;
  text("freqs", first && first.result === 0
       ? `${(first.h_freq_tenths_hz / 10000).toFixed(2)} kHz, ${(first.v_freq_tenths_hz / 10).toFixed(1)} Hz`
       : "");
}

function svg(tag, attributes, parent) {
  const element = document.createElementNS(SVG_NS, tag);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (parent) parent.appendChild(element);
  return element;
}

// The screen as the monitor sweeps it: each line is the back porch, the visible pixels and
// the front porch (the beam flies back during sync), each frame likewise.
function placeOnScreen(g, box) {
  const h = g.horizontal, v = g.vertical;
  const width = Math.max(1, h.total - h.sync), height = Math.max(1, v.total - v.sync);
  return {
    x: box.x + box.w * h.back_porch / width, w: box.w * h.display / width,
    y: box.y + box.h * v.back_porch / height, h: box.h * v.display / height,
    pxPerPercentH: box.w * Math.max(1, h.total - h.display - h.sync - 2) / width / 100,
    pxPerPercentV: box.h * Math.max(1, v.total - v.display - v.sync - 2) / height / 100,
  };
}

function renderScreen(state) {
  const screen = $("screen");
  const picture = state.picture;
  screen.replaceChildren();
  const box = { x: 40, y: 24, w: 560, h: 336 };
  svg("rect", { class: "glass", x: box.x - 12, y: box.y - 12, width: box.w + 24,
                height: box.h + 24, rx: 18 }, screen);
  if (!picture) {
    svg("text", { x: 320, y: 200, "text-anchor": "middle" }, screen).textContent =
      "no mode is set";
    return;
  }
  const open = !!(state.adjust && state.adjust.open);
  const base = placeOnScreen(picture.base, box);
  const shown = placeOnScreen(picture.shown, box);
  app.place = shown;
  svg("rect", { class: "shown" + (open && state.adjust.mine ? "" : " closed"), x: shown.x,
                y: shown.y, width: shown.w, height: shown.h, "data-drag": "move" }, screen);
  drawPattern(screen, shown);
  svg("rect", { class: "base", x: base.x, y: base.y, width: base.w, height: base.h }, screen);
  svg("rect", { class: "edge h", x: shown.x + shown.w - 7, y: shown.y, width: 14,
                height: shown.h, "data-drag": "hsize" }, screen);
  svg("rect", { class: "edge v", x: shown.x, y: shown.y + shown.h - 7, width: shown.w,
                height: 14, "data-drag": "vsize" }, screen);
  const g = picture.shown;
  svg("text", { x: 320, y: 392, "text-anchor": "middle" }, screen).textContent =
    `${picture.mode}: ${g.horizontal.total} × ${g.vertical.total} total, ` +
    `${(g.h_freq_hz / 1000).toFixed(2)} kHz, ${(g.refresh_millihertz / 1000).toFixed(2)} Hz` +
    (picture.adjusted ? " (dashed: the base timing)" : "");
}

function drawPattern(screen, r) {
  if (app.pattern === "none") return;
  const group = svg("g", { class: "pattern" }, screen);
  const line = (x1, y1, x2, y2) => svg("line", { x1, y1, x2, y2 }, group);
  if (app.pattern === "border") {
    svg("rect", { x: r.x + 1, y: r.y + 1, width: Math.max(0, r.w - 2),
                  height: Math.max(0, r.h - 2) }, group);
    const c = Math.min(r.w, r.h) / 8;
    for (const [x, y, dx, dy] of [[r.x, r.y, 1, 1], [r.x + r.w, r.y, -1, 1],
                                  [r.x, r.y + r.h, 1, -1], [r.x + r.w, r.y + r.h, -1, -1]])
      line(x, y, x + dx * c, y + dy * c);
    line(r.x + r.w / 2 - c / 2, r.y + r.h / 2, r.x + r.w / 2 + c / 2, r.y + r.h / 2);
    line(r.x + r.w / 2, r.y + r.h / 2 - c / 2, r.x + r.w / 2, r.y + r.h / 2 + c / 2);
    return;
  }
  for (let i = 0; i <= 8; ++i) line(r.x + r.w * i / 8, r.y, r.x + r.w * i / 8, r.y + r.h);
  for (let i = 0; i <= 6; ++i) line(r.x, r.y + r.h * i / 6, r.x + r.w, r.y + r.h * i / 6);
  if (app.pattern === "crosshatch") {
    line(r.x, r.y, r.x + r.w, r.y + r.h);
    line(r.x + r.w, r.y, r.x, r.y + r.h);
    svg("ellipse", { cx: r.x + r.w / 2, cy: r.y + r.h / 2, rx: r.h * 0.45, ry: r.h * 0.45 },
        group);
  }
}

function renderPicture(state, previous) {
  const picture = state.picture;
  const holder = $("picture");
  if (!picture) { holder.replaceChildren(); return; }
  if (previous && previous.picture && previous.picture.svg === picture.svg) return;
  const documentSvg = new DOMParser().parseFromString(picture.svg, "image/svg+xml");
  const root = documentSvg.documentElement;
  if (root.nodeName !== "svg") return;
  root.removeAttribute("width");
  root.removeAttribute("height");
  holder.replaceChildren(document.importNode(root, true));
}

function renderDid(state) {
  const last = (state.last || []).map((line) => {
    let t = `${line.command}\n  -> ${line.result !== undefined ? line.result + " " : ""}${line.meaning || ""}`;
    if (line.why) t += `\n  why: ${line.why}`;
    if (line.note) t += `\n  ${line.note}`;
    if (line.error) t += `\n  error: ${line.error}`;
    return t;
  });
  text("last", last.join("\n") || "(nothing yet)");
  const commands = state.commands || [];
  text("commands", commands.slice(-14).join("\n"));
  const picture = state.picture || {};
  text("timing-ini", picture.timing_ini || "");
  text("modeline", picture.modeline || "");
  text("trace", (state.trace || []).join("\n") || "(no step yet)");
}

// --- Input.

function adjusting() {
  const adjust = app.state && app.state.adjust;
  return !!(adjust && adjust.open && adjust.mine);
}

function step(value, steps, started) {
  if (!adjusting()) return;
  send({ path: "api/step", body: { value, steps }, started });
}

function onKey(event) {
  const target = event.target;
  if (target && (target.tagName === "SELECT" || target.tagName === "INPUT" ||
                 target.tagName === "BUTTON") && target.id !== "screen") {
    if (!(target.tagName === "BUTTON" && event.key.startsWith("Arrow"))) return;
  }
  const started = performance.now();
  const k = event.shiftKey ? 10 : 1;
  if ((event.ctrlKey || event.metaKey) && !event.altKey) {
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) { event.preventDefault(); action("undo"); }
    else if (key === "y" || (key === "z" && event.shiftKey)) { event.preventDefault(); action("redo"); }
    return;
  }
  const keys = {
    ArrowLeft: ["hpos", -k], ArrowRight: ["hpos", k], ArrowUp: ["vpos", -k], ArrowDown: ["vpos", k],
    "+": ["hsize", k], "=": ["hsize", k], "-": ["hsize", -k], "_": ["hsize", -k],
    PageUp: ["vsize", k], PageDown: ["vsize", -k],
  };
  const hit = keys[event.key];
  if (!hit || !adjusting()) return;
  event.preventDefault();
  step(hit[0], hit[1], started);
}

function action(name) {
  if (name !== "begin" && !adjusting()) return;
  send({ path: "api/" + name, body: {} });
}

function onPointerDown(event) {
  const kind = event.target.dataset && event.target.dataset.drag;
  if (!kind || !adjusting()) return;
  event.preventDefault();
  $("screen").focus();
  $("screen").setPointerCapture(event.pointerId);
  const scale = $("screen").viewBox.baseVal.width / $("screen").getBoundingClientRect().width;
  // The values may go as far as the library takes them: positions 0 to 100 %, sizes
  // within the monitor's limits.
  const values = app.state.adjust.values;
  const names = kind === "move" ? ["hpos", "vpos"] : [kind, kind];
  const span = (name) => {
    const v = values[name];
    if (name.endsWith("pos")) return { start: v.value, low: 0, high: 100 };
    if (v.accepted_min === null) return { start: v.value, low: v.value, high: v.value };
    return { start: v.value, low: v.accepted_min + 1, high: v.accepted_max + 1 };
  };
  app.drag = { kind, names, x: event.clientX, y: event.clientY, scale, sent: { h: 0, v: 0 },
               place: app.place, spans: { h: span(names[0]), v: span(names[1]) } };
}

function onPointerMove(event) {
  const drag = app.drag;
  if (!drag || drag.slider) return;
  const dx = (event.clientX - drag.x) * drag.scale, dy = (event.clientY - drag.y) * drag.scale;
  const want = { h: 0, v: 0 };
  if (drag.kind === "move") {
    want.h = Math.round(dx / drag.place.pxPerPercentH);
    want.v = Math.round(dy / drag.place.pxPerPercentV);
  } else if (drag.kind === "hsize") {
    want.h = Math.round(dx / 3);
  } else {
    want.v = Math.round(dy / 3);
  }
  const names = drag.names;
  for (const [axis, value] of [["h", names[0]], ["v", names[1]]]) {
    const span = drag.spans[axis];
    want[axis] = Math.max(span.low - span.start, Math.min(span.high - span.start, want[axis]));
    const delta = Math.max(-100, Math.min(100, want[axis] - drag.sent[axis]));
    if (!delta) continue;
    drag.sent[axis] += delta;
    send({ path: "api/step", body: { value, steps: delta }, merge: true,
           started: performance.now() });
  }
}

function onPointerUp() { if (app.drag && !app.drag.slider) app.drag = null; }

function onSlider(event) {
  const slider = event.target;
  const value = slider.dataset.value;
  if (!adjusting()) return;
  app.drag = { slider: value };
  const to = Number(slider.value);
  const waiting = app.queue.find((op) => op.path === "api/set" && op.body.value === value);
  if (waiting) waiting.body.to = to;
  else send({ path: "api/set", body: { value, to } });
  if (event.type === "change") app.drag = null;
}

function setMode() {
  const [width, height] = $("resolution").value.split("x").map(Number);
  const bpp = Number($("depth").value);
  if (!width || !bpp) return;
  send({ path: "api/mode", body: { width, height, bpp } });
}

// --- The connection.

async function connect() {
  try {
    const reply = await post("api/hello", {});
    if (!reply.page) throw new Error(reply.error || "no page number");
    app.page = reply.page;
    render(reply.state);
  } catch (error) {
    text("connection", "offline");
    setTimeout(connect, 2000);
    return;
  }
  const events = new EventSource("api/events?page=" + app.page);
  app.events = events;
  let failures = 0;
  events.addEventListener("hello", () => {
    failures = 0;
    $("connection").textContent = "online";
    $("connection").className = "pill online";
  });
  events.addEventListener("change", (event) => {
    const change = JSON.parse(event.data);
    app.latest = change.changes;
    refreshIfBehind();
  });
  events.onerror = () => {
    $("connection").textContent = "offline";
    $("connection").className = "pill";
    // A page the server let go (its stream gone too long) starts again as a new page.
    if (++failures >= 3) { events.close(); setTimeout(connect, 1000); }
  };
}

function start() {
  document.addEventListener("keydown", onKey);
  const screen = $("screen");
  screen.addEventListener("pointerdown", onPointerDown);
  screen.addEventListener("pointermove", onPointerMove);
  screen.addEventListener("pointerup", onPointerUp);
  screen.addEventListener("pointercancel", onPointerUp);
  for (const name of VALUES) {
    $("s-" + name).addEventListener("input", onSlider);
    $("s-" + name).addEventListener("change", onSlider);
  }
  for (const name of ["begin", "undo", "redo", "reset", "store", "cancel"])
    $(name).addEventListener("click", () => action(name));
  $("set-mode").addEventListener("click", setMode);
  $("resolution").addEventListener("change", () => fillDepths(Number($("depth").value)));
  $("pattern").addEventListener("change", () => {
    app.pattern = $("pattern").value;
    if (app.state) renderScreen(app.state);
  });
  app.pattern = $("pattern").value;
  setBusy(false);
  connect();
}

start();
