#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpTask;
struct InteractionModule;

// The modules of one list, in the service's order.
using InteractionModuleList = std::vector<std::shared_ptr<InteractionModule>>;

// One interaction module of the channel: a web page for in-class interaction, with its
// names and icons.
struct InteractionModule {
	// The module's index in the reply's "modules" array; -1 until set.
	int moduleId = -1;
	// The page's address gets the channel query (the reply's "queryEnabled" is "Y").
	bool queryEnabled = true;
	std::string code;
	std::string nameCN;
	std::string nameEN;
	std::string actionUrl;
	std::string iconUrl;
	std::string activeIconUrl;
	// Local icon files; empty while there is none. Written on the GUI thread only.
	std::string normalIconPath;
	std::string activeIconPath;
};

// The channel's interaction modules, parsed from the service's list, and their icons,
// fetched by a worker thread into the icon folder. Owned by the room client from the room
// start on; lives on the GUI thread.
class InteractionsManager : public QObject
{
	Q_OBJECT

public:
	using ModuleList = InteractionModuleList;

	InteractionsManager();
	~InteractionsManager() override;

	// Takes the modules of a module-list reply, in reply order; an entry that is not a
	// usable module is logged and left out, and its index stays unused; beyond maxModules
	// the rest is left out with a log line. False (and the list unchanged) when the reply
	// is not a successful list. GUI thread: ParseModuleList and TakeModules in one.
	bool LoadModuleList(const std::string &reply);
	// The parsing of LoadModuleList, for any thread: a long reply holds up no window.
	static bool ParseModuleList(const std::string &reply, ModuleList &parsed);
	// The modules of a parsed reply, in place of the ones before.
	void TakeModules(ModuleList parsed);
	// The service's reply could not be taken; tooLarge: because it was larger than
	// maxListBytes. Only while no modules are listed does the host hear why.
	void RefuseModuleList(bool tooLarge);
	// The list the service gave was too large to take, and none is listed.
	bool ListTooLarge() const { return listTooLarge; }
	// Creates the folder and starts fetching the icons there; an earlier fetch is called off.
	void StartIconDownload(const std::string &folder);

	// The page to open for a module: its address, with channelId, hash and ts added when
	// its query is enabled; empty for an unknown id.
	std::string MakeActionUrl(int moduleId, const std::string &channelId) const;

	// Cancels the list request and an icon download in progress, joins the worker and
	// forgets the modules.
	void Stop();

	const ModuleList &Modules() const { return modules; }
	std::shared_ptr<const InteractionModule> FindModule(int moduleId) const;
	// The module-list request's task id, kept for the room client.
	uint32_t &ListTask() { return listTaskId; }

	// "icon_" + code + suffix + extension in folder; the code and the address's extension
	// are cut down to safe characters, so the file never lands outside folder.
	static std::string MakeIconPath(const std::string &url, const std::string &folder,
					const std::string &code, const std::string &suffix);
	// Largest icon file taken, in bytes.
	static constexpr int64_t maxIconBytes = 2 * 1024 * 1024;
	// Largest module-list reply taken, in bytes, and the most modules taken of it: far
	// beyond what a channel offers, and what the grid shows at once.
	static constexpr int64_t maxListBytes = 1024 * 1024;
	static constexpr size_t maxModules = 1000;

signals:
	// A module's icon paths changed (GUI thread).
	void IconsChanged(int moduleId);

private:
	struct IconJob {
		int moduleId;
		std::string code;
		std::string iconUrl;
		std::string activeIconUrl;
	};

	// Worker thread.
	void IconThread(std::vector<IconJob> jobs, std::string folder, uint64_t generation);
	bool DownloadIcon(const std::string &url, const std::string &path);
	// GUI thread, queued by the worker.
	void ApplyIconPaths(uint64_t generation, int moduleId, const std::string &normal,
			    const std::string &active);
	void StopIcons();

	ModuleList modules;
	bool listTooLarge = false;
	uint32_t listTaskId = 0;
	std::string iconDir;
	std::atomic<bool> iconStop{true};
	std::unique_ptr<std::thread> iconThread;
	// Which fetch the queued icon paths belong to; a new list or Stop makes older ones stale.
	uint64_t iconGeneration = 0;
	// The download in progress, for Stop to cancel.
	std::mutex downloadMutex;
	HttpTask *download = nullptr;
};
