#!/usr/bin/env python3
"""Peak memory on a page made only of links: quarrow-batch against wget2.

Generates a page of SIZE megabytes (default 100) of nothing but distinct
links to .bin files on 127.0.0.1:1 (where nothing answers), serves it from
a private nginx, and runs links mode on it. Each tool reads the whole page,
keeps its links and then starts on them; the first refused connection shows
that the queue stands, and the tool's peak RSS (VmHWM) is read there before
it is stopped. Prints the peak against the bytes of the links found and
the bound 1.5 x those bytes + 32 MiB; figures, not assertions.
Run after a build: python3 bench/dense_links.py  (SIZE=25 for a smaller page)
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

SIZE = int(os.environ.get("SIZE", "100"))
QUARROW = os.environ.get("QUARROW_BATCH", os.path.join(peers.ROOT, "build", "src", "quarrow-batch"))


def make_page(path, megabytes):
    """The page, and the bytes of the URLs its links resolve to."""
    link = '<a href="http://127.0.0.1:1/d/f%08d.bin">x</a>\n'
    count = megabytes * 1000 * 1000 // len(link % 0)
    with open(path, "w") as page:
        for i in range(count):
            page.write(link % i)
    return count, count * len("http://127.0.0.1:1/d/f00000000.bin")


def peak_at_first_failure(command, cwd, env, failure):
    """Runs the command until a stderr line holds `failure`; its VmHWM then (KiB) and the seconds it took."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen = b""
    while failure not in seen and process.poll() is None:
        ready, _, _ = select.select([process.stderr], [], [], 1.0)
        if ready:
            seen = (seen + os.read(process.stderr.fileno(), 65536))[-4096:]
    elapsed = time.perf_counter() - start
    peak = 0
    try:
        with open("/proc/%d/status" % process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peak = int(line.split()[1])
    except OSError:
        pass
    process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return peak, elapsed


def main():
    base = tempfile.mkdtemp(prefix="quarrow-dense-")
    www = os.path.join(base, "www")
    os.makedirs(www)
    try:
        count, link_bytes = make_page(os.path.join(www, "dense.html"), SIZE)
        port = peers.free_port()
        server = peers.start_nginx(base, www, port)
        url = "http://127.0.0.1:%d/dense.html" % port
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), HOME=base)
        tools = {
            "quarrow": ([QUARROW, "--mode", "links", "--types", "bin", "--no-log", "--dir", "out", url], b"failed"),
            "wget2": (["wget2", "-r", "-l1", "-H", "-A", "bin", "--no-robots", "--tries=1", "--no-verbose", url],
                      b"Connection refused"),
        }
        print("page: %d MB, %d links, %.1f MiB of link URLs; bound 1.5x + 32 MiB = %.1f MiB"
              % (SIZE, count, link_bytes / 2**20, (1.5 * link_bytes + 32 * 2**20) / 2**20))
        print("| tool | peak RSS MiB | peak / link bytes | seconds to the first file |")
        print("|---|---|---|---|")
        for tool, (command, failure) in tools.items():
            if not shutil.which(command[0]):
                continue
            out = os.path.join(base, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            peak, elapsed = peak_at_first_failure(command, base, env, failure)
            print("| %s | %.1f | %.2f | %.1f |" % (tool, peak / 1024, peak * 1024 / link_bytes, elapsed))
        server.terminate()
        server.wait()
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
