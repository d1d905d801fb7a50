#!/usr/bin/python3
"""Benchmarks quarrow-batch's page modes with pages and files in flight
together against wget2, on a loopback site that waits DELAY_MS before each
response (bench/site_server.py, standing in for network round trips).

Cases, each with the tools alternating REPEAT times: PAGES pages of FILES
links each (quarrow --mode links --types .bin against wget2 -r -l1 -A
'*.bin'), the same with embedded images (--mode images against wget2 -p),
both at --parallel WIDTH and wget2 --max-threads=WIDTH (with SEQUENTIAL=1,
quarrow at --parallel 1 too, for the sequential pace); then the peak RSS of
links mode on 1,000 pages. Prints medians, ratios Quarrow/wget2 and the round-trip limit
(requests x delay / width); figures only, nothing passes or fails.
"""
import os
import shutil
import tempfile

import peers

DELAY_MS = int(os.environ.get("DELAY_MS", "50"))
WIDTH = int(os.environ.get("WIDTH", "16"))
PAGES = int(os.environ.get("PAGES", "100"))
FILES = int(os.environ.get("FILES", "10"))


def start_site(port, pages):
    return peers.start_helper("site_server.py", port, DELAY_MS, pages, FILES, 4096)


def page_list(base, url, kind, pages):
    path = os.path.join(base, "%s-%d.txt" % (kind, pages))
    with open(path, "w") as f:
        for i in range(1, pages + 1):
            f.write("%s/%s/p%04d.html\n" % (url, kind, i))
    return path


def print_limit(pages, width):
    requests = pages * (FILES + 1)
    limit = requests * DELAY_MS / 1000.0 / width
    print("  round-trip limit at --parallel %d: %.2f s (%d requests x %d ms / %d)" %
          (width, limit, requests, DELAY_MS, width))
    return limit


def main():
    if not os.access(peers.BATCH, os.X_OK):
        raise SystemExit("build quarrow-batch first (bash scripts/build.sh)")
    if not shutil.which("wget2"):
        raise SystemExit("wget2 is missing: apt-get install wget2")
    base = tempfile.mkdtemp(prefix="quarrow-pages-bench-")
    port = peers.free_port()
    site = start_site(port, PAGES)
    url = "http://127.0.0.1:%d" % port
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), QUARROW_PROGRAM_DIR=base)
    quarrow = [peers.BATCH, "--if-exists", "overwrite", "--no-log", "--dir", "."]
    wget2 = ["wget2", "-q", "--no-robots", "--max-threads=%d" % WIDTH]
    links, images = page_list(base, url, "links", PAGES), page_list(base, url, "images", PAGES)
    cases = [
        ("links mode, %d pages x %d files, %d ms a response" % (PAGES, FILES, DELAY_MS), {
            "quarrow": quarrow + ["--parallel", str(WIDTH), "--mode", "links", "--types", ".bin", "--list", links],
            "wget2": wget2 + ["-r", "-l1", "-A", "*.bin", "-i", links],
        }),
        ("images mode, %d pages x %d images, %d ms a response" % (PAGES, FILES, DELAY_MS), {
            "quarrow": quarrow + ["--parallel", str(WIDTH), "--mode", "images", "--list", images],
            "wget2": wget2 + ["-p", "-i", images],
        }),
    ]
    if os.environ.get("SEQUENTIAL") == "1":  # a minute a run at the defaults
        cases[0][1]["quarrow -p1"] = quarrow + ["--parallel", "1", "--mode", "links", "--types", ".bin", "--list", links]
        cases[1][1]["quarrow -p1"] = quarrow + ["--parallel", "1", "--mode", "images", "--list", images]
    if peers.BASELINE:
        for _, tools in cases:
            tools["baseline"] = [peers.BASELINE] + tools["quarrow"][1:]
    only = os.environ.get("CASES")
    try:
        for number, (name, tools) in enumerate(cases, 1):
            if only and str(number) not in only.split(","):
                continue
            medians = peers.run_alternating(tools, base, env)
            peers.print_case(name, medians)
            limit = print_limit(PAGES, WIDTH)
            print("  quarrow / limit: %.2f" % (medians["quarrow"][0] / limit))
        if not only or "3" in only.split(","):
            site.terminate()
            site.wait()
            site = start_site(port, 1000)
            many = page_list(base, url, "links", 1000)
            tools = {"quarrow": quarrow + ["--parallel", str(WIDTH), "--mode", "links", "--types", ".bin", "--list", many]}
            medians = peers.run_alternating(tools, base, env)
            peers.print_case("peak RSS, links mode, 1000 pages x %d files" % FILES, medians)
    finally:
        site.terminate()
        site.wait()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
