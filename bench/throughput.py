#!/usr/bin/python3
"""Benchmarks HTTP/2, large files and compressed pages against curl and wget2.

Cases, each with the tools alternating REPEAT times (CASES=1,3 picks):
 1. 1,000 files of 4 KiB over https from nginx with http2 on, behind
    bench/delay_relay.py adding DELAY_MS (50) to every answer: quarrow-batch
    --https --parallel 100 against curl -Z --parallel-max 100, with the
    connections each run opened as nginx's log tells.
 2. One file of BIG_FILE_MIB (1024) MiB from loopback nginx: quarrow-batch
    against wget2, curl -o FILE and curl -o /dev/null (no disk: the limit).
 3. 2,000 files of 4 KiB from loopback nginx at --parallel 8 against
    curl -Z --parallel-max 8.
 4. A links page of about 10 MB, gzip-compressed and from a location that
    never compresses: the time of --mode links on each, and the bytes nginx sent.
Prints medians and ratios; figures only, nothing passes or fails.
"""
import os
import shutil
import tempfile
import time

import https
import peers

DELAY_MS = int(os.environ.get("DELAY_MS", "50"))
BIG_FILE_MIB = int(os.environ.get("BIG_FILE_MIB", "1024"))


def log_lines_since(log, offset):
    time.sleep(0.1)  # nginx logs a request once its response has gone
    with open(log) as f:
        f.seek(offset)
        lines = f.read().split()
        return lines, f.tell()


def make_files(www):
    peers.make_files(www, 2000, BIG_FILE_MIB)
    with open(os.path.join(www, "links.html"), "w") as f:
        f.write("<html><body>\n")
        i = 0
        while f.tell() < 10 * 1000 * 1000:
            i += 1
            f.write('<p class="entry">Entry %d of the list</p><a href="files/entry%07d.dat">download %d</a>\n' % (i, i, i))
        f.write("</body></html>\n")


def main():
    if not os.access(peers.BATCH, os.X_OK):
        raise SystemExit("build quarrow-batch first (bash scripts/build.sh)")
    if not shutil.which("wget2"):
        raise SystemExit("wget2 is missing: apt-get install wget2")
    only = os.environ.get("CASES", "1,2,3,4").split(",")
    base = tempfile.mkdtemp(prefix="quarrow-throughput-bench-")
    www = os.path.join(base, "www")
    print("generating fixtures in %s ..." % base, flush=True)
    make_files(www)
    pki = os.path.join(base, "pki")
    https.make_certificates(pki)
    ca = os.path.join(pki, "ca.pem")
    tls = (os.path.join(pki, "server.pem"), os.path.join(pki, "server.key"))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), QUARROW_PROGRAM_DIR=base)
    quarrow = [peers.BATCH, "--if-exists", "overwrite", "--no-log", "--dir", "."]
    processes = []
    try:
        if "1" in only:
            secure_port, relay_port = peers.free_port(), peers.free_port()
            log = os.path.join(base, "h2.log")
            h2base = os.path.join(base, "h2")
            os.makedirs(h2base)
            processes.append(peers.start_nginx(h2base, www, secure_port, tls=tls, access_log=log + " conn", http2=True))
            processes.append(peers.start_helper("delay_relay.py", relay_port, secure_port, DELAY_MS))
            url = "https://127.0.0.1:%d/small/f" % relay_port
            tools = {
                "quarrow": quarrow + ["--https", "--cacert", ca, "--parallel", "100", url + "{0001-1000}.bin"],
                "curl -Z": ["curl", "-s", "--cacert", ca, "-Z", "--parallel-max", "100", "-o", "#1.bin",
                            url + "[0001-1000].bin"],
            }
            seen = {tool: [] for tool in tools}
            offset = 0

            def count(tool):
                nonlocal offset
                lines, offset = log_lines_since(log, offset)
                seen[tool].append((len(set(lines)), len(lines)))

            medians = peers.run_alternating(tools, base, env, after_each=count)
            peers.print_case("1000 files of 4 KiB over https, HTTP/2 nginx, %d ms relay" % DELAY_MS, medians)
            for tool, runs in seen.items():
                print("  %-8s connections, requests per run: %s" % (tool, "; ".join("%d, %d" % r for r in runs)))
        plain_port = peers.free_port()
        plain_base = os.path.join(base, "plain")
        os.makedirs(plain_base)
        bytes_log = os.path.join(base, "bytes.log")
        processes.append(peers.start_nginx(plain_base, www, plain_port, access_log=bytes_log + " bytes", gzip=True))
        url = "http://127.0.0.1:%d" % plain_port
        if "2" in only:
            tools = {
                "quarrow": quarrow + [url + "/big.bin"],
                "wget2": ["wget2", "-q", "--no-robots", url + "/big.bin"],
                "curl": ["curl", "-s", "-o", "big.bin", url + "/big.bin"],
                "curl >null": ["curl", "-s", "-o", "/dev/null", url + "/big.bin"],
            }
            medians = peers.run_alternating(tools, base, env, drop_cache=True)
            peers.print_case("1 file of %d MiB, loopback nginx" % BIG_FILE_MIB, medians)
        if "3" in only:
            tools = {
                "quarrow": quarrow + ["--parallel", "8", url + "/small/f{0001-2000}.bin"],
                "curl -Z": ["curl", "-s", "-Z", "--parallel-max", "8", "-o", "#1.bin", url + "/small/f[0001-2000].bin"],
            }
            medians = peers.run_alternating(tools, base, env)
            peers.print_case("2000 files of 4 KiB at 8 at once, loopback nginx", medians)
        if "4" in only:
            page = ["--mode", "links", "--types", ".none"]
            tools = {
                "quarrow": quarrow + page + [url + "/links.html"],
                "plain": quarrow + page + [url + "/plain/links.html"],  # a location nginx never compresses
            }
            offset = os.path.getsize(bytes_log)
            sent = {tool: [] for tool in tools}

            def note(tool):
                nonlocal offset
                lines, offset = log_lines_since(bytes_log, offset)
                sent[tool].append(sum(int(x) for x in lines))

            medians = peers.run_alternating(tools, base, env, after_each=note)
            peers.print_case("a links page of %.1f MB" % (os.path.getsize(os.path.join(www, "links.html")) / 1e6),
                             medians)
            for tool, runs in sent.items():
                print("  %-8s bytes sent by nginx: %s" % (tool, ", ".join(str(r) for r in runs)))
    finally:
        for process in processes:
            process.terminate()
            process.wait()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
