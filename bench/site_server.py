#!/usr/bin/python3
"""A loopback web site that waits before every response, standing in for a
network's round trip: `site_server.py PORT DELAY_MS PAGES FILES SIZE`.

/links/pNNNN.html links FILES files (/f/pNNNN_MM.bin) with <a href>;
/images/pNNNN.html embeds FILES images (/i/pNNNN_MM.bin) with <img src>;
every .bin is SIZE bytes. HTTP/1.1 on kept-alive connections, HEAD and GET.
For benchmarks only."""
import asyncio
import re
import sys

PAGE = re.compile(rb"^/(links|images)/p(\d+)\.html$")


def page_body(kind, number, files):
    tag = '<a href="/f/p%s_%02d.bin">file %d</a>\n' if kind == b"links" else '<img src="/i/p%s_%02d.bin" alt="%d">\n'
    rows = "".join(tag % (number.decode(), i, i) for i in range(1, files + 1))
    return ("<html><head><title>page %s</title></head><body>\n%s</body></html>\n" % (number.decode(), rows)).encode()


def answer(target, files, blob):
    path = target.split(b"?")[0]
    page = PAGE.match(path)
    if page:
        return b"200 OK", b"text/html", page_body(page.group(1), page.group(2), files)
    if path.endswith(b".bin") and (path.startswith(b"/f/") or path.startswith(b"/i/")):
        return b"200 OK", b"application/octet-stream", blob
    return b"404 Not Found", b"text/plain", b"not here\n"


async def serve(reader, writer, delay, files, blob):
    try:
        while True:
            request = await reader.readuntil(b"\r\n\r\n")
            method, target = request.split(b" ", 2)[:2]
            status, kind, body = answer(target, files, blob)
            await asyncio.sleep(delay)
            head = b"HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (status, kind, len(body))
            writer.write(head if method == b"HEAD" else head + body)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError, ValueError):
        pass
    finally:
        writer.close()


async def main():
    port, delay_ms, _pages, files, size = (int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]),
                                           int(sys.argv[5]))
    blob = b"x" * size
    server = await asyncio.start_server(lambda r, w: serve(r, w, delay_ms / 1000.0, files, blob), "127.0.0.1", port,
                                        backlog=512)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
