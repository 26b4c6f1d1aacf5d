#!/usr/bin/env python3
"""A websocket peer for tests and benchmarks, on 127.0.0.1 only.

With two arguments (a certificate chain and its key) it speaks TLS. Prints "PORT <n>" once listening and runs until its standard input closes,
so it never outlives the process that started it. What a connection gets is
chosen by the path:

  /echo        every message back as it came (text or binary); a text
               "close:<code>:<reason>" makes the server close with that code
  /fragment    a text message in three fragments and a binary one in two,
               then echo
  /ping        a ping; once its pong is back, the text "pong received"
  /close       closes at once with 4001 "bye"
  /big?n=N     one text message of N bytes (default 20 MiB), then echo
  /headers     the request's X-Token header and chosen sub-protocol as text
  /silent      reads nothing and answers nothing (a peer gone quiet)
  /vanish      drops the TCP connection, without a close frame, at the first
               message
  /flood?n=N   N text messages of 60 bytes, written as fast as possible, then
               a text "done"
"""
import asyncio
import http
import logging
import os
import sys
import urllib.parse

import websockets


def query(path, name, default):
    values = urllib.parse.parse_qs(urllib.parse.urlparse(path).query).get(name)
    return int(values[0]) if values else default


async def echo(ws):
    async for message in ws:
        if isinstance(message, str) and message.startswith("close:"):
            _, code, reason = message.split(":", 2)
            await ws.close(int(code), reason)
            return
        await ws.send(message)


async def flood(ws, count):
    # Frames made once and written straight to the transport: the peer must
    # not be what limits how fast the client under test receives.
    payload = b"m" * 60
    frame = bytes([0x81, len(payload)]) + payload
    block = frame * 4096
    sent = 0
    while sent < count:
        n = min(4096, count - sent)
        ws.transport.write(block if n == 4096 else frame * n)
        sent += n
        await asyncio.sleep(0)
        while ws.transport.get_write_buffer_size() > (4 << 20):
            await asyncio.sleep(0.001)
    await ws.send("done")
    await echo(ws)


async def handler(ws, path=None):
    try:
        await route_of(ws, path or ws.path)
    except websockets.ConnectionClosed:
        pass


async def route_of(ws, path):
    route = urllib.parse.urlparse(path).path
    if route == "/echo":
        await echo(ws)
    elif route == "/fragment":
        await ws.send(["hel", "lo ", "world"])
        await ws.send([b"\x00\x01", b"\x02\xff"])
        await echo(ws)
    elif route == "/ping":
        pong = await ws.ping(b"are you there")
        await asyncio.wait_for(pong, 5)
        await ws.send("pong received")
        await echo(ws)
    elif route == "/close":
        await ws.close(4001, "bye")
    elif route == "/big":
        await ws.send("b" * query(path, "n", 20 * 1024 * 1024))
        await echo(ws)
    elif route == "/headers":
        await ws.send("%s|%s" % (ws.request_headers.get("X-Token", ""), ws.subprotocol or ""))
        await echo(ws)
    elif route == "/silent":
        ws.transport.pause_reading()
        await asyncio.sleep(3600)
    elif route == "/vanish":
        await ws.recv()
        ws.transport.abort()
    elif route == "/flood":
        await flood(ws, query(path, "n", 1000))
    else:
        await ws.close(4004, "no such path")


async def plain_http(path, request_headers):
    # Plain HTTP requests (no upgrade): /http gets a small body (the web
    # request tests use this peer as their HTTPS server), /large?n=N N bytes.
    route = urllib.parse.urlparse(path).path
    if route == "/http":
        return http.HTTPStatus.OK, [("Content-Type", "text/plain")], b"tls ok"
    if route == "/large":
        # Built in this process, so a client's memory use can be measured
        # without the server's copy of the body beside it.
        return http.HTTPStatus.OK, [("Content-Type", "application/octet-stream")], b"L" * query(path, "n", 1 << 20)
    return None


async def main():
    logging.getLogger("websockets").setLevel(logging.CRITICAL)
    tls = None
    if len(sys.argv) == 3:
        import ssl
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[1], sys.argv[2])
    # Standard input closed: gone at once, connections and all (a graceful
    # shutdown would wait on peers that never answer, such as /silent's).
    loop = asyncio.get_running_loop()
    loop.add_reader(sys.stdin.fileno(), lambda: os.read(sys.stdin.fileno(), 4096) or os._exit(0))
    async with websockets.serve(handler, "127.0.0.1", 0, max_size=None, ping_interval=None,
                                subprotocols=["chat.v2", "chat"], compression=None, ssl=tls,
                                process_request=plain_http) as server:
        port = server.sockets[0].getsockname()[1]
        print("PORT %d" % port, flush=True)
        await asyncio.Event().wait()


if __name__ == "__main__":
    asyncio.run(main())
