// The results of scored sets as the pages show them: the compared scores with their titles from
// the engine's catalogue, each value, its percentile among the pseudo-random sets and the
// direction that is less random; the overall value; histograms. Every number comes from the
// engine (the sequora package); this file only lays them out.

import { histogramSvg } from "./charts.js";

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

// A value with the decimals the results line gives it (the catalogue's), for reading.
export function shown(value, entry) {
  if (value === null || value === undefined || Number.isNaN(value)) return "–";
  const decimals = entry && entry.line_decimals >= 0 ? entry.line_decimals : 4;
  return value.toFixed(decimals);
}

export function percentText(value) {
  return value === null || value === undefined ? "–" : `${value.toFixed(1)}`;
}

// The table of the compared scores: title, value, percentile, z, less random when.
export function comparisonTable(sq, scores, comparison) {
  const catalogue = new Map(sq.catalogue.map((e) => [e.name, e]));
  const rows = sq.comparedScores.map((name) => {
    const entry = catalogue.get(name);
    const value = name === "Coupon" && scores.CouponComplete === false ? null : scores[name];
    const pct = comparison[`${name}_pct`];
    const z = comparison[`${name}_z`];
    const valueText = name === "Coupon" && scores.CouponComplete === false ? `not completed within ${scores.N}` : shown(value, entry);
    return `<tr data-score="${name}"><td>${escapeHtml(entry.title)}</td><td>${valueText}</td><td>${percentText(pct)}</td><td>${z === null ? "–" : z.toFixed(2)}</td><td class="reading">${escapeHtml(entry.less_random)}</td></tr>`;
  });
  return `<table class="scores"><thead><tr><th>Score</th><th>Value</th><th>Percentile</th><th>z</th><th class="reading">Less random when</th></tr></thead><tbody>${rows.join("")}</tbody></table>`;
}

// Histograms of the baseline's values of some scores, each with the set's own value marked.
export function histograms(sq, baseline, scores, names) {
  const catalogue = new Map(sq.catalogue.map((e) => [e.name, e]));
  const box = document.createElement("div");
  box.className = "charts";
  for (const name of names) {
    const value = scores[name] ?? 0;
    const d = baseline.distribution(name, scores.N, scores.k, value);
    if (!d) continue;
    const chart = document.createElement("div");
    chart.className = "chart";
    chart.dataset.score = name;
    const entry = catalogue.get(name);
    chart.innerHTML = `<h3>${escapeHtml(entry.title)}</h3><div class="sub">${d.count} random sets · this set: ${shown(scores[name], entry)}</div>`;
    chart.append(histogramSvg(d.histogram));
    box.append(chart);
  }
  return box;
}

// A text as a file the browser saves.
export function download(name, text, type = "text/csv") {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// A CSV field as the program's CSV writes it: quoted when it holds a comma, a quote or a line end.
export function csvField(value) {
  const text = value === null || value === undefined ? "" : String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}
