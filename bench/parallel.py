#!/usr/bin/python3
"""Benchmarks quarrow-batch's simultaneous downloads against curl's and
wget2's parallel modes on loopback.

Cases, each with the tools alternating REPEAT times: 500 and 2,000 files of
4 KiB from a private nginx, and the same from a server that waits 10 ms
before each response (bench/slow_server.py, standing in for network round
trips). Tools: quarrow-batch --parallel 8, curl -Z --parallel-max 8,
wget2 --max-threads=8, and quarrow-batch --parallel 1 on the waiting server.
A last case takes quarrow-batch's peak RSS at --parallel 16. Prints medians
and ratios Quarrow/peer; figures only, nothing passes or fails.
"""
import os
import shutil
import tempfile

import peers

DELAY_MS = int(os.environ.get("DELAY_MS", "10"))
WIDTH = int(os.environ.get("WIDTH", "8"))


def start_slow_server(port):
    return peers.start_helper("slow_server.py", port, DELAY_MS, 4096)


def tools_for(base_url, count, list_file, with_sequential):
    last = "%04d" % count
    with open(list_file, "w") as f:
        for i in range(1, count + 1):
            f.write("%s/small/f%04d.bin\n" % (base_url, i))
    quarrow = [peers.BATCH, "--if-exists", "overwrite", "--no-log", "--max-expand", "100000", "--dir", "."]
    tools = {
        "quarrow": quarrow + ["--parallel", str(WIDTH), base_url + "/small/f{0001-%s}.bin" % last],
        "curl -Z": ["curl", "-s", "-Z", "--parallel-max", str(WIDTH), "-o", "#1.bin",
                    base_url + "/small/f[0001-%s].bin" % last],
        "wget2": ["wget2", "-q", "--max-threads=%d" % WIDTH, "--no-robots", "-i", list_file],
    }
    if with_sequential:
        tools["quarrow -p1"] = quarrow + ["--parallel", "1", base_url + "/small/f{0001-%s}.bin" % last]
    if peers.BASELINE:
        tools["baseline"] = [peers.BASELINE] + tools["quarrow"][1:]
    return tools


def run_case(name, tools, base, env):
    medians = peers.run_alternating(tools, base, env)
    peers.print_case(name, medians)
    return medians


def main():
    if not os.access(peers.BATCH, os.X_OK):
        raise SystemExit("build quarrow-batch first (bash scripts/build.sh)")
    if not shutil.which("wget2"):
        raise SystemExit("wget2 is missing: apt-get install wget2")
    base = tempfile.mkdtemp(prefix="quarrow-parallel-bench-")
    www = os.path.join(base, "www")
    os.makedirs(os.path.join(www, "small"))
    block = os.urandom(4096)
    for i in range(1, 2001):
        with open(os.path.join(www, "small", "f%04d.bin" % i), "wb") as f:
            f.write(block)
    nginx_port, slow_port = peers.free_port(), peers.free_port()
    nginx = peers.start_nginx(base, www, nginx_port)
    slow = start_slow_server(slow_port)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), QUARROW_PROGRAM_DIR=base)
    fast_url, slow_url = "http://127.0.0.1:%d" % nginx_port, "http://127.0.0.1:%d" % slow_port
    list_file = os.path.join(base, "list.txt")
    only = os.environ.get("CASES")
    cases = [
        ("500 files of 4 KiB, nginx", fast_url, 500, False),
        ("2000 files of 4 KiB, nginx", fast_url, 2000, False),
        ("500 files of 4 KiB, %d ms before each response" % DELAY_MS, slow_url, 500, True),
        ("2000 files of 4 KiB, %d ms before each response" % DELAY_MS, slow_url, 2000, True),
    ]
    try:
        for number, (name, url, count, sequential) in enumerate(cases, 1):
            if only and str(number) not in only.split(","):
                continue
            run_case(name, tools_for(url, count, list_file, sequential), base, env)
        if not only or "5" in only.split(","):
            tools = {"quarrow": [peers.BATCH, "--if-exists", "overwrite", "--no-log", "--dir", ".",
                                      "--parallel", "16", fast_url + "/small/f{0001-2000}.bin"]}
            medians = run_case("peak RSS at --parallel 16, 2000 files", tools, base, env)
            print("  peak RSS %.1f MiB" % (medians["quarrow"][2] / 1024))
    finally:
        for process in (nginx, slow):
            process.terminate()
            process.wait()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
