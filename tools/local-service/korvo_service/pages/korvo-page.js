// The page side of the program's page-script bridge, shared by the service's pages.
//
// The program calls sendWebMessage(text); each text is reported to the service's page
// log (GET /admin/pages/log) and handed to the page's own handlers. Where the program
// offers the bridge object "context" (qwebchannel.js and qt.webChannelTransport), each
// text also goes back through the call named by ?echo= (onLogMsg, onMsg, onSocketMsg).
// korvoPage.receive(text) handles a text the same way and returns it instead of echoing.
// ?record=0 keeps the page from reporting.
(function () {
	'use strict';

	var root = document.documentElement;
	var params = new URLSearchParams(location.search);
	var page = root.getAttribute('data-page') || 'page';
	var echo = params.get('echo') || root.getAttribute('data-echo') || '';
	var record = params.get('record') !== '0';
	var instance = Math.random().toString(36).slice(2, 10);
	var seq = 0;
	var handlers = [];
	var readyHandlers = [];

	function report(kind, text) {
		if (!record)
			return;
		seq += 1;
		var body = JSON.stringify({page: page, instance: instance, seq: seq, kind: kind,
					   text: String(text)});
		fetch('/standin/pages/log', {method: 'POST', body: body,
					     headers: {'Content-Type': 'application/json'}})
			.catch(function () {});
	}

	var korvoPage = {
		name: page,
		instance: instance,
		context: null,
		report: report,
		onMessage: function (handler) { handlers.push(handler); },
		onBridgeReady: function (handler) {
			if (korvoPage.context)
				handler(korvoPage.context);
			else
				readyHandlers.push(handler);
		}
	};
	window.korvoPage = korvoPage;

	function deliver(text) {
		var message = null;
		try {
			message = JSON.parse(text);
		} catch (e) {
			message = null;
		}
		handlers.forEach(function (handler) { handler(message, text); });
	}

	window.sendWebMessage = function (text) {
		report('recv', text);
		var context = korvoPage.context;
		if (context && echo && typeof context[echo] === 'function')
			context[echo](text);
		deliver(text);
	};

	// The same handling without the bridge: the text comes back as the script's result.
	korvoPage.receive = function (text) {
		report('recv', text);
		deliver(text);
		return text;
	};

	function bindBridge() {
		if (!(window.qt && window.qt.webChannelTransport) || typeof QWebChannel !== 'function') {
			report('bridge', 'absent');
			return;
		}
		new QWebChannel(window.qt.webChannelTransport, function (channel) {
			korvoPage.context = channel.objects.context;
			window.context = korvoPage.context;
			report('bridge', 'ready');
			korvoPage.context.onLogMsg('page ' + page + ' bridge ready');
			readyHandlers.splice(0).forEach(function (handler) { handler(korvoPage.context); });
		});
	}

	report('load', location.pathname + location.search);
	bindBridge();
})();
