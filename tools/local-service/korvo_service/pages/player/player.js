// The document player page: shows the whiteboard or a converted document's page, follows
// the program's player messages (korvo-page.js hands them over) and the room's document
// messages, and answers through the bridge object "context": context.onMsg for the
// program (slideChange, pptStatus, animationChange, zoomChange, openPop, openToast),
// context.onSocketMsg for the room (onSliceControl, onSliceDraw). Users with the right
// to draw draw on the page with the mouse; presenters turn its pages with the previous and
// next buttons at its foot. Commands from the service's admin API
// (/admin/player/commands) are fetched by a long poll and run as if the user had acted.
(function () {
	'use strict';

	var params = new URLSearchParams(location.search);
	var state = {autoId: 0, pageId: 0, step: 0, zoom: 100,
		     canEditPaint: params.get('canEditPaint') === '1', speaker: false,
		     user: {}, sessionId: '', pageCount: 50, name: 'Whiteboard', missing: false,
		     pictureShown: false};
	var documents = {};
	var strokes = {};
	var outbox = [];
	var context = null;
	var sheet = document.getElementById('sheet');
	var picture = document.getElementById('page');
	var ink = document.getElementById('ink');
	var caption = document.getElementById('caption');
	var notice = document.getElementById('notice');
	var pager = document.getElementById('pager');
	var previous = document.getElementById('prevPage');
	var next = document.getElementById('nextPage');

	function send(call, message) {
		var text = typeof message === 'string' ? message : JSON.stringify(message);
		if (context)
			context[call](text);
		else
			outbox.push([call, text]);
	}

	function toProgram(message) { send('onMsg', message); }

	function toRoom(event, data) {
		send('onSocketMsg', {EVENT: event, docType: 1, userId: state.user.userId || '',
				     data: data});
	}

	function position() {
		return {autoId: state.autoId, pageId: state.pageId, step: state.step};
	}

	function report() {
		korvoPage.report('state', JSON.stringify({
			autoId: state.autoId, pageId: state.pageId, step: state.step,
			zoom: state.zoom, canDraw: canDraw(), name: state.name,
			pictureShown: !picture.hidden && state.pictureShown,
			pageCount: state.pageCount, missing: state.missing,
			nick: state.user.nick || ''}));
	}

	function canDraw() { return state.canEditPaint || state.speaker; }

	// The presenter (the room's master, whose page may draw from the start, or a user given
	// the speaker's right) turns pages.
	var master = params.get('canEditPaint') === '1';
	function canTurn() { return master || state.speaker; }

	function strokeKey() { return state.autoId + ':' + state.pageId; }

	// The page's strokes on the canvas; a page without strokes leaves a clear canvas alone.
	var inkShown = '';
	function drawInk(resized) {
		var key = strokeKey();
		var list = strokes[key] || [];
		if (!resized && !list.length && inkShown === '')
			return;
		inkShown = list.length ? key : '';
		var ratio = window.devicePixelRatio || 1;
		if (resized) {
			ink.width = Math.round(sheet.clientWidth * ratio);
			ink.height = Math.round(sheet.clientHeight * ratio);
		}
		var g = ink.getContext('2d');
		g.clearRect(0, 0, ink.width, ink.height);
		g.lineWidth = 3 * ratio;
		g.lineCap = 'round';
		g.strokeStyle = '#e5484d';
		list.forEach(function (stroke) {
			g.beginPath();
			stroke.line.forEach(function (point, i) {
				var x = point[0] * ink.width, y = point[1] * ink.height;
				if (i === 0)
					g.moveTo(x, y);
				else
					g.lineTo(x, y);
			});
			g.stroke();
		});
	}

	function showNotice(text) {
		notice.textContent = text;
		notice.style.display = text ? 'block' : 'none';
	}

	function render() {
		var doc = documents[state.autoId];
		var transform = 'scale(' + state.zoom / 100 + ')';
		if (sheet.style.transform !== transform)
			sheet.style.transform = transform;
		sheet.classList.toggle('drawing', canDraw());
		if (state.autoId === 0) {
			picture.hidden = true;
			state.name = 'Whiteboard';
			state.pageCount = 50;
		} else if (doc) {
			state.name = doc.name;
			state.pageCount = doc.images.length;
			var index = Math.max(0, Math.min(state.pageId, doc.images.length - 1));
			picture.hidden = doc.images.length === 0;
			if (doc.images.length && picture.getAttribute('src') !== doc.images[index]) {
				state.pictureShown = false;
				picture.src = doc.images[index];
			}
		} else {
			picture.hidden = true;
		}
		state.missing = state.autoId !== 0 && doc === null;
		showNotice(state.missing ? 'This document is no longer available.' : '');
		caption.textContent = state.name + ' \u00b7 ' + (state.pageId + 1) + ' / ' +
				      state.pageCount + (state.step ? ' \u00b7 step ' + state.step : '');
		pager.classList.toggle('shown', canTurn());
		previous.disabled = state.pageId <= 0;
		next.disabled = state.pageId >= state.pageCount - 1;
		drawInk(false);
		report();
	}

	// Shows a document's page; a document not seen yet is fetched first.
	function show(autoId, pageId, step) {
		state.autoId = autoId || 0;
		state.pageId = Math.max(pageId || 0, 0);
		state.step = step || 0;
		if (state.autoId === 0 || state.autoId in documents) {
			render();
			return;
		}
		var wanted = state.autoId;
		fetch('../api/slides?autoId=' + wanted)
			.then(function (reply) { return reply.json(); })
			.then(function (reply) {
				documents[wanted] = reply.status === 'success' ?
					{name: reply.data.name, images: reply.data.images} : null;
			})
			.catch(function () { documents[wanted] = null; })
			.then(function () {
				if (state.autoId === wanted)
					render();
			});
	}

	// The page changes here, as the user or the program asked: the program hears of it
	// first, then the room.
	function turnTo(index) {
		toProgram({slideEvent: 'slideChange', slideIndex: Math.max(index || 0, 0)});
		show(state.autoId, index, 0);
		toRoom('onSliceControl', position());
	}

	function nextStep() {
		state.step += 1;
		render();
		toRoom('onSliceControl', position());
		toProgram({slideEvent: 'animationChange', autoId: state.autoId, pageId: state.pageId,
			   step: state.step});
	}

	function zoom(type) {
		if (type === 'small')
			state.zoom = Math.max(50, state.zoom - 10);
		else if (type === 'large')
			state.zoom = Math.min(300, state.zoom + 10);
		else
			state.zoom = 100;
		render();
		toProgram({slideEvent: 'zoomChange', prop: state.zoom});
	}

	function addStroke(autoId, pageId, stroke) {
		var key = autoId + ':' + pageId;
		var list = strokes[key] = strokes[key] || [];
		if (list.some(function (known) { return known.id === stroke.id; }))
			return;
		list.push(stroke);
		if (key === strokeKey())
			drawInk(false);
	}

	// A document message of the room: another client turned a page, opened a document or drew.
	function roomMessage(data) {
		if (!data || typeof data !== 'object')
			return;
		var inner = data.data;
		if (data.EVENT === 'onSliceDraw') {
			if (inner && Array.isArray(inner.line))
				addStroke(inner.autoId || 0, inner.pageId || 0,
					  {id: inner.id || '', line: inner.line});
			return;
		}
		if (!inner || typeof inner !== 'object' || typeof inner.autoId !== 'number')
			return;
		show(inner.autoId, inner.pageId, inner.step);
		toProgram({slideEvent: 'pptStatus', autoId: state.autoId, pageId: state.pageId,
			   step: state.step});
	}

	var handlers = {
		changeUserMsg: function (m) {
			state.user = m.user || {};
			document.getElementById('user').textContent = state.user.nick || '';
			report();
		},
		allowToControlPPTOrPaint: function (m) {
			if ('canEditPaint' in m)
				state.canEditPaint = !!m.canEditPaint;
			if ('speaker' in m)
				state.speaker = !!m.speaker;
			render();
		},
		changePPT: function (m) { show(m.autoId, m.index, m.step); },
		changeSlide: function (m) {
			if (m.toSend)
				turnTo(m.index);
			else
				show(state.autoId, m.index, 0);
		},
		sliceStart: function () { report(); },
		setSessionId: function (m) { state.sessionId = String(m.data || ''); },
		zoomPPT: function (m) { zoom(m.type); },
		socketEvent: function (m) { roomMessage(m.data); },
		mouseenter: function () { document.body.classList.add('hover'); },
		mouseleave: function () { document.body.classList.remove('hover'); }
	};

	korvoPage.onMessage(function (message) {
		if (message && handlers[message.slideEvent])
			handlers[message.slideEvent](message);
	});

	// The program asks what is shown (500 ms after a page change).
	window.getPPTStatus = function () {
		korvoPage.report('call', 'getPPTStatus');
		toProgram({slideEvent: 'pptStatus', autoId: state.autoId, pageId: state.pageId,
			   step: state.step});
	};

	// The previous and next buttons.
	previous.addEventListener('click', function () {
		if (canTurn() && state.pageId > 0)
			turnTo(state.pageId - 1);
	});
	next.addEventListener('click', function () {
		if (canTurn() && state.pageId < state.pageCount - 1)
			turnTo(state.pageId + 1);
	});

	// Drawing, for users with the right to.
	var line = null;
	function point(event) {
		var box = ink.getBoundingClientRect();
		return [(event.clientX - box.left) / box.width, (event.clientY - box.top) / box.height];
	}
	ink.addEventListener('mousedown', function (event) {
		if (canDraw())
			line = [point(event)];
	});
	ink.addEventListener('mousemove', function (event) {
		if (line)
			line.push(point(event));
	});
	window.addEventListener('mouseup', function () {
		if (!line)
			return;
		var stroke = {id: korvoPage.instance + '-' + Date.now(), line: line};
		line = null;
		addStroke(state.autoId, state.pageId, stroke);
		toRoom('onSliceDraw', {autoId: state.autoId, pageId: state.pageId, id: stroke.id,
				       line: stroke.line});
	});
	// The sheet keeps 16:9 inside the page.
	function layout() {
		var width = Math.min(window.innerWidth * 0.9, window.innerHeight * 0.88 * 16 / 9);
		sheet.style.width = Math.round(width) + 'px';
		sheet.style.height = Math.round(width * 9 / 16) + 'px';
		drawInk(true);
	}
	window.addEventListener('resize', layout);
	// Reported once the picture has been on screen for a frame.
	picture.addEventListener('load', function () {
		requestAnimationFrame(function () {
			requestAnimationFrame(function () {
				state.pictureShown = true;
				report();
			});
		});
	});

	function runCommand(command) {
		if (command.call && context && typeof context[command.call] === 'function')
			context[command.call](String(command.text || ''));
		else if (command.action === 'turnPage')
			turnTo(Number(command.index) || 0);
		else if (command.action === 'nextStep')
			nextStep();
	}

	function poll(after) {
		fetch('../api/commands?after=' + after)
			.then(function (reply) { return reply.json(); })
			.then(function (reply) {
				(reply.commands || []).forEach(runCommand);
				poll(reply.last);
			})
			.catch(function () { setTimeout(function () { poll(after); }, 1000); });
	}

	korvoPage.onBridgeReady(function (bridge) {
		context = bridge;
		outbox.splice(0).forEach(function (entry) { context[entry[0]](entry[1]); });
		poll(-1);
	});
	layout();
	render();
})();
