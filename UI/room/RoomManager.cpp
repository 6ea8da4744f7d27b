#include "RoomManager.h"
#include "DocumentList.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "InteractionsManager.h"
#include "ServiceEndpoints.h"

#include <QTimer>

#include <alibabacloud/oss/Sdk.h>
#include <enginekit/EngineHelpers.h>
#include <obs.h>

namespace
{

RoomManager *instance = nullptr;

} // namespace

RoomManager *RoomManager::GetInstance()
{
	if (!instance)
		instance = new RoomManager();
	return instance;
}

void RoomManager::DestroyInstance()
{
	delete instance;
	instance = nullptr;
}

RoomManager::RoomManager()
{
	eventHandler = EngineEventObserve::Instance();
	eventHandler->Subscribe("OnStreamingStart", this);
	eventHandler->Subscribe("OnStreamingStop", this);
	sending.exchange(true);
	AlibabaCloud::OSS::InitializeSdk();
}

RoomManager::~RoomManager()
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (loginData.raceAnswerEnabled)
		engine->RemoveNlsSpeechFilter();
	if (usersTimer)
		delete usersTimer.data();
	if (documents) {
		ClearDocuments(documents);
		delete documents;
		documents = nullptr;
	}
	if (interactionsManager) {
		interactionsManager->Stop();
		delete interactionsManager;
		interactionsManager = nullptr;
	}
	RemoveAllTasks();
	engine->CloseEngine();
	StopSendThread();
	UploadLog();
	AlibabaCloud::OSS::ShutdownSdk();
}

// Each forced removal joins its worker: no completion runs after it.
void RoomManager::RemoveAllTasks()
{
	HttpManager *http = HttpManager::Instance();
	for (uint32_t *task : {&loginTask, &socketTokenTask, &notifyStreamTask, &liveStatusEndTask,
			       &streamQueryTask, &rtcTokenTask, &docStatusTask, &usersListTask,
			       &searchTask, &connectListTask, &resetAccessTask}) {
		http->RemoveTask(*task, true);
		*task = 0;
	}
}

void RoomManager::InitRoom(SceneOrderCallback sceneLoadCallback, void *sceneLoadParam)
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->LoadAudioSources();
	engine->LoadSceneSources(sceneLoadCallback, sceneLoadParam);

	std::string appKey = loginData.appKey;
	std::string accessKeyId = loginData.accessKeyId;
	std::string accessKeySecret = loginData.accesskeySecret;
	if (loginData.raceAnswerEnabled) {
		engine->AddNlsSpeechFilter(appKey, accessKeyId, accessKeySecret,
					   RoomManager::OnSpeechResult, this);
		engine->ActiveNlsSpeechFilter(true);
	} else {
		engine->RemoveNlsSpeechFilter();
	}
	if (!loginData.beautyEnabled)
		engine->RemoveFacebeautyFilter();

	ApplyRtcConfig();

	sendThread = new std::thread(&RoomManager::SendLoop, this);
	RequestSocketToken();

	documents = new DocumentList();
	RequestDocumentList(-1, -1, -1);

	QTimer *timer = new QTimer(this);
	usersTimer = timer;
	connect(timer, SIGNAL(timeout()), this, SLOT(OnUpdateUsersStatus()));
	timer->start(1000);

	interactionsManager = new InteractionsManager();
	interactionsManager->RequestModuleList(this);
}

std::string RoomManager::GetInteractionUrl(int index) const
{
	if (!interactionsManager)
		return std::string();
	return interactionsManager->MakeActionUrl(index, loginData.account);
}

std::string RoomManager::TeacherPageQuery(int64_t ts) const
{
	std::string stamp = std::to_string(ts);
	std::string hash = GenerateMd5("teacher" + loginData.account + stamp, false);
	return "?channelId=" + urlEncode(loginData.account) + "&hash=" + hash + "&ts=" + stamp;
}

std::string RoomManager::GetQuestionnaireUrl(const std::string &page) const
{
	std::string path = page == "questionnaire" ? "/teacher/questionnaire/list"
						   : "/teacher/pptClient/" + urlEncode(page);
	return "https://" + ServiceEndpoints::Current().liveWebHost + path +
	       TeacherPageQuery(GetCurrentTimestampMS());
}

std::string RoomManager::GetPptClientUrl() const
{
	return "https://" + ServiceEndpoints::Current().liveWebHost + "/teacher/pptClient" +
	       TeacherPageQuery(GetCurrentTimestampMS()) + "&isCombinedApp=1";
}

// Touches only the media core's sources, never the room client.
void RoomManager::OnSpeechResult(void *param, calldata_t *data)
{
	const char *result = calldata_string(data, "result");
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	if (!profile || !config_get_bool(profile, "General", "NlSSpeech"))
		return;
	if (!obs_initialized())
		return;
	obs_source_t *text = obs_get_output_source(3);
	if (!text)
		return;
	obs_data_t *settings = obs_source_get_settings(text);
	obs_source_t *microphone = obs_get_output_source(2);
	bool muted = microphone && obs_source_muted(microphone);
	obs_data_set_string(settings, "text", muted ? " " : (result ? result : ""));
	obs_source_update(text, settings);
	obs_data_release(settings);
	obs_source_release(microphone);
	obs_source_release(text);
}

void RoomManager::OnRequestInteractionsModuleListComplete(bool success, const QString &result)
{
	if (!success) {
		blog(LOG_INFO, "[Interaction]:interactions module list failed-%s",
		     result.toUtf8().constData());
		return;
	}
	if (interactionsManager)
		interactionsManager->SetReplyText(result.toStdString());
}

void RoomManager::OnStreamingStart()
{
	blog(LOG_INFO, "[room]:streaming started");
}

void RoomManager::OnStreamingStop(int code)
{
	blog(LOG_INFO, "[room]:streaming stopped-%d", code);
}
