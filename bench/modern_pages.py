#!/usr/bin/python3
"""What Quarrow finds in today's pages, by the fixed patterns and read as a
browser does, against what wget2 fetches from the same pages.

Serves tests/fixtures/pages from a private nginx on 127.0.0.1 (the files
the pages name are absent: a request is what counts, its answer does not).
For each page it lists the addresses Quarrow takes (bench/page_links, the
core's own reader, both rules), and runs wget2 -p (the page's requisites)
and wget2 -r -l1 (its links) against it, reading their requests from the
access log. Counted on the page's own host, as wget2 stays on it:

  images: Quarrow's images mode against wget2 -p's requests but for style
          sheets and scripts;
  links:  Quarrow's links mode (all types) against what wget2 -r -l1 asks
          for beyond its -p requisites.

Addresses are compared with their escapes decoded ("%40" is "@"), and
wget2's with the "&amp;" it sometimes sends undecoded read as "&". "missed"
lists what wget2 fetched and Quarrow with the setting on did not.
Figures only: nothing passes or fails. Needs wget2 (apt-get install wget2).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import html
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

PAGES = ["news.html", "gallery.html", "docs.html", "forum.html"]
FIXTURES = os.path.join(peers.ROOT, "tests", "fixtures", "pages")
PAGE_LINKS = os.path.join(peers.ROOT, "build", "bench", "page_links")
# Of a page's requisites, what is no picture: its style sheets and scripts.
NOT_PICTURES = (".css", ".js")


def quarrow(rules, kind, url, path, origin):
    out = subprocess.run([PAGE_LINKS, rules, kind, url, path], check=True, capture_output=True, text=True).stdout
    return {urllib.parse.unquote(a[len(origin):]) for a in out.split("\n") if a.startswith(origin + "/")}


def requests_of(command, log, page_path):
    start = os.path.getsize(log)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(log) as f:
        f.seek(start)
        lines = f.read().splitlines()
    asked = set()
    for line in lines:
        request = line.split('"')[1] if '"' in line else ""
        parts = request.split(" ")
        if len(parts) >= 2 and parts[1] != page_path and not parts[1].startswith("/robots.txt"):
            asked.add(urllib.parse.unquote(html.unescape(parts[1])))
    return asked


def is_picture(path):
    return not urllib.parse.urlsplit(path).path.lower().endswith(NOT_PICTURES)


def main():
    for tool in (PAGE_LINKS, shutil.which("wget2")):
        if not tool or not os.access(tool, os.X_OK):
            raise SystemExit("needs build/bench/page_links (bash scripts/build.sh) and wget2")
    base = tempfile.mkdtemp(prefix="quarrow-pages-")
    www = os.path.join(base, "www")
    shutil.copytree(FIXTURES, www)
    log = os.path.join(base, "access.log")
    port = peers.free_port()
    origin = "http://127.0.0.1:%d" % port
    nginx = peers.start_nginx(base, www, port, access_log=log)
    out = os.path.join(base, "out")
    missed, extra = [], []
    try:
        print("%-13s | %-28s | %-28s" % ("", "images", "links"))
        print("%-13s | %8s %8s %10s | %8s %8s %10s" % ("page", "patterns", "browser", "wget2 -p",
                                                       "patterns", "browser", "wget2 -r"))
        for page in PAGES:
            url = "%s/%s" % (origin, page)
            path = os.path.join(www, page)
            found = {(r, k): quarrow(r, k, url, path, origin) for r in ("patterns", "browser") for k in ("images", "links")}
            wget = ["wget2", "-q", "--robots=off", "--tries=1", "-P", out]
            shutil.rmtree(out, ignore_errors=True)
            requisites = requests_of(wget + ["-p", url], log, "/" + page)
            shutil.rmtree(out, ignore_errors=True)
            recursive = requests_of(wget + ["-r", "-l1", url], log, "/" + page)
            wget_images = {p for p in requisites if is_picture(p)}
            wget_links = recursive - requisites
            print("%-13s | %8d %8d %10d | %8d %8d %10d" % (
                page, len(found["patterns", "images"]), len(found["browser", "images"]), len(wget_images),
                len(found["patterns", "links"]), len(found["browser", "links"]), len(wget_links)), flush=True)
            missed += ["%s images: %s" % (page, p) for p in sorted(wget_images - found["browser", "images"])]
            missed += ["%s links: %s" % (page, p) for p in sorted(wget_links - found["browser", "links"])]
            extra += ["%s images: %s" % (page, p) for p in sorted(found["browser", "images"] - wget_images)]
            extra += ["%s links: %s" % (page, p) for p in sorted(found["browser", "links"] - wget_links)]
        print("\nmissed with the setting on (fetched by wget2): %d" % len(missed))
        for line in missed:
            print("  " + line)
        print("\nfound with the setting on and not fetched by wget2: %d" % len(extra))
        for line in extra:
            print("  " + line)
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
