/*
 * Fetches the channel's list of interaction modules, hands it to interactionsManager and then
 * starts the download of the icons. RequestModuleList sends the request, and
 * OnRequestInteractionsModuleListComplete takes its outcome. The manager may be null, in which
 * case neither does anything and GetInteractionUrl returns an empty text.
 */
#include "HttpManager.h"
#include "HttpTask.h"
#include "InteractionsManager.h"
#include "NullParameter.h"
#include "RoomHttpCompletions.h"
#include "RoomManager.h"
#include "SignedRequests.h"

#include <enginekit/EnginePaths.h>
#include <obs.h>

// The room client's interaction modules: the channel's module list, asked for at the room
// start, and the address of a module's page. GUI thread.

InteractionsManager *RoomManager::GetInteractionsManager() const
{
	return interactionsManager.get();
}

std::string RoomManager::GetInteractionUrl(int moduleId) const
{
	if (!interactionsManager)
		return std::string();
	return interactionsManager->MakeActionUrl(moduleId, GetLoginData().account);
}

void RoomManager::RequestModuleList()
{
	if (IsNullParameter(interactionsManager.get(), "RequestModuleList", "interactionsManager"))
		return;
	// A reference into the manager: the id stored at the end is what the next call finds and
	// removes.
	uint32_t &task = interactionsManager->ListTask();
	HttpManager *http = HttpManager::Instance();
	// The earlier request has to be removed first; if that is refused, no second one is started.
	if (!http->RemoveTask(task, false))
		return;
	auto *request =
	    new HttpTask(MakeModuleListUrl(GetLoginData().channelId), HttpMethod::Get);
	request->attempts = 3;
	request->maxDownloadBytes = InteractionsManager::maxListBytes;
	task = http->AddTask(request, ModuleListCompletion, this);
}

void RoomManager::OnRequestInteractionsModuleListComplete(bool success,
							   std::shared_ptr<InteractionModuleList> modules,
							   const QString &problem)
{
	if (!interactionsManager)
		return;
	if (!success) {
		blog(LOG_INFO, "[Interaction]:interactions module list failed-%s",
		     problem.toUtf8().constData());
		// The flag depends on the wording of the problem text, so a change of the phrase "larger
		// than" where that text is made has to be repeated here.
		interactionsManager->RefuseModuleList(problem.contains(QStringLiteral("larger than")));
		return;
	}
	if (!modules)
		return;
	interactionsManager->TakeModules(std::move(*modules));
	char folder[512];
	// The modules are already taken over at this point, so a missing folder costs only the icons.
	if (GetConfigPath(folder, sizeof(folder), "korvolive-studio/interaction") <= 0) {
		blog(LOG_WARNING, "[InteractionModule]: no configuration folder for the icons");
		return;
	}
	interactionsManager->StartIconDownload(folder);
}
