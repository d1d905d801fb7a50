#!/usr/bin/python3
"""Benchmarks quarrow-batch over https against curl (the same libcurl and
OpenSSL) on loopback.

Makes a private CA and a server certificate with the openssl command, starts
nginx with https on a free port of 127.0.0.1 serving 500 files of 4 KiB, and
fetches them REPEAT times with each tool, alternating. Prints the median wall
time, CPU time and peak RSS with the ratio Quarrow/curl, and how many
connections (so TLS handshakes) each run opened, as nginx's access log tells.
Figures only: nothing here passes or fails.
"""
import os
import shutil
import subprocess
import tempfile
import time

import peers

FILES = int(os.environ.get("FILES", "500"))


def make_certificates(pki):
    os.makedirs(pki)

    def openssl(*args):
        subprocess.run(["openssl"] + list(args), cwd=pki, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "30", "-subj", "/CN=Bench CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(pki, "server.ext"), "w") as f:
        f.write("subjectAltName = IP:127.0.0.1\nextendedKeyUsage = serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "30", "-extfile", "server.ext")


def connections_since(log, offset):
    """The distinct connections of the requests logged after `offset`, and the new offset."""
    time.sleep(0.05)  # nginx logs a request once its response has gone
    with open(log) as f:
        f.seek(offset)
        lines = f.read().split()
        return len(set(lines)), len(lines), f.tell()


def main():
    if not os.access(peers.BATCH, os.X_OK):
        raise SystemExit("build quarrow-batch first (bash scripts/build.sh)")
    base = tempfile.mkdtemp(prefix="quarrow-https-bench-")
    www = os.path.join(base, "www", "small")
    os.makedirs(www)
    block = os.urandom(4096)
    for i in range(1, FILES + 1):
        with open(os.path.join(www, "f%04d.bin" % i), "wb") as f:
            f.write(block)
    pki = os.path.join(base, "pki")
    make_certificates(pki)
    ca = os.path.join(pki, "ca.pem")
    port = peers.free_port()
    log = os.path.join(base, "access.log")
    nginx = peers.start_nginx(base, os.path.join(base, "www"), port,
                              tls=(os.path.join(pki, "server.pem"), os.path.join(pki, "server.key")),
                              access_log=log + " conn")
    url = "https://127.0.0.1:%d/small/f" % port
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), QUARROW_PROGRAM_DIR=base)
    last = "%04d" % FILES
    tools = {
        "quarrow": [peers.BATCH, "--https", "--cacert", ca, "--if-exists", "overwrite", "--no-log", "--dir", ".",
                    url + "{0001-%s}.bin" % last],
        "curl": ["curl", "-s", "--cacert", ca, "-o", "#1.bin", url + "[0001-%s].bin" % last],
    }
    if peers.BASELINE:
        tools["baseline"] = [peers.BASELINE] + tools["quarrow"][1:]
    connections = {tool: set() for tool in tools}
    offset = 0

    def count_connections(tool):
        nonlocal offset
        opened, requests, offset = connections_since(log, offset)
        connections[tool].add((opened, requests))

    try:
        medians = peers.run_alternating(tools, base, env, after_each=count_connections)
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(base, ignore_errors=True)
    peers.print_case("%d files of 4 KiB over https" % FILES, medians)
    for tool, seen in connections.items():
        print("  %-8s connections (handshakes), requests per run: %s" %
              (tool, ", ".join("%d, %d" % pair for pair in sorted(seen))))


if __name__ == "__main__":
    main()
