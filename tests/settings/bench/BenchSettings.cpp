// Measures the system settings dialog against the same work without it, in one run:
//  - opening: the dialog built with its four pages, every value loaded from the profile,
//    global.ini and InitialConfig.ini, shown, painted and closed, against the same forms
//    built, shown, painted and closed without loading a value;
//  - a change: a new bitrate chosen on the video page, written and saved on disk (the
//    engine profile, the one file it changes) and handed to the engine, against setting the
//    same key in the same ini opened by libobs from its file and saving it with
//    config_save_safe made as durable as the program's saves (the file and its folder
//    synced, as a save that survives a power cut must). The engine holds its profile in
//    memory, where config_save_safe cannot place its temporary file: the baseline opens the
//    file itself, and a baseline save that fails ends the run instead of timing nothing.
// Both sides alternate in rounds; each ratio is the faster round's time per call.
// Run in build/bin under an X display: ./bench_settings (prints one ratio line per goal).
#include "BasicSystemSetting.h"
#include "BenchApplication.h"
#include "BenchRatio.h"
#include "ObsTestRuntime.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"
#include "ui_BasicSystemSetting.h"
#include "ui_OtherSettingsPage.h"
#include "ui_RecordSettingsPage.h"
#include "ui_VersionSettingsPage.h"
#include "ui_VideoSettingsPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <enginekit/EnginePaths.h>
#include <enginekit/LiveCoreEngine.h>
#include <safefile/SafeConfig.h>

#include <util/config-file.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace
{

void SyncPath(const char *path, int flags)
{
	const int fd = open(path, flags | O_CLOEXEC);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

// libobs's own save, then the file and its folder synced, as the program's writer does.
// False when the file was not written.
bool SaveDurably(config_t *config, const char *relativeFile, const char *relativeFolder)
{
	if (config_save_safe(config, "tmp", nullptr) != CONFIG_SUCCESS)
		return false;
	char path[512];
	if (GetConfigPath(path, sizeof(path), relativeFile) > 0)
		SyncPath(path, O_RDONLY);
	if (GetConfigPath(path, sizeof(path), relativeFolder) > 0)
		SyncPath(path, O_RDONLY | O_DIRECTORY);
	return true;
}

template <typename Form> QWidget *FormPage(QWidget *parent)
{
	auto *page = new QWidget(parent);
	auto *form = new Form;
	form->setupUi(page);
	// The form's widgets belong to the page; only the holder goes.
	delete form;
	return page;
}

// The dialog's widgets as the dialog builds them, without a value loaded.
void OpenBareForms()
{
	auto *dialog = new QDialog();
	Ui::BasicSystemSetting form;
	form.setupUi(dialog);
	dialog->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	form.titleBar->SetTitle(dialog, QTStr("SystemSettings"));
	dialog->setFixedSize(800, 540);
	form.stackWidget->addWidget(FormPage<Ui::VideoSettingsPage>(form.stackWidget));
	form.stackWidget->addWidget(FormPage<Ui::RecordSettingsPage>(form.stackWidget));
	form.stackWidget->addWidget(FormPage<Ui::OtherSettingsPage>(form.stackWidget));
	form.stackWidget->addWidget(FormPage<Ui::VersionSettingsPage>(form.stackWidget));
	for (QComboBox *combo : dialog->findChildren<QComboBox *>())
		AttachListViewToComboBox(combo);
	form.listTabWidget->setCurrentRow(0);
	dialog->show();
	dialog->grab();
	dialog->close();
	delete dialog;
}

void OpenDialog()
{
	auto *dialog = new BasicSystemSetting();
	dialog->show();
	dialog->grab();
	dialog->setAttribute(Qt::WA_DeleteOnClose, false);
	dialog->close();
	delete dialog;
}

} // namespace

int main(int argc, char **argv)
{
	BenchApplication app(argc, argv, "bench_settings");
	if (!app.Started())
		return 1;
	auto runtime = StartBenchRuntime("bench_settings");
	if (!runtime || !StartBenchEngine("bench_settings", "RevaVeruvoviz.ini", "bench-settings"))
		return 1;
	ParseBenchHostLogin();
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->ResetOutputMode(OutputModeCDN);
	config_t *profile = engine->Config();
	config_t *global = App()->GetGlobalConfig();
	{
		// Written once, so both sides save files of the same size from the start.
		config_set_uint(profile, "SimpleOutput", "VBitrate", 600);
		if (!engine->SaveProfile() || !SaveConfigSafely(global)) {
			std::fprintf(stderr,
				     "bench_settings: the profile or global.ini did not save\n");
			return 1;
		}

		const double open = Ratio("opening the settings (dialog / bare forms)", OpenDialog,
					  OpenBareForms, 20);

		auto *dialog = new BasicSystemSetting();
		dialog->show();
		QComboBox *bitrate = dialog->findChild<QComboBox *>("bitrateCombo");
		int next = 0;
		auto change = [&] {
			// 300 and 400 kbps in turn: each call is a real change.
			next ^= 1;
			bitrate->setCurrentIndex(next);
		};
		// The same ini opened by libobs from its own file: the engine's profile is
		// held in memory, where config_save_safe cannot place its temporary file.
		const char *profileFile = "korvolive-studio/profiles/RevaVeruvoviz.ini";
		char profilePath[512];
		config_t *bareProfile = nullptr;
		if (GetConfigPath(profilePath, sizeof(profilePath), profileFile) <= 0 ||
		    config_open(&bareProfile, profilePath, CONFIG_OPEN_EXISTING) !=
			CONFIG_SUCCESS) {
			std::fprintf(stderr, "bench_settings: the profile did not open\n");
			return 1;
		}
		uint64_t kbps = 300;
		bool bareSaved = true;
		auto bare = [&] {
			kbps = kbps == 300 ? 400 : 300;
			config_set_uint(bareProfile, "SimpleOutput", "VBitrate", kbps);
			bareSaved =
			    SaveDurably(bareProfile, profileFile, "korvolive-studio/profiles") &&
			    bareSaved;
		};
		const double save = Ratio(
		    "a bitrate change saved (page / durable config_save_safe)", change, bare, 50);
		dialog->close();
		DrainEvents();
		config_close(bareProfile);
		if (!bareSaved) {
			std::fprintf(stderr, "bench_settings: the baseline's save failed\n");
			return 1;
		}

		std::printf("ratio opening the settings with every page (loaded / bare forms): "
			    "%.3f (goal <= 1.3)\n",
			    open);
		std::printf("ratio a change saved on disk (page / config_save_safe made durable): "
			    "%.3f (goal <= 1.5)\n",
			    save);
	}
	engine->CloseEngine();
	runtime.reset();
	return 0;
}
