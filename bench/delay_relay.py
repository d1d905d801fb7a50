#!/usr/bin/python3
"""A loopback TCP relay that delays what the server sends by DELAY_MS,
standing in for a network's round trip on any protocol (TLS and HTTP/2
included): `delay_relay.py LISTEN_PORT TARGET_PORT DELAY_MS`. Each block
from the server is handed on DELAY_MS after it came, in order; what the
client sends goes on at once. For benchmarks only."""
import asyncio
import sys


async def pump_now(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        writer.close()


async def pump_later(reader, writer, delay):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        try:
            while True:
                due, data = await queue.get()
                if data is None:
                    break
                wait = due - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                writer.write(data)
                await writer.drain()
        except ConnectionError:
            pass
        finally:
            writer.close()

    delivering = asyncio.create_task(deliver())
    try:
        while data := await reader.read(65536):
            queue.put_nowait((loop.time() + delay, data))
    except ConnectionError:
        pass
    queue.put_nowait((0, None))
    await delivering


async def relay(client_reader, client_writer, target, delay):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(pump_now(client_reader, server_writer), pump_later(server_reader, client_writer, delay))


async def main():
    listen, target, delay_ms = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    server = await asyncio.start_server(lambda r, w: relay(r, w, target, delay_ms / 1000.0), "127.0.0.1", listen,
                                        backlog=512)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
