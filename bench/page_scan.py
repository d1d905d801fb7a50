#!/usr/bin/env python3
"""The links-mode page scan on large pages: quarrow-batch (by the fixed
patterns, and with --modern-pages as a browser reads pages) against wget -r -l1.

Generates pages of SIZES megabytes (default 10,100,1000) holding 100,000
links each (the rest filler text), serves them from a private nginx on
127.0.0.1, and scans each with both tools. The links name a type that is
not asked for, on another host (which wget -r does not follow), so both
read and parse the page and fetch nothing else.
Prints the median wall time and the peak RSS of each; figures, not
assertions. Run after a build: python3 bench/page_scan.py
"""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402  (shares the server and the measuring)

LINKS = 100000
REPEAT = int(os.environ.get("REPEAT", "3"))
SIZES = [int(s) for s in os.environ.get("SIZES", "10,100,1000").split(",")]


def make_page(path, megabytes):
    total = megabytes * 1000 * 1000
    link = '<a href="http://elsewhere.invalid/files/f%06d.bin">file</a>\n'
    filler_line = "<p>" + "lorem ipsum dolor sit amet " * 3 + "</p>\n"
    per_link = max(0, (total - LINKS * len(link % 0)) // LINKS)
    filler = (filler_line * (per_link // len(filler_line) + 1))[:per_link]
    with open(path, "w") as page:
        page.write("<html><body>\n")
        for i in range(LINKS):
            page.write(filler)
            page.write(link % i)
        page.write("</body></html>\n")


def main():
    if not os.access(peers.BATCH, os.X_OK):
        raise SystemExit("build quarrow-batch first (bash scripts/build.sh)")
    base = tempfile.mkdtemp(prefix="quarrow-scan-")
    www = os.path.join(base, "www")
    os.makedirs(www)
    for size in SIZES:
        print("generating a %d MB page ..." % size, flush=True)
        make_page(os.path.join(www, "page%d.html" % size), size)
    port = peers.free_port()
    nginx = peers.start_nginx(base, www, port)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), QUARROW_PROGRAM_DIR=base)
    try:
        print("\n%-8s %-8s %9s %10s" % ("page MB", "tool", "wall s", "rss MiB"))
        for size in SIZES:
            url = "http://127.0.0.1:%d/page%d.html" % (port, size)
            tools = {
                "quarrow": [peers.BATCH, "--mode", "links", "--types", ".nomatch", "--if-exists", "overwrite",
                            "--no-log", "--dir", "."],
                "modern": [peers.BATCH, "--modern-pages", "--mode", "links", "--types", ".nomatch",
                           "--if-exists", "overwrite", "--no-log", "--dir", "."],
                "wget": ["wget", "-q", "-r", "-l1", "-A", ".nomatch", "-nd"],
            }
            samples = {tool: [] for tool in tools}
            for _ in range(REPEAT):
                for tool, command in tools.items():
                    target = os.path.join(base, "out")
                    shutil.rmtree(target, ignore_errors=True)
                    os.makedirs(target)
                    peers.settle(False)
                    samples[tool].append(peers.measure(command + [url], target, env))
            for tool, runs in samples.items():
                wall = statistics.median(r[0] for r in runs)
                rss = statistics.median(r[2] for r in runs) / 1024
                print("%-8d %-8s %9.3f %10.1f" % (size, tool, wall, rss), flush=True)
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
