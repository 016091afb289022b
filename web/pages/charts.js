// A histogram of a baseline's values with the set's own value marked, as an SVG, from the
// engine's histogram (Baseline.distribution(...).histogram): bins of one width, labelled as the
// windows label them. Draws; computes nothing of the scores.

const svgNS = "http://www.w3.org/2000/svg";

function element(name, attributes = {}, text) {
  const node = document.createElementNS(svgNS, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

export function histogramSvg(histogram) {
  const width = 300;
  const height = 150;
  const left = 8;
  const right = 8;
  const top = 8;
  const bottom = 22;
  const counts = histogram.counts;
  const largest = Math.max(1, ...counts);
  const slot = (width - left - right) / counts.length;
  const svg = element("svg", { viewBox: `0 0 ${width} ${height}`, role: "img" });
  // The marked bin: the one whose middle is nearest the marked point (1 = the first bin's middle).
  const markedBin = Math.min(counts.length - 1, Math.max(0, Math.round(histogram.markedPoint) - 1));
  counts.forEach((count, i) => {
    const h = ((height - top - bottom) * count) / largest;
    svg.append(element("rect", {
      class: i === markedBin ? "bar marked" : "bar",
      x: left + i * slot + 0.5,
      y: height - bottom - h,
      width: Math.max(1, slot - 1),
      height: h,
    }));
  });
  // The set's own value: a line at its place.
  const x = left + (histogram.markedPoint - 0.5) * slot;
  svg.append(element("line", { x1: x, x2: x, y1: top - 4, y2: height - bottom, stroke: "#c2410c", "stroke-width": 1.5, "stroke-dasharray": "3 2" }));
  svg.append(element("line", { class: "axis", x1: left, x2: width - right, y1: height - bottom + 0.5, y2: height - bottom + 0.5 }));
  // A few labels: the first, the middle and the last bin.
  const every = Math.max(1, Math.ceil(counts.length / 5));
  for (let i = 0; i < counts.length; i += every) {
    const label = (histogram.labelStart + i * histogram.width).toFixed(histogram.labelDecimals);
    svg.append(element("text", { x: left + (i + 0.5) * slot, y: height - 6, "text-anchor": "middle" }, label));
  }
  return svg;
}
