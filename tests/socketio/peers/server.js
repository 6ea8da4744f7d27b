'use strict';
// The reference socket.io server (npm "socket.io") the client library is tested against.
// Serves TLS on 127.0.0.1 with an ephemeral port, prints "PORT <n>" once it listens and
// exits when its standard input closes. A client steers it with "admin" events.
const fs = require('fs');
const https = require('https');
const { Server } = require('socket.io');

function option(name, fallback) {
	const i = process.argv.indexOf('--' + name);
	return i > 0 ? process.argv[i + 1] : fallback;
}

const server = https.createServer({
	cert: fs.readFileSync(option('cert')),
	key: fs.readFileSync(option('key')),
});
const io = new Server(server, {
	transports: ['websocket'],
	maxHttpBufferSize: Number(option('max-payload', 1000000)),
	pingInterval: Number(option('ping-interval', 25000)),
	pingTimeout: Number(option('ping-timeout', 20000)),
});

io.use((socket, next) => {
	if (socket.handshake.query.reject)
		next(new Error('rejected'));
	else
		next();
});

function echo(...args) {
	const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
	if (ack)
		ack(...args);
}

function runAdmin(socket, cmd) {
	const ws = socket.conn.transport.socket;
	switch (cmd.action) {
	case 'cut':
		ws._socket.destroy();
		break;
	case 'close':
		socket.conn.close();
		break;
	case 'nsp_disconnect':
		socket.disconnect();
		break;
	case 'ask':
		socket.emit('question', cmd.data, (...answer) => socket.emit('answer', ...answer));
		break;
	case 'burst':
		for (let i = 0; i < cmd.count; ++i)
			socket.emit('tick', i);
		break;
	case 'raw':
		ws.send(cmd.frame);
		break;
	case 'raw_binary':
		ws.send(Buffer.from(cmd.frame));
		break;
	case 'ping':
		// The engine's heartbeat now instead of at the next ping interval, and an event
		// behind it: a client that sees "pinged" has read the ping.
		socket.conn.sendPacket('ping');
		socket.emit('pinged');
		break;
	case 'big':
		socket.emit('big', 'x'.repeat(cmd.size));
		break;
	case 'silence':
		// Stop pinging: the client must notice the silent server by itself.
		clearTimeout(socket.conn.pingIntervalTimer);
		clearTimeout(socket.conn.pingTimeoutTimer);
		break;
	}
}

function serve(nsp) {
	nsp.on('connection', (socket) => {
		socket.emit('welcome', { server: 'node', nsp: nsp.name, query: socket.handshake.query });
		socket.on('echo', echo);
		socket.on('admin', (cmd, ack) => {
			if (typeof ack === 'function')
				ack('ok');
			setTimeout(() => runAdmin(socket, cmd || {}), 5);
		});
	});
}
serve(io.of('/'));
serve(io.of('/chat'));

server.listen(0, '127.0.0.1', () => {
	process.stdout.write('PORT ' + server.address().port + '\n');
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
