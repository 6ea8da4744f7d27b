'use strict';
// The npm socket.io-client's half of bench_socketio. Measures the same two things as the
// C++ half against the same server, on the clock and as the process's CPU (every thread of
// node's), and prints them as one JSON line.
const fs = require('fs');
const { io } = require('socket.io-client');

function option(name, fallback) {
	const i = process.argv.indexOf('--' + name);
	return i > 0 ? process.argv[i + 1] : fallback;
}
const rttCount = Number(option('rtt-count', 2000));
const burstCount = Number(option('burst-count', 10000));

const socket = io(option('url'), {
	transports: ['websocket'],
	ca: fs.readFileSync(option('ca')),
	reconnection: false,
});

const echo = (value) => new Promise((resolve) => socket.emit('echo', value, resolve));

socket.on('connect', async () => {
	for (let i = 0; i < 200; ++i)
		await echo('warm-up');

	const cpuMicros = (since) => {
		const used = process.cpuUsage(since);
		return used.user + used.system;
	};
	let start = process.hrtime.bigint();
	let cpu = process.cpuUsage();
	for (let i = 0; i < rttCount; ++i)
		await echo('round trip');
	const rttUs = Number(process.hrtime.bigint() - start) / 1000 / rttCount;
	const rttCpuUs = cpuMicros(cpu) / rttCount;

	start = process.hrtime.bigint();
	cpu = process.cpuUsage();
	await new Promise((resolve) => {
		let acked = 0;
		for (let i = 0; i < burstCount; ++i)
			socket.emit('echo', i, () => {
				if (++acked === burstCount)
					resolve();
			});
	});
	const burstMs = Number(process.hrtime.bigint() - start) / 1e6;
	const burstCpuMs = cpuMicros(cpu) / 1000;

	process.stdout.write(JSON.stringify({ rtt_us: rttUs, burst_ms: burstMs, rtt_cpu_us: rttCpuUs,
		burst_cpu_ms: burstCpuMs }) + '\n');
	socket.close();
	process.exit(0);
});
socket.on('connect_error', (error) => {
	process.stderr.write('connect_error: ' + error.message + '\n');
	process.exit(1);
});
