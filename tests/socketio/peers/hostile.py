"""A socket.io server that misbehaves on purpose, for the reliability tests.

Speaks just enough Engine.IO 4 and Socket.IO 5 over a TLS WebSocket to play one of these
modes, switched at run time:

  good        opens, accepts the default namespace, pings, acknowledges every event "ok"
  flap-close  opens, accepts the namespace, then closes the WebSocket with code 1011
  flap-reset  opens, accepts the namespace, then resets the TCP link without a close frame
  flap-unanswered
              opens, leaves the namespace connect unanswered and resets the TCP link
              100 ms later
  refuse      opens and refuses the namespace with 44{"message":"token rejected"}

Serves on 127.0.0.1 with an ephemeral port, prints "PORT <n>" once it listens and exits when
its standard input closes. Commands come one per line on standard input; each is answered by
one line on standard output:

  mode NAME            -> OK
  cert CERTFILE KEYFILE -> OK    (new connections present this certificate)
  stats                -> {"connections": [seconds since start, ...],
                           "events": [[name, data], ...]}  (events of the default namespace)
"""
import argparse
import asyncio
import json
import re
import ssl
import sys
import time
import uuid

from aiohttp import WSMsgType, web

parser = argparse.ArgumentParser()
parser.add_argument('--cert', required=True)
parser.add_argument('--key', required=True)
parser.add_argument('--max-payload', type=int, default=1000000)
parser.add_argument('--ping-interval', type=int, default=25000)
parser.add_argument('--ping-timeout', type=int, default=20000)
args = parser.parse_args()

EVENT = re.compile(r'^42(\d*)(\[.*\])$', re.S)
MODES = ('good', 'flap-close', 'flap-reset', 'flap-unanswered', 'refuse')


class Server:
    def __init__(self):
        self.start = time.monotonic()
        self.mode = 'good'
        self.connections = []
        self.events = []
        self.context = self.make_context(args.cert, args.key)

    @staticmethod
    def make_context(cert, key):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        return context

    def select_context(self, tls, server_name, listening_context):
        # Called for every handshake (server_name is None without SNI).
        tls.context = self.context

    async def engine(self, request):
        if request.query.get('transport') != 'websocket':
            return web.Response(status=400, text='websocket only')
        ws = web.WebSocketResponse(max_msg_size=0, autoping=False)
        await ws.prepare(request)
        self.connections.append(round(time.monotonic() - self.start, 3))
        mode = self.mode
        await ws.send_str('0' + json.dumps({
            'sid': uuid.uuid4().hex, 'upgrades': [], 'pingInterval': args.ping_interval,
            'pingTimeout': args.ping_timeout, 'maxPayload': args.max_payload}))
        # A flapping connection ends before its first ping: a ping answered on an open
        # namespace would make the client count the connection as established.
        pinger = asyncio.ensure_future(self.ping(ws)) if not mode.startswith('flap') else None
        try:
            async for msg in ws:
                if msg.type != WSMsgType.TEXT:
                    continue
                if not await self.handle(request, ws, mode, msg.data):
                    break
        finally:
            if pinger:
                pinger.cancel()
        return ws

    async def handle(self, request, ws, mode, text):
        """False once the connection is to end."""
        if text == '40' or text.startswith('40{'):
            if mode == 'refuse':
                await ws.send_str('44' + json.dumps({'message': 'token rejected'}))
                return True
            if mode == 'flap-unanswered':
                await asyncio.sleep(0.1)
                request.transport.abort()
                return False
            await ws.send_str('40' + json.dumps({'sid': uuid.uuid4().hex}))
            if mode == 'flap-close':
                await ws.close(code=1011, message=b'going away at once')
                return False
            if mode == 'flap-reset':
                request.transport.abort()
                return False
            return True
        event = EVENT.match(text)
        if event:
            data = json.loads(event.group(2))
            self.events.append([data[0], data[1] if len(data) > 1 else None])
            if event.group(1):
                await ws.send_str('43' + event.group(1) + json.dumps(['ok']))
        return True

    @staticmethod
    async def ping(ws):
        while not ws.closed:
            await asyncio.sleep(args.ping_interval / 1000.0)
            if not ws.closed:
                await ws.send_str('2')

    def command(self, line):
        words = line.split()
        if words[:1] == ['mode'] and len(words) == 2 and words[1] in MODES:
            self.mode = words[1]
            return 'OK'
        if words[:1] == ['cert'] and len(words) == 3:
            self.context = self.make_context(words[1], words[2])
            return 'OK'
        if words == ['stats']:
            return json.dumps({'connections': self.connections, 'events': self.events})
        return 'ERROR ' + line


async def main():
    server = Server()
    app = web.Application()
    app.router.add_get('/socket.io/', server.engine)
    listening = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    listening.load_cert_chain(args.cert, args.key)
    listening.sni_callback = server.select_context
    runner = web.AppRunner(app)
    await runner.setup()
    site = web.TCPSite(runner, '127.0.0.1', 0, ssl_context=listening)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print('PORT %d' % port, flush=True)

    loop = asyncio.get_running_loop()
    stdin_closed = asyncio.Event()
    pending = b''

    def on_stdin():
        nonlocal pending
        chunk = sys.stdin.buffer.read1(4096)
        if not chunk:
            loop.remove_reader(sys.stdin.fileno())
            stdin_closed.set()
            return
        pending += chunk
        while b'\n' in pending:
            line, pending = pending.split(b'\n', 1)
            print(server.command(line.decode()), flush=True)
    loop.add_reader(sys.stdin.fileno(), on_stdin)
    await stdin_closed.wait()
    await runner.cleanup()


asyncio.run(main())
