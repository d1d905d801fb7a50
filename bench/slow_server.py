#!/usr/bin/python3
"""A loopback HTTP/1.1 server that waits before every response, standing in
for a network's round trip: `slow_server.py PORT DELAY_MS SIZE`. Every GET
gets SIZE bytes after DELAY_MS, on kept-alive connections. For benchmarks only."""
import asyncio
import sys


async def serve(reader, writer, delay, body):
    head = b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %d\r\n\r\n" % len(body)
    try:
        while True:
            request = await reader.readuntil(b"\r\n\r\n")
            await asyncio.sleep(delay)
            writer.write(head if request.startswith(b"HEAD") else head + body)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError):
        pass
    finally:
        writer.close()


async def main():
    port, delay_ms, size = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    body = b"x" * size
    server = await asyncio.start_server(lambda r, w: serve(r, w, delay_ms / 1000.0, body), "127.0.0.1", port,
                                        backlog=256)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
