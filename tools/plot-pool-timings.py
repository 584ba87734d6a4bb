#!/usr/bin/env python3
"""Plots the memory pool's timings from the benchmarks' JSON output: nanoseconds per allocate+release pair against
the number of free-table entries (search_free_entries/N), one panel per platform, as an SVG file; prints the
plotted figures as Markdown tables.

    tools/plot-pool-timings.py --out docs/pool-timings.svg \\
        --panel "Linux" \\
        --series "pool before=runs/before-linux-*.json:search_free_entries/pool" \\
        --series "pool after=runs/after-linux-*.json:search_free_entries/pool" \\
        --series "glibc malloc=runs/after-linux-*.json:search_free_entries/malloc" \\
        --series "pool lock alone=runs/after-linux-*.json:lock_two_holds/pool_lock" \\
        --ratio "pool after/glibc malloc" \\
        --panel "Wine, i686" ...

Each JSON file is one run of bench/pool_benchmark (--benchmark_out=FILE --benchmark_out_format=json) or of
bench/pool_timing.exe --json. A series takes, from every file its pattern matches, the benchmarks PREFIX/N (a
benchmark without /N, such as the lock alone, is drawn as a level line), and plots the median over the files; a
file with several repetitions of a benchmark adds their median. --ratio "A/B" adds a column to the panel's table.
Only the Python standard library is used.
"""
import argparse
import glob
import json
import math
import statistics
import sys
from xml.sax.saxutils import escape

COLOURS = ["#c0392b", "#1f77b4", "#2ca02c", "#8e44ad", "#e67e22", "#7f7f7f", "#17becf"]
PANEL_WIDTH, PANEL_HEIGHT = 430, 330
MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP, MARGIN_BOTTOM = 62, 16, 34, 46


def nanoseconds_per_pair(entry):
    # Google Benchmark writes the inverted rate counter ns_per_pair in seconds per pair; pool_timing.exe does too.
    return entry["ns_per_pair"] * 1e9


def run_figures(path):
    """{benchmark name: ns per pair} of one run, the median of its repetitions."""
    with open(path, encoding="utf-8") as file:
        document = json.load(file)
    repetitions = {}
    for entry in document["benchmarks"]:
        if entry.get("run_type") == "aggregate" or "ns_per_pair" not in entry:
            continue
        repetitions.setdefault(entry.get("run_name", entry["name"]), []).append(nanoseconds_per_pair(entry))
    return {name: statistics.median(values) for name, values in repetitions.items()}


def load_series(argument):
    label, _, source = argument.partition("=")
    pattern, _, prefix = source.rpartition(":")
    paths = sorted(glob.glob(pattern))
    if not label or not pattern or not prefix or not paths:
        sys.exit(f"plot-pool-timings: series '{argument}' names no files or no benchmark")
    by_size, level = {}, []
    for path in paths:
        for name, value in run_figures(path).items():
            if name == prefix:
                level.append(value)
            elif name.startswith(prefix + "/") and name[len(prefix) + 1:].isdigit():
                by_size.setdefault(int(name[len(prefix) + 1:]), []).append(value)
    if not by_size and not level:
        sys.exit(f"plot-pool-timings: no benchmark {prefix} in {pattern}")
    return {
        "label": label,
        "runs": len(paths),
        "points": {size: statistics.median(values) for size, values in sorted(by_size.items())},
        "level": statistics.median(level) if level else None,
    }


def parse_panels(arguments):
    panels = []
    for kind, value in arguments.items:
        if kind == "panel":
            panels.append({"title": value, "series": [], "ratios": []})
        elif not panels:
            sys.exit("plot-pool-timings: --series and --ratio follow a --panel")
        elif kind == "series":
            panels[-1]["series"].append(load_series(value))
        else:
            panels[-1]["ratios"].append(value.split("/", 1))
    return panels


class Collect(argparse.Action):
    def __call__(self, parser, namespace, values, option_string=None):
        namespace.items.append((self.dest, values))


def decades(low, high):
    return range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)


def svg_panel(panel, left, y_low, y_high, sizes):
    x_low, x_high = min(sizes), max(sizes)
    plot_width = PANEL_WIDTH - MARGIN_LEFT - MARGIN_RIGHT
    plot_height = PANEL_HEIGHT - MARGIN_TOP - MARGIN_BOTTOM
    x0, y0 = left + MARGIN_LEFT, MARGIN_TOP

    def x_at(size):
        return x0 + plot_width * (math.log10(size) - math.log10(x_low)) / (math.log10(x_high) - math.log10(x_low))

    def y_at(value):
        return y0 + plot_height * (math.log10(y_high) - math.log10(value)) / (math.log10(y_high) - math.log10(y_low))

    out = [f'<text x="{x0 + plot_width / 2:.1f}" y="20" text-anchor="middle" font-weight="bold">'
           f'{escape(panel["title"])}</text>',
           f'<rect x="{x0}" y="{y0}" width="{plot_width}" height="{plot_height}" fill="none" stroke="#444"/>']
    for exponent in decades(x_low, x_high):
        size = 10 ** exponent
        if x_low <= size <= x_high:
            x = x_at(size)
            out.append(f'<line x1="{x:.1f}" y1="{y0}" x2="{x:.1f}" y2="{y0 + plot_height}" stroke="#ddd"/>')
            out.append(f'<text x="{x:.1f}" y="{y0 + plot_height + 16}" text-anchor="middle">{size:,}</text>')
    for exponent in decades(y_low, y_high):
        for step in (1, 2, 5):
            value = step * 10.0 ** exponent
            if y_low <= value <= y_high:
                y = y_at(value)
                out.append(f'<line x1="{x0}" y1="{y:.1f}" x2="{x0 + plot_width}" y2="{y:.1f}" '
                           f'stroke="{"#ccc" if step == 1 else "#eee"}"/>')
                out.append(f'<text x="{x0 - 6}" y="{y + 4:.1f}" text-anchor="end">{value:g}</text>')
    out.append(f'<text x="{x0 + plot_width / 2:.1f}" y="{PANEL_HEIGHT - 8}" text-anchor="middle">'
               f'free-table entries (holes + 1)</text>')
    out.append(f'<text transform="translate({left + 16},{y0 + plot_height / 2:.1f}) rotate(-90)" '
               f'text-anchor="middle">ns per allocate+release pair</text>')
    for index, series in enumerate(panel["series"]):
        colour = COLOURS[index % len(COLOURS)]
        if series["points"]:
            points = " ".join(f"{x_at(size):.1f},{y_at(value):.1f}" for size, value in series["points"].items())
            out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" stroke-width="2"/>')
            out.extend(f'<circle cx="{x_at(size):.1f}" cy="{y_at(value):.1f}" r="3" fill="{colour}"/>'
                       for size, value in series["points"].items())
        if series["level"] is not None:
            y = y_at(series["level"])
            out.append(f'<line x1="{x0}" y1="{y:.1f}" x2="{x0 + plot_width}" y2="{y:.1f}" stroke="{colour}" '
                       f'stroke-width="1.5" stroke-dasharray="6 4"/>')
        legend_y = y0 + 16 + 16 * index
        dashes = "" if series["points"] else ' stroke-dasharray="6 4"'
        out.append(f'<line x1="{x0 + 10}" y1="{legend_y - 4}" x2="{x0 + 32}" y2="{legend_y - 4}" stroke="{colour}" '
                   f'stroke-width="2"{dashes}/>')
        out.append(f'<text x="{x0 + 38}" y="{legend_y}">{escape(series["label"])}</text>')
    return out


def write_svg(panels, path):
    # Sizes are shown as free-table entries: N holes plus the region's free rest.
    for panel in panels:
        for series in panel["series"]:
            series["points"] = {size + 1: value for size, value in series["points"].items()}
    values = [v for p in panels for s in p["series"] for v in list(s["points"].values()) + [s["level"]] if v]
    sizes = [size for p in panels for s in p["series"] for size in s["points"]]
    y_low = max(step * 10.0 ** exponent for exponent in decades(min(values), max(values)) for step in (1, 2, 5)
                if step * 10.0 ** exponent <= min(values))
    y_high = min(step * 10.0 ** exponent for exponent in decades(min(values), max(values)) for step in (1, 2, 5)
                 if step * 10.0 ** exponent >= max(values))
    width = PANEL_WIDTH * len(panels)
    body = []
    for index, panel in enumerate(panels):
        body.extend(svg_panel(panel, index * PANEL_WIDTH, y_low, y_high, sizes))
    with open(path, "w", encoding="utf-8") as file:
        file.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{PANEL_HEIGHT}" '
                   f'viewBox="0 0 {width} {PANEL_HEIGHT}" font-family="sans-serif" font-size="11">\n'
                   f'<rect width="100%" height="100%" fill="white"/>\n')
        file.write("\n".join(body))
        file.write("\n</svg>\n")


def print_tables(panels):
    for panel in panels:
        series = panel["series"]
        by_label = {s["label"]: s for s in series}
        curves = [s for s in series if s["points"]]
        sizes = sorted({size for s in curves for size in s["points"]})
        header = ["holes"] + [s["label"] for s in curves] + [f"{a} / {b}" for a, b in panel["ratios"]]
        print(f'**{panel["title"]}** (ns per pair, median of {max(s["runs"] for s in series)} runs)\n')
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for size in sizes:
            cells = [f"{size:,}"] + [f'{s["points"][size]:.1f}' if size in s["points"] else "" for s in curves]
            for a, b in panel["ratios"]:
                numerator, denominator = by_label[a]["points"].get(size), by_label[b]["points"].get(size)
                cells.append(f"{numerator / denominator:.2f}" if numerator and denominator else "")
            print("| " + " | ".join(cells) + " |")
        for s in series:
            if s["level"] is not None:
                print(f'\n{s["label"]}: {s["level"]:.1f}')
        print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="the SVG file to write")
    parser.set_defaults(items=[])
    for option in ("panel", "series", "ratio"):
        parser.add_argument(f"--{option}", dest=option, action=Collect)
    arguments = parser.parse_args()
    panels = parse_panels(arguments)
    if not panels:
        sys.exit("plot-pool-timings: no --panel given")
    print_tables(panels)
    write_svg(panels, arguments.out)


if __name__ == "__main__":
    main()
