/*
 * Owns the life of the one room client and the timer that keeps a started room up to date.
 * CreateInstance needs the event hub; InitRoom then prepares the engine's sources and filters,
 * starts the outgoing queue, asks for the socket token, documents and modules, and starts the
 * timer. On its ticks OnUpdateUsersStatus sends the periodic requests, whose task numbers live in
 * the helpers, so that the destructor can cancel them. The static RoomClient functions reach the
 * same object and fall back to defaults when there is none.
 */
#include "RoomManager.h"
#include "DocumentStore.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "InteractionsManager.h"
#include "NullParameter.h"
#include "RoomHelpers.h"
#include "RoomHttpCompletions.h"
#include "ServiceEndpoints.h"
#include "SignedRequests.h"

#include <QTimer>

#include <alibabacloud/oss/Sdk.h>
#include <enginekit/EngineHelpers.h>
#include <obs.h>

namespace
{

// Owning pointer, written only by CreateInstance and DestroyInstance. No lock guards it, so both
// belong on the GUI thread.
RoomManager *instance = nullptr;
// Set by DestroyInstance: from then on the room client is not made again on demand.
bool instanceReleased = false;
// Ticks since the program started; never reset, also not by a new room client.
int32_t updateTick = 0;

// The hash and the query must carry the same stamp: for account "a b" and ts 5 the hash covers
// "teachera b5", with the account unencoded, while the query holds its encoded form and ts=5. The
// result starts with "?", so callers add further parameters with "&".
std::string TeacherPageQuery(const std::string &account, int64_t ts)
{
	std::string stamp = std::to_string(ts);
	std::string hash = GenerateMd5("teacher" + account + stamp, false);
	return "?channelId=" + urlEncode(account) + "&hash=" + hash + "&ts=" + stamp;
}

} // namespace

// A const room still yields changeable helpers, because const on a unique_ptr does not extend to
// its object. The reference is valid only as long as the room client.
RoomHelpers &Helpers(const RoomManager &room)
{
	return *room.helpers;
}

RoomClient *RoomClient::Instance()
{
	return RoomManager::GetInstance();
}

int32_t RoomClient::LiveScene()
{
	RoomClient *room = Instance();
	return room ? room->GetLiveScene() : LiveSceneAlone;
}

SharedUserPtr RoomClient::LocalUser()
{
	RoomClient *room = Instance();
	return room ? room->GetLocalUser() : nullptr;
}

const LoginData &RoomClient::Login()
{
	// Static, so that the returned reference stays valid when there is no room client.
	static const LoginData none;
	RoomClient *room = Instance();
	return room ? room->GetLoginData() : none;
}

RoomManager *RoomManager::GetInstance()
{
	if (!instance && instanceReleased) {
		blog(LOG_ERROR, "[services]: the room client was asked for after its release");
		return nullptr;
	}
	return instance ? instance : CreateInstance();
}

RoomManager *RoomManager::CreateInstance()
{
	if (instance)
		return instance;
	// The room client posts through the hub for its whole life: without one it cannot be.
	EngineEventObserve *hub = EngineEventObserve::Instance();
	if (!hub) {
		blog(LOG_ERROR, "[services]: no room client without the event hub");
		return nullptr;
	}
	instance = new RoomManager(hub);
	// Lets GetInstance create on demand again after an earlier release.
	instanceReleased = false;
	blog(LOG_INFO, "[services]: room client created");
	return instance;
}

void RoomManager::DestroyInstance()
{
	RoomManager *room = instance;
	if (!room)
		return;
	// Set first: what the room client's end calls cannot reach a half-destroyed object.
	instance = nullptr;
	instanceReleased = true;
	delete room;
	blog(LOG_INFO, "[services]: room client released");
}

RoomManager::RoomManager(EngineEventObserve *hub) : helpers(std::make_unique<RoomHelpers>(*this))
{
	helpers->shared.eventHandler = hub;
	// The hub gets only a name and this object, so the names must stay equal to those of the
	// slots.
	hub->Subscribe("OnStreamingStart", this);
	hub->Subscribe("OnStreamingStop", this);
	AlibabaCloud::OSS::InitializeSdk();
}

RoomManager::~RoomManager()
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (GetLoginData().raceAnswerEnabled)
		engine->RemoveNlsSpeechFilter();
	// The timer goes before the requests are cancelled, so no tick can start a new one behind the
	// loop below. It is null if InitRoom never ran.
	if (usersTimer)
		delete usersTimer.data();
	ClearDocuments();
	documents.reset();
	if (interactionsManager) {
		interactionsManager->Stop();
		interactionsManager.reset();
	}
	// Each forced removal joins its worker: no completion runs after it.
	RoomHelpers &h = *helpers;
	HttpManager *http = HttpManager::Instance();
	for (uint32_t *task : {&h.signIn.Task(), &h.connection.TokenTask(),
			       &h.commands.LiveStatusEndTask(), &h.streamQueryTask, &h.rtc.Task(),
			       &h.participants.UsersListTask(), &h.participants.SearchTask(), &h.connectList.Task(),
			       &h.commands.ResetAccessTask(), &h.live.NotifyStartTask(),
			       &h.live.DocStatusTask()}) {
		http->RemoveTask(*task, true);
		*task = 0;
	}
	engine->CloseEngine();
	StopSendThread();
	// Without a sign-in there is no channel to send the run's log to.
	if (!GetLoginData().channelId.empty())
		UploadLog();
	AlibabaCloud::OSS::ShutdownSdk();
}

void RoomManager::InitRoom(SceneOrderCallback sceneLoadCallback, void *sceneLoadParam)
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->LoadAudioSources();
	engine->LoadSceneSources(sceneLoadCallback, sceneLoadParam);

	const LoginData &loginData = GetLoginData();
	std::string appKey = loginData.appKey;
	std::string accessKeyId = loginData.accessKeyId;
	std::string accessKeySecret = loginData.accesskeySecret;
	if (loginData.raceAnswerEnabled) {
		// The filter keeps this object as its callback parameter; the destructor removes it under
		// the same login flag.
		engine->AddNlsSpeechFilter(appKey, accessKeyId, accessKeySecret,
					   RoomManager::OnSpeechResult, this);
		engine->ActiveNlsSpeechFilter(true);
	} else {
		engine->RemoveNlsSpeechFilter();
	}
	if (!loginData.beautyEnabled)
		engine->RemoveFacebeautyFilter();

	ApplyRtcConfig();

	helpers->queue.Start();
	RequestSocketToken();

	// The store must exist before the list is requested, as the answer is meant for it.
	documents = std::make_unique<DocumentStore>(GetEventHandler());
	documents->SetRoom(loginData.channelId, loginData.liveSceneKind);
	RequestDocumentList(-1, -1, -1);

	QTimer *timer = new QTimer(this);
	usersTimer = timer;
	connect(timer, &QTimer::timeout, this, &RoomManager::OnUpdateUsersStatus);
	timer->start(1000);

	interactionsManager = std::make_unique<InteractionsManager>();
	RequestModuleList();
}

std::string RoomManager::GetQuestionnaireUrl(const std::string &page) const
{
	// "questionnaire" opens the list page; another name becomes one encoded path segment, so
	// "vote" gives /teacher/pptClient/vote.
	std::string path = page == "questionnaire" ? "/teacher/questionnaire/list"
						   : "/teacher/pptClient/" + urlEncode(page);
	return "https://" + ServiceEndpoints::Current().liveWebHost + path +
	       TeacherPageQuery(GetLoginData().account, GetCurrentTimestampMS());
}

std::string RoomManager::GetPptClientUrl() const
{
	return "https://" + ServiceEndpoints::Current().liveWebHost + "/teacher/pptClient" +
	       TeacherPageQuery(GetLoginData().account, GetCurrentTimestampMS()) +
	       "&isCombinedApp=1";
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
	// Both obs_get_output_source calls and the settings call return a new reference, released at
	// the end. Releasing a null microphone is harmless.
	obs_source_t *text = obs_get_output_source(3);
	if (!text)
		return;
	obs_data_t *settings = obs_source_get_settings(text);
	obs_source_t *microphone = obs_get_output_source(2);
	bool muted = microphone && obs_source_muted(microphone);
	// While the microphone is muted, a single space replaces the recognised text; a missing result
	// clears it.
	obs_data_set_string(settings, "text", muted ? " " : (result ? result : ""));
	obs_source_update(text, settings);
	obs_data_release(settings);
	obs_source_release(microphone);
	obs_source_release(text);
}

// Rises about once a second while a room is started and is 0 before the first tick.
int32_t RoomUpdateTick()
{
	return updateTick;
}

void RoomManager::OnUpdateUsersStatus()
{
	updateTick += 1;
	HttpManager *http = HttpManager::Instance();

	// A request of a kind still running means that kind sends nothing on this tick.
	// A users list still running, on any of its pages, means none is started.
	uint32_t &usersListTask = helpers->participants.UsersListTask();
	// The tick test stands first, so RemoveTask touches the handle only when a list is due, every
	// 20 seconds.
	if (updateTick % 20 == 0 && http->RemoveTask(usersListTask, false)) {
		const bool subRooms = GetLoginData().isTransmitChannel;
		std::string url = MakeListUsersUrl(GetLoginData().chatApiDomain,
						   GetLoginData().channelId, helpers->shared.sessionId,
						   1, RoomParticipants::usersPageLength, subRooms, true);
		helpers->participants.BeginUsersList(subRooms);
		usersListTask =
		    http->AddTask(new HttpTask(url, HttpMethod::Get), UsersListCompletion, this);
	}

	// About every two hours. The string names the slot that takes the answer, so renaming
	// OnUpdateRTCToken means changing it here too.
	if (updateTick % 7200 == 0)
		RequestRtcToken("OnUpdateRTCToken");

	// Without a local user this is false. The master is left out because its own client decides
	// when the live starts and ends, while the others follow the status asked for every five
	// seconds.
	bool rtcGuest = LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC &&
			GetLocalUser() && GetLocalUser()->GetUserRole() != RoleMaster;
	if (rtcGuest && updateTick % 5 == 0 && http->RemoveTask(helpers->streamQueryTask, false)) {
		std::string url = MakeLiveStatusQueryUrl(GetLoginData().currentStream);
		helpers->streamQueryTask =
		    http->AddTask(new HttpTask(url, HttpMethod::Get), StreamQueryCompletion, this);
	}
}
