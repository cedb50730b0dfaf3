"""The fleet page in a real browser.

  fleet_page_test.py fixtures QUENVO_CLI WORK_DIR
      Writes reports and lists of a small fleet (a failed update, a deferred one, a restart,
      a machine with two prefixes, an older report that no longer counts, files that are not
      ours) and a second fleet whose names and messages try to run script, makes both pages
      with quenvo-cli and checks them in headless Chromium: the summary, a failed and a
      deferred cell, the filter, the sort, the bars, the files not read, that nothing ran
      and that nothing was loaded from outside the page.
  fleet_page_test.py fleet PAGE SCREENSHOT HOST...
      Checks the page of the fleet test's real run: every host current with its
      applications; saves a screenshot.

Exits 77 (a skip for ctest) where Chromium is missing, except under CI (CI=true), where
it fails.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_page import Chromium, find_chromium  # noqa: E402

XSS = "</script><img src=x onerror=window.__quenvoXss=1>"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}", file=sys.stderr)


def document(kind, machine, time, applications, prefix=None, **run):
    doc = {"format": "quenvo-report" if kind == "report" else "quenvo-list", "version": 1,
           "machine": machine, "time": time, "storeVersion": "1.2"}
    if prefix:
        doc["prefix"] = prefix
    if kind == "report":
        doc.update({"command": run.get("command", "upgrade"), "outcome": run["outcome"],
                    "exitCode": run["exitCode"], "lastGoodCatalogue": False})
    else:
        doc["lastGoodCatalogue"] = False
    doc["applications"] = applications
    return doc


CATALOGUE = [("Visor", "VisorSetup.zip", "2.0"), ("Editor", "EditorSetup.exe", "3.0"),
             ("Notas", "NotasPortable.zip", "1.5")]


def listed(*installed):
    """A list's applications; `installed` gives each one's installed version or None."""
    rows = []
    for (name, file, latest), version in zip(CATALOGUE, installed):
        state = ("not installed" if version is None else
                 "installed" if version == latest else "update available")
        rows.append({"category": "Utilidades", "name": name, "file": file,
                     "latestVersion": latest, "installedVersion": version, "state": state})
    return rows


def outcome(name, file, result, message="", exit_code=None, restart=False, programs=None):
    row = {"name": name, "file": file, "kind": "1", "outcome": result, "exitCode": exit_code,
           "restartNeeded": restart, "bytes": 0, "verified": True, "downloadSeconds": 0,
           "installSeconds": 0, "message": message, "source": None, "mirrorNote": ""}
    if programs is not None:
        row["runningPrograms"] = programs
    return row


def write(folder, name, content):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(content if isinstance(content, str) else json.dumps(content, indent=1))


FAILED_MESSAGE = "El instalador terminó con el código 1603."


def write_fleet(folder):
    t_list, t_run, t_old = "2026-12-17T10:05:00Z", "2026-12-17T10:00:00Z", "2026-12-10T09:00:00Z"
    write(folder, "pc-norte.list.json", document("list", "pc-norte", t_list, listed("1.9", "2.9", None)))
    write(folder, "pc-norte.json", document(
        "report", "pc-norte", t_run,
        [outcome("Visor", "VisorSetup.zip", "skipped", "Retenida por el administrador."),
         outcome("Editor", "EditorSetup.exe", "failed", FAILED_MESSAGE, 1603)],
        outcome="failed", exitCode=1))
    write(folder, "pc-sur.list.json", document("list", "pc-sur", t_list, listed("2.0", "3.0", None)))
    write(folder, "pc-sur.json", document(
        "report", "pc-sur", t_run,
        [outcome("Editor", "EditorSetup.exe", "installed", "", 3010, restart=True)],
        outcome="done-restart-needed", exitCode=3010))
    write(folder, "pc-este.list.json", document("list", "pc-este", t_list, listed("2.0", "2.9", None)))
    write(folder, "pc-este.json", document(
        "report", "pc-este", t_run,
        [outcome("Editor", "EditorSetup.exe", "deferred", "Se instalará cuando se cierren.",
                 programs=["editor.exe", "ayuda.exe"])],
        outcome="done", exitCode=0))
    # pc-oeste failed a week ago and is current since: only its newest report counts, though
    # it lies in a sub-folder that is read first.
    write(os.path.join(folder, "ayer"), "pc-oeste.json", document(
        "report", "pc-oeste", t_run,
        [outcome("Editor", "EditorSetup.exe", "installed")], outcome="done", exitCode=0))
    write(folder, "pc-oeste.json", document(
        "report", "pc-oeste", t_old,
        [outcome("Editor", "EditorSetup.exe", "failed", "Fallo antiguo.", 1)],
        outcome="failed", exitCode=1))
    write(folder, "pc-oeste.list.json", document("list", "pc-oeste", t_list, listed("2.0", "3.0", "1.5")))
    # One host, two prefixes: two machines of the page.
    write(folder, "srv-wine-a.list.json", document(
        "list", "srv-wine", t_list, listed("2.0", "3.0", None), prefix="/srv/wine/contabilidad"))
    write(folder, "srv-wine-b.list.json", document(
        "list", "srv-wine", t_list, listed("2.0", "2.0", None), prefix="/srv/wine/diseño"))
    # Files that are not ours, or not of this version.
    write(folder, "roto.json", "{ esto no es JSON")
    write(folder, "seleccion.json", {"format": "quenvo-selection", "version": 1, "applications": []})
    future = document("report", "pc-futuro", t_run, [], outcome="done", exitCode=0)
    future["version"] = 2
    write(folder, "pc-futuro.json", future)
    write(folder, "notas.txt", "no es JSON y no se lee: la carpeta solo aporta sus .json")


def write_hostile_fleet(folder):
    t = "2026-12-17T10:00:00Z"
    apps = [{"category": XSS, "name": "Visor " + XSS, "file": "Visor" + XSS, "latestVersion": XSS,
             "installedVersion": XSS, "state": "update available"}]
    write(folder, "malo.list.json", document("list", "pc " + XSS, t, apps, prefix="/p/" + XSS))
    write(folder, "malo.json", document(
        "report", "pc " + XSS, t,
        [outcome("Visor " + XSS, "Visor" + XSS, "failed", "fallo " + XSS, 1),
         outcome("Otra " + XSS, "otra" + XSS, "deferred", XSS, programs=[XSS, "<b>x</b>"])],
        prefix="/p/" + XSS, outcome="failed", exitCode=1, command=XSS))
    # A file name can hold markup too (no slash): it is named in the files not read.
    write(folder, "<img src=x onerror=window.__quenvoXss=3>.json", "no")


def make_page(cli, inputs, html, data=None):
    command = [cli, "fleet-report", "--html", html] + (["--json", data] if data else []) + inputs
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, f"fleet-report ended with {done.returncode}: {done.stderr}")
    return done


GRID_HELPERS = r"""
window.q = {
  column: function (name) {
    var heads = document.querySelectorAll('#rejilla .cabecera [data-columna]');
    for (var i = 0; i < heads.length; i++) {
      if (heads[i].firstChild && heads[i].firstChild.textContent === name) return heads[i];
    }
    return null;
  },
  cell: function (machine, app) {
    var head = q.column(app);
    var rows = document.querySelectorAll('#rejilla .fila[data-maquina]');
    for (var i = 0; i < rows.length; i++) {
      if (rows[i].dataset.maquina === machine) {
        var c = rows[i].querySelector('.a' + head.dataset.columna);
        // The hover text is made when the pointer reaches the cell.
        c.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));
        return {state: c.className.match(/\be-([a-z-]+)/)[1], title: c.title, text: c.textContent,
                programs: c.dataset.programas || '', message: c.dataset.mensaje || ''};
      }
    }
    return null;
  },
  rows: function () {
    return Array.prototype.filter.call(document.querySelectorAll('#rejilla .fila[data-maquina]'),
      function (r) { return !r.hidden; }).map(function (r) {
        return r.querySelector('.equipo').textContent; });
  },
  shownColumns: function () {
    return Array.prototype.filter.call(
      document.querySelectorAll('#rejilla .cabecera [data-columna]'),
      function (h) { return getComputedStyle(h).display !== 'none' && /^\d+$/.test(h.dataset.columna); })
      .map(function (h) { return h.firstChild.textContent; });
  },
  filter: function (text) {
    var box = document.getElementById('filtro');
    box.value = text;
    box.dispatchEvent(new Event('input'));
    return q.rows();
  },
  sortBy: function (head) { head.click(); return q.rows(); },
  figure: function (id) {
    return Number(document.querySelector('#resumen-' + id + ' .valor').textContent);
  }
};
true
"""


def wait_until_drawn(browser):
    """True once the page's script has drawn the grid; false after 10 s."""
    return browser.evaluate(
        "new Promise(function (done) { var end = Date.now() + 10000; (function look() {"
        " if (document.documentElement.dataset.lista === 'si') done(true);"
        " else if (Date.now() > end) done(false);"
        " else setTimeout(look, 20); })(); })")


def check_fixture_page(browser, page, work):
    browser.open(page)
    check(wait_until_drawn(browser), "the grid was drawn")
    browser.evaluate(GRID_HELPERS)
    figures = {k: browser.evaluate(f"q.figure('{k}')") for k in
               ("equipos", "aplicaciones", "al-dia", "atrasados", "con-errores", "reinicio",
                "aplazadas")}
    check(figures == {"equipos": 6, "aplicaciones": 3, "al-dia": 2, "atrasados": 2,
                      "con-errores": 1, "reinicio": 1, "aplazadas": 1},
          f"the summary: {figures}")

    failed = browser.evaluate("q.cell('pc-norte', 'Editor')")
    check(failed["state"] == "failed", f"pc-norte's Editor is failed: {failed}")
    check(FAILED_MESSAGE in failed["title"] and "1603" in failed["title"],
          f"the failed cell's hover names the message and the code: {failed['title']!r}")
    check(failed["text"] == "2.9", f"the failed cell shows the installed version: {failed}")
    behind = browser.evaluate("q.cell('pc-norte', 'Visor')")
    check(behind["state"] == "update-available" and behind["text"] == "1.9", f"behind: {behind}")
    deferred = browser.evaluate("q.cell('pc-este', 'Editor')")
    check(deferred["state"] == "deferred" and deferred["programs"] == "editor.exe, ayuda.exe",
          f"pc-este's Editor waits for its programs: {deferred}")
    check("editor.exe, ayuda.exe" in deferred["title"], f"hover: {deferred['title']!r}")
    newest = browser.evaluate("q.cell('pc-oeste', 'Editor')")
    check(newest["state"] == "current", f"pc-oeste's older failure no longer counts: {newest}")
    check(browser.evaluate("q.cell('pc-oeste', 'Notas').state") == "current", "pc-oeste's Notas")
    check(browser.evaluate("document.querySelectorAll('#rejilla .fila[data-maquina=\"srv-wine\"]').length") == 2,
          "one host with two prefixes is two machines")
    check(browser.evaluate("q.column('Editor').querySelector('small').textContent") == "catálogo 3.0",
          "the column head shows the catalogue's version")
    last_run = browser.evaluate(
        "(function () { var r = document.querySelector('#rejilla .fila[data-maquina=\"pc-sur\"]');"
        " return [r.querySelector('.ejecucion').textContent, r.querySelector('.resultado').textContent,"
        " r.querySelector('.codigo').textContent]; })()")
    check(last_run == ["2026-12-17 10:00:00 UTC", "Hecho; falta reiniciar", "3010"],
          f"pc-sur's last run: {last_run}")

    all_rows = ["pc-este", "pc-norte", "pc-oeste", "pc-sur", "srv-wine /srv/wine/contabilidad",
                "srv-wine /srv/wine/diseño"]
    check(browser.evaluate("q.rows()") == all_rows, "every machine, by name")
    check(browser.evaluate("q.filter('SUR')") == ["pc-sur"], "the filter finds a machine")
    check(browser.evaluate("document.getElementById('cuenta').textContent") ==
          "Se muestran 1 de 6 equipos", "the filter says how many it shows")
    check(browser.evaluate("q.filter('diseño')") == ["srv-wine /srv/wine/diseño"],
          "the filter finds a prefix")
    check(browser.evaluate("q.filter('notas')") == all_rows, "an application's name keeps every machine")
    check(browser.evaluate("q.shownColumns()") == ["Notas"], "and shows that application alone")
    check(browser.evaluate("q.filter('nadie')") == [], "a filter that matches nothing")
    check(browser.evaluate("!document.getElementById('vacio').hidden"), "says so")
    check(browser.evaluate("q.filter('')") == all_rows, "an empty filter shows everything")
    check(browser.evaluate("q.shownColumns()") == ["Visor", "Editor", "Notas"], "every column")

    by_name_down = browser.evaluate(
        "q.sortBy(document.querySelector('[data-columna=\"equipo\"]')), "
        "q.sortBy(document.querySelector('[data-columna=\"equipo\"]'))")
    check(by_name_down == list(reversed(all_rows)), f"sorted by machine, descending: {by_name_down}")
    by_editor = browser.evaluate("q.sortBy(q.column('Editor'))")
    states = [browser.evaluate(f"q.cell({json.dumps(r.split(' ')[0])}, 'Editor').state")
              for r in by_editor if not r.startswith("srv-wine")]
    check(by_editor[:3] == ["pc-oeste", "pc-sur", "srv-wine /srv/wine/contabilidad"] and
          by_editor[3:] == ["srv-wine /srv/wine/diseño", "pc-norte", "pc-este"],
          f"sorted by Editor: current, then behind, failed, deferred: {by_editor} {states}")
    by_code = browser.evaluate(
        "q.sortBy(document.querySelector('[data-columna=\"codigo\"]')),"
        "q.sortBy(document.querySelector('[data-columna=\"codigo\"]'))")
    check(by_code[0] == "pc-sur" and by_code[1] == "pc-norte", f"sorted by exit code: {by_code}")
    check(browser.evaluate("document.querySelector('[data-columna=\"codigo\"]').getAttribute('aria-sort')")
          == "descending", "the sorted column says how")

    bars = browser.evaluate(
        "Array.prototype.map.call(document.querySelectorAll('#barras tr[data-archivo=\"EditorSetup.exe\"] rect'),"
        " function (r) { return r.dataset.estado + '=' + r.dataset.equipos; })")
    check(bars == ["current=3", "update-available=1", "failed=1", "deferred=1"], f"Editor's bar: {bars}")
    unread = browser.evaluate(
        "Array.prototype.map.call(document.querySelectorAll('#no-leidos li'), function (l) {"
        " return l.textContent; })")
    check(len(unread) == 3, f"three files not read: {unread}")
    check(any(u.endswith("roto.json: No es un documento JSON.") for u in unread), "the broken file")
    check(any("seleccion.json: No es un informe ni una lista de Quenvo." in u for u in unread),
          "the selection file")
    check(any("pc-futuro.json: Es de la versión 2 del formato «quenvo-report»" in u for u in unread),
          "the report of another version")
    check(browser.evaluate("performance.getEntriesByType('resource').length") == 0,
          "nothing loaded from outside the page")
    errors = browser.console_messages()
    check(not errors, f"no script errors or messages: {errors}")
    browser.screenshot(os.path.join(work, "fleet-page.png"))


def check_hostile_page(browser, page):
    browser.open(page)
    drawn = wait_until_drawn(browser)
    check(browser.evaluate("window.__quenvoXss === undefined"), "nothing from the files ran")
    check(browser.evaluate("document.querySelectorAll('img, b').length") == 0,
          "no element came from the files")
    check(drawn, "the hostile fleet's grid was drawn: its data did not end the script")
    if not drawn:
        return
    browser.evaluate(GRID_HELPERS)
    check(browser.evaluate("document.querySelectorAll('script').length") == 2,
          "the page's own two scripts and no other")
    machine = browser.evaluate("document.querySelector('#rejilla .fila[data-maquina] .equipo').title")
    check(machine == "pc " + XSS + " /p/" + XSS, f"the machine's name is shown as text: {machine!r}")
    shown = browser.evaluate("document.querySelector('#rejilla .fila[data-maquina] .equipo').textContent")
    check(shown == "pc " + XSS + " …/</script><img src=x onerror=window.__quenvoXss=1>",
          f"a long prefix by its last folders: {shown!r}")
    cell = browser.evaluate(f"q.cell({json.dumps('pc ' + XSS)}, {json.dumps('Visor ' + XSS)})")
    check(cell["state"] == "failed" and "fallo " + XSS in cell["title"], f"the message as text: {cell}")
    other = browser.evaluate(f"q.cell({json.dumps('pc ' + XSS)}, {json.dumps('Otra ' + XSS)})")
    check(other["programs"] == XSS + ", <b>x</b>", f"the programs as text: {other}")
    unread = browser.evaluate("document.querySelector('#no-leidos li code').textContent")
    check(unread.endswith("<img src=x onerror=window.__quenvoXss=3>.json"), f"the file name as text: {unread!r}")
    bar_name = browser.evaluate("document.querySelector('#barras td.nombre').textContent")
    check(bar_name == "Visor " + XSS, f"the bar's name as text: {bar_name!r}")
    check(browser.evaluate("window.__quenvoXss === undefined"), "still nothing ran after the checks")


def fixtures(cli, work):
    os.makedirs(work, exist_ok=True)
    fleet = os.path.join(work, "flota")
    hostile = os.path.join(work, "hostil")
    write_fleet(fleet)
    write_hostile_fleet(hostile)
    page = os.path.join(work, "flota.html")
    data = os.path.join(work, "flota.json")
    make_page(cli, [fleet], page, data)
    aggregate = json.load(open(data, encoding="utf-8"))
    check(aggregate["format"] == "quenvo-fleet" and aggregate["version"] == 1, "the data's format")
    check(aggregate["summary"] == {"machines": 6, "applications": 3, "current": 2, "behind": 2,
                                   "failed": 1, "restartNeeded": 1, "deferred": 1},
          f"the data's summary: {aggregate['summary']}")
    norte = next(m for m in aggregate["machines"] if m["machine"] == "pc-norte")
    editor = next(a for a in norte["applications"] if a["file"] == "EditorSetup.exe")
    check(editor["state"] == "failed" and editor["exitCode"] == 1603 and
          editor["message"] == FAILED_MESSAGE, f"the data's failed cell: {editor}")
    check(norte["lastRun"]["exitCode"] == 1 and norte["prefix"] is None, f"pc-norte: {norte}")
    check(len(aggregate["unread"]) == 3, f"the data's unread files: {aggregate['unread']}")
    hostile_page = os.path.join(work, "hostil.html")
    make_page(cli, [hostile], hostile_page)
    html = open(hostile_page, encoding="utf-8").read()
    check(html.count("</script>") == 2, "no data closes a script element")
    check("<img" not in html, "no markup from the files")

    with Chromium(chromium) as browser:
        check_fixture_page(browser, page, work)
        check_hostile_page(browser, hostile_page)


def real_fleet(page, screenshot, hosts):
    with Chromium(chromium, width=1280, height=720) as browser:
        browser.open(page)
        check(wait_until_drawn(browser), "the fleet's grid was drawn")
        browser.evaluate(GRID_HELPERS)
        check(browser.evaluate("q.figure('equipos')") == len(hosts), "every host is a machine")
        check(browser.evaluate("q.figure('al-dia')") == len(hosts), "every host is current")
        check(browser.evaluate("q.figure('con-errores')") == 0, "no host failed")
        rows = browser.evaluate("q.rows()")
        # The hosts of the test are all this machine: their prefixes tell them apart.
        for host in hosts:
            check(sum(r.endswith(f"/{host}/prefix") for r in rows) == 1, f"{host}'s row: {rows}")
        results = browser.evaluate(
            "Array.prototype.map.call(document.querySelectorAll('#rejilla .fila[data-maquina]'),"
            " function (r) { return r.querySelector('.resultado').textContent + '/' +"
            " r.querySelector('.codigo').textContent; })")
        check(results == ["Hecho/0"] * len(hosts), f"every last run is done with 0: {results}")
        current = browser.evaluate(
            "document.querySelectorAll('#rejilla .fila[data-maquina] .e-current').length")
        check(current >= 5 * len(hosts), f"each host's five applications are current: {current}")
        check(browser.evaluate("performance.getEntriesByType('resource').length") == 0,
              "nothing loaded from outside the page")
        check(browser.evaluate("window.__quenvoXss === undefined"), "sanity")
        browser.screenshot(screenshot)


if __name__ == "__main__":
    chromium = find_chromium()
    if not chromium:
        if os.environ.get("CI") == "true":
            print("FAILED: Chromium is missing, and CI must run the browser tests "
                  "(scripts/install-deps.sh --tests installs it)", file=sys.stderr)
            sys.exit(1)
        print("SKIP: Chromium is missing (scripts/install-deps.sh --tests installs Debian's chromium)")
        sys.exit(77)
    if sys.argv[1] == "fixtures":
        fixtures(sys.argv[2], sys.argv[3])
    else:
        real_fleet(sys.argv[2], sys.argv[3], sys.argv[4:])
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        sys.exit(1)
    print("the fleet page passed its checks in Chromium")
