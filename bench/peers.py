#!/usr/bin/python3
"""Benchmarks quarrow-batch against curl and wget on loopback.

Starts nginx on a free port of 127.0.0.1 with generated fixtures, runs each
case for every tool in turn (alternating, REPEAT times), and prints per case
the median wall time, CPU time (user + system) and peak RSS of each tool with
the ratio Quarrow/peer. Figures only: nothing here passes or fails.
"""
import datetime
import os
import platform
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BATCH = os.path.join(ROOT, "build", "src", "quarrow-batch")
REPEAT = int(os.environ.get("REPEAT", "3"))
# BASELINE=/path/to/older/quarrow-batch adds it to every Quarrow case, so a
# change is measured against the build before it in the same run.
BASELINE = os.environ.get("BASELINE")
SMALL_FILES = 2000
BIG_FILE_MIB = int(os.environ.get("BIG_FILE_MIB", "1024"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_files(www, small_files=SMALL_FILES, big_file_mib=BIG_FILE_MIB):
    """small/f0001.bin... (4 KiB each) and big.bin (big_file_mib MiB) in www."""
    small = os.path.join(www, "small")
    os.makedirs(small)
    block = os.urandom(4096)
    for i in range(1, small_files + 1):
        with open(os.path.join(small, "f%04d.bin" % i), "wb") as f:
            f.write(block)
    with open(os.path.join(www, "big.bin"), "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(big_file_mib):
            f.write(chunk)


def make_fixtures(www):
    make_files(www)
    with open(os.path.join(www, "links.html"), "w") as f:
        f.write("<html><body>\n")
        for i in range(1, SMALL_FILES + 1):
            f.write('<a href="small/f%04d.bin">file %d</a>\n' % (i, i))
        f.write("</body></html>\n")
    with open(os.path.join(www, "images.html"), "w") as f:
        f.write("<html><body>\n")
        for i in range(1, SMALL_FILES + 1):
            f.write('<img src="small/f%04d.bin" alt="x">\n' % i)
        f.write("</body></html>\n")


def wait_for_port(port, what):
    """Returns once something accepts connections on 127.0.0.1:port; gives up after five seconds."""
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.025)
    raise SystemExit("%s did not start" % what)


def start_helper(script, port, *arguments):
    """Starts one of bench/'s servers (script PORT ARGUMENTS...) and waits until it listens."""
    here = os.path.dirname(os.path.abspath(__file__))
    process = subprocess.Popen([sys.executable, os.path.join(here, script), str(port)] + [str(a) for a in arguments])
    wait_for_port(port, script)
    return process


def start_nginx(base, www, port, tls=None, access_log="off", http2=False, gzip=False):
    """nginx on 127.0.0.1:port serving www; with tls=(certificate, key) it
    speaks https (and HTTP/2 too with http2); gzip compresses HTML for a
    client that offers it (under /plain/ never); access_log is nginx's directive value ("off", or a
    file and a format named conn that logs $connection, or named bytes that
    logs $body_bytes_sent)."""
    user = "user root root;\n" if os.geteuid() == 0 else ""
    conf = os.path.join(base, "nginx.conf")
    secure = ""
    if tls:
        secure = (" ssl http2" if http2 else " ssl") + ";\n    ssl_certificate %s;\n    ssl_certificate_key %s" % tls
    # With gzip, /plain/ serves the same files uncompressed, for comparison.
    extra = ("gzip on; gzip_types text/html; location /plain/ { gzip off; alias %s/; }" % www) if gzip else ""
    with open(conf, "w") as f:
        f.write(user + """worker_processes 1;
daemon off;
pid %(b)s/nginx.pid;
error_log %(b)s/error.log warn;
events { worker_connections 1024; }
http {
  types { text/html html; }
  default_type application/octet-stream;
  log_format conn '$connection';
  log_format bytes '$body_bytes_sent';
  access_log %(log)s;
  sendfile on;
  keepalive_requests 100000;
  client_body_temp_path %(b)s/body; proxy_temp_path %(b)s/proxy; fastcgi_temp_path %(b)s/fcgi;
  uwsgi_temp_path %(b)s/uwsgi; scgi_temp_path %(b)s/scgi;
  server {
    listen 127.0.0.1:%(p)d%(s)s;
    root %(w)s;
    %(extra)s
  }
}
""" % {"b": base, "w": www, "p": port, "s": secure, "log": access_log, "extra": extra})
    process = subprocess.Popen(["/usr/sbin/nginx", "-p", base, "-c", conf],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(port, "nginx")
    return process


def settle(drop_cache):
    """Writes back dirty pages (and, after a large file, drops the page cache
    where allowed), so that one run's writes do not bill the next run's
    system time."""
    os.sync()
    if not drop_cache:
        return
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("1\n")
    except OSError:
        pass


def measure(command, cwd, env):
    """Wall seconds, CPU seconds and peak RSS (KiB) of one run.

    GNU time measures it: a process started straight from this one would
    report this interpreter's peak RSS, which the kernel carries across exec.
    """
    report = os.path.join(cwd, "..", "time.txt")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", report] + command, cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit("failed (%d): %s\n%s" % (done.returncode, " ".join(command), done.stderr.decode(errors="replace")))
    with open(report) as f:
        user, system, rss = f.read().split()[-3:]
    return wall, float(user) + float(system), int(rss)


def run_alternating(tools, base, env, drop_cache=False, after_each=None):
    """Runs every tool in turn, REPEAT times, each in an empty folder; the
    medians of (wall, CPU, peak RSS) by tool. after_each(tool) runs after
    each run."""
    samples = {tool: [] for tool in tools}
    for _ in range(REPEAT):
        for tool, command in tools.items():  # alternating the tools
            target = os.path.join(base, "out")
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            settle(drop_cache)
            samples[tool].append(measure(command, target, env))
            if after_each:
                after_each(tool)
    shutil.rmtree(os.path.join(base, "out"), ignore_errors=True)
    return {tool: tuple(statistics.median(s[i] for s in runs) for i in range(3)) for tool, runs in samples.items()}


def main():
    if not os.access(BATCH, os.X_OK):
        raise SystemExit("build quarrow-batch first (bash scripts/build.sh)")
    base = tempfile.mkdtemp(prefix="quarrow-bench-")
    www = os.path.join(base, "www")
    os.makedirs(www)
    print("generating fixtures in %s ..." % base, flush=True)
    make_fixtures(www)
    port = free_port()
    nginx = start_nginx(base, www, port)
    url = "http://127.0.0.1:%d" % port
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"), QUARROW_PROGRAM_DIR=base)
    with open(os.path.join(base, "list.txt"), "w") as f:
        for i in range(1, SMALL_FILES + 1):
            f.write("%s/small/f%04d.bin\n" % (url, i))
    quarrow = [BATCH, "--if-exists", "overwrite", "--no-log", "--max-expand", "100000", "--dir", "."]
    cases = [
        ("2000 small files", {
            "quarrow": quarrow + [url + "/small/f{0001-2000}.bin"],
            "curl": ["curl", "-s", "--create-dirs", "-o", "#1.bin", url + "/small/f[0001-2000].bin"],
            "wget": ["wget", "-q", "-i", os.path.join(base, "list.txt")],
        }),
        ("1 file of %d MiB" % BIG_FILE_MIB, {
            "quarrow": quarrow + [url + "/big.bin"],
            "curl": ["curl", "-s", "-o", "big.bin", url + "/big.bin"],
            "wget": ["wget", "-q", url + "/big.bin"],
        }),
        ("links page, 2000 files", {
            "quarrow": quarrow + ["--mode", "links", "--types", ".bin", url + "/links.html"],
            "wget": ["wget", "-q", "-r", "-l1", "-A", "bin", url + "/links.html"],
        }),
        ("images page, 2000 images", {
            "quarrow": quarrow + ["--mode", "images", url + "/images.html"],
            "wget": ["wget", "-q", "-p", url + "/images.html"],
        }),
    ]
    if BASELINE:
        for _, tools in cases:
            tools["baseline"] = [BASELINE] + tools["quarrow"][1:]
    only = os.environ.get("CASES")  # e.g. CASES=1,2 runs the first two cases
    if only:
        cases = [case for number, case in enumerate(cases, 1) if str(number) in only.split(",")]
    results = []
    try:
        for name, tools in cases:
            medians = run_alternating(tools, base, env, drop_cache=name.startswith("1 file"))
            results.append((name, medians))
            print_case(name, medians)
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(base, ignore_errors=True)
    write_results(results)


def print_case(name, medians, out=sys.stdout):
    q = medians["quarrow"]
    print("\n%s (median of %d)" % (name, REPEAT), file=out)
    print("  %-8s %9s %9s %10s %12s %12s" % ("tool", "wall s", "cpu s", "rss MiB", "wall ratio", "cpu ratio"), file=out)
    for tool, (wall, cpu, rss) in medians.items():
        ratio = "" if tool == "quarrow" else "%12.2f %12.2f" % (q[0] / wall, q[1] / cpu if cpu else float("nan"))
        print("  %-8s %9.3f %9.3f %10.1f %s" % (tool, wall, cpu, rss / 1024, ratio), file=out)
    out.flush()


def write_results(results):
    stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    path = os.path.join(ROOT, "bench", "results.txt")
    with open(path, "w") as out:
        print("Quarrow peer benchmarks, %s, %s, %d cores, %s" % (
            stamp, platform.platform(), os.cpu_count(), platform.processor() or platform.machine()), file=out)
        for name, medians in results:
            print_case(name, medians, out)
    print("\nwritten to %s" % path)


if __name__ == "__main__":
    main()
