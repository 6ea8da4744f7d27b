#include "MediaSourceCalls.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace
{

void CallWithBool(proc_handler_t *procedures, const char *name, bool status)
{
	calldata_t params = {};
	calldata_set_bool(&params, "status", status);
	proc_handler_call(procedures, name, &params);
	calldata_free(&params);
}

} // namespace

void MediaPlay(proc_handler_t *procedures, bool play)
{
	CallWithBool(procedures, "play", play);
}

void MediaStop(proc_handler_t *procedures)
{
	calldata_t params = {};
	proc_handler_call(procedures, "stop", &params);
	calldata_free(&params);
}

void MediaSetLoop(proc_handler_t *procedures, bool loop)
{
	CallWithBool(procedures, "loop", loop);
}

void MediaSeek(proc_handler_t *procedures, long long ms)
{
	calldata_t params = {};
	calldata_set_int(&params, "time", ms);
	proc_handler_call(procedures, "seek", &params);
	calldata_free(&params);
}

long long MediaProgress(proc_handler_t *procedures)
{
	calldata_t params = {};
	proc_handler_call(procedures, "get_progress", &params);
	const long long progress = calldata_int(&params, "progress");
	calldata_free(&params);
	return progress;
}

long long MediaDuration(proc_handler_t *procedures, long long &start)
{
	calldata_t params = {};
	proc_handler_call(procedures, "get_duration", &params);
	const long long duration = calldata_int(&params, "duration");
	start = std::max(calldata_int(&params, "start"), 0LL);
	calldata_free(&params);
	return duration;
}

void MediaSettingsState(obs_source_t *source, QString &path, bool &isPlay)
{
	obs_data_t *settings = obs_source_get_settings(source);
	path = QString::fromUtf8(obs_data_get_string(settings, "local_file"));
	isPlay = obs_data_get_bool(settings, "isPlay");
	obs_data_release(settings);
}
