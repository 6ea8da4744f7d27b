"""The python-socketio server the client library is tested against.

Serves TLS on 127.0.0.1 with an ephemeral port, prints "PORT <n>" once it listens and
exits when its standard input closes. A client steers it with "admin" events.
"""
import argparse
import asyncio
import ssl
import sys
import urllib.parse

import socketio
from aiohttp import web
from engineio import packet as engine_packet

parser = argparse.ArgumentParser()
parser.add_argument('--cert', required=True)
parser.add_argument('--key', required=True)
parser.add_argument('--max-payload', type=int, default=1000000)
parser.add_argument('--ping-interval', type=int, default=25000)
parser.add_argument('--ping-timeout', type=int, default=20000)
args = parser.parse_args()

sio = socketio.AsyncServer(async_mode='aiohttp', max_http_buffer_size=args.max_payload,
                           ping_interval=args.ping_interval / 1000.0,
                           ping_timeout=args.ping_timeout / 1000.0)
app = web.Application()
sio.attach(app)
tcp_links = {}


async def run_admin(sid, nsp, cmd):
    await asyncio.sleep(0.005)
    action = cmd.get('action')
    eio_sid = sio.manager.eio_sid_from_sid(sid, nsp)
    if action == 'cut':
        link = tcp_links.get(eio_sid)
        if link is not None:
            link.abort()
    elif action == 'close':
        await sio.eio.disconnect(eio_sid)
    elif action == 'nsp_disconnect':
        await sio.disconnect(sid, namespace=nsp)
    elif action == 'ask':
        async def on_answer(*answer):
            await sio.emit('answer', answer, to=sid, namespace=nsp)
        await sio.emit('question', cmd.get('data'), to=sid, namespace=nsp, callback=on_answer)
    elif action == 'burst':
        for i in range(cmd.get('count', 0)):
            await sio.emit('tick', i, to=sid, namespace=nsp)
    elif action == 'raw':
        # A socket.io packet exactly as given, inside an engine message frame.
        frame = cmd.get('frame', '')
        if frame.startswith('4'):
            await sio.eio.send(eio_sid, frame[1:])
    elif action == 'ping':
        # The engine's heartbeat now instead of at the next ping interval, and an event
        # behind it: a client that sees "pinged" has read the ping.
        await sio.eio.sockets[eio_sid].send(engine_packet.Packet(engine_packet.PING))
        await sio.emit('pinged', to=sid, namespace=nsp)
    elif action == 'big':
        await sio.emit('big', 'x' * cmd.get('size', 0), to=sid, namespace=nsp)


def serve(nsp):
    async def connect(sid, environ, auth=None):
        query = dict(urllib.parse.parse_qsl(environ.get('QUERY_STRING', '')))
        if query.get('reject'):
            raise socketio.exceptions.ConnectionRefusedError('rejected')
        request = environ.get('aiohttp.request')
        if request is not None:
            tcp_links[sio.manager.eio_sid_from_sid(sid, nsp)] = request.transport
        await sio.emit('welcome', {'server': 'python', 'nsp': nsp, 'query': query}, to=sid,
                       namespace=nsp)

    async def echo(sid, *data):
        return data

    async def admin(sid, cmd=None):
        sio.start_background_task(run_admin, sid, nsp, cmd or {})
        return 'ok'

    sio.on('connect', connect, namespace=nsp)
    sio.on('echo', echo, namespace=nsp)
    sio.on('admin', admin, namespace=nsp)


serve('/')
serve('/chat')


async def main():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    runner = web.AppRunner(app)
    await runner.setup()
    site = web.TCPSite(runner, '127.0.0.1', 0, ssl_context=context)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print('PORT %d' % port, flush=True)
    stdin_closed = asyncio.Event()
    loop = asyncio.get_running_loop()

    def on_stdin():
        if not sys.stdin.buffer.read1(4096):
            loop.remove_reader(sys.stdin.fileno())
            stdin_closed.set()
    loop.add_reader(sys.stdin.fileno(), on_stdin)
    await stdin_closed.wait()
    await runner.cleanup()


asyncio.run(main())
