"""How long headless Chromium takes to draw a fleet page's grid, from the start of the
navigation to the first frame drawn with the grid filled (the page marks it), against the
load event and the first paint. A figure, not a test.

  python3 bench/fleet_page_render.py PAGE [BASELINE_PAGE] [runs]

BASELINE_PAGE (bench_fleet_page writes one: a fleet of one machine and one application) is
measured the same way in the same run: on a busy machine the frames come late whatever the
page, and the difference is what the large page costs.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fleet"))
from chromium_page import Chromium, find_chromium  # noqa: E402

page = sys.argv[1]
baseline = sys.argv[2] if len(sys.argv) > 2 else None
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
chromium = find_chromium()
if not chromium:
    sys.exit("Chromium is missing (scripts/install-deps.sh --tests installs it)")


def measure(browser, path):
    figures = {"grid drawn": [], "grid built": [], "first paint": [], "load event": [],
               "every row": []}
    for _ in range(runs):
        browser.open(path)
        marks = browser.evaluate(
            "new Promise(function (done) { (function look() {"
            " var drawn = performance.getEntriesByName('rejilla-pintada')[0];"
            " if (!drawn || document.documentElement.dataset.lista !== 'si') return setTimeout(look, 10);"
            " var paint = performance.getEntriesByName('first-paint')[0];"
            " var nav = performance.getEntriesByType('navigation')[0];"
            " done({drawn: drawn.startTime,"
            " built: performance.getEntriesByName('rejilla-llena')[0].startTime,"
            " paint: paint ? paint.startTime : -1, load: nav.loadEventEnd,"
            " cells: document.querySelectorAll('#rejilla .fila[data-maquina] [class*=\" e-\"]').length,"
            " whole: performance.getEntriesByName('rejilla-completa')[0].startTime}); })(); })",
            timeout=120)
        figures["grid drawn"].append(marks["drawn"])
        figures["grid built"].append(marks["built"])
        figures["first paint"].append(marks["paint"])
        figures["load event"].append(marks["load"])
        figures["every row"].append(marks["whole"])
    print(f"{path}: {os.path.getsize(path) / 1e6:.2f} MB, {marks['cells']} cells, {runs} runs")
    for name, values in figures.items():
        print(f"  {name:12s} median {statistics.median(values):7.0f} ms  (min {min(values):.0f},"
              f" max {max(values):.0f}) after navigation starts")
    return statistics.median(figures["grid drawn"])


with Chromium(chromium) as browser:
    drawn = measure(browser, page)
    if baseline:
        floor = measure(browser, baseline)
        print(f"the large grid costs {drawn - floor:.0f} ms over the one-cell page")
print("goal: the grid drawn within 2000 ms")
