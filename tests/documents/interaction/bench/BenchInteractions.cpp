// One goal of the interaction modules' grid: reading a 500-module list reply and laying out
// its grid (the buttons, icons and names of the rows the dialog shows first, polished in
// the Dark theme; the other rows' names are fitted and their buttons made as they scroll
// into view), against the same reply read with jansson alone and as many bare tool buttons
// as the dialog made, each with its module's name, laid out in a grid of four columns in a
// dialog's scroll area and polished the same way: both sides do the work of the rows in
// view. Both sides make and destroy everything in each call.
// Run under an X display: bin/bench_interactions (prints one ratio line).
#include "BenchApplication.h"
#include "BenchRatio.h"
#include "InteractListDialog.h"
#include "InteractModuleGrid.h"
#include "InteractionsManager.h"

#include <QDialog>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <jansson.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const int moduleCount = 500;
const int callsPerRound = 3;
const double goal = 1.5;

std::string ModuleListReply()
{
	QJsonArray modules;
	for (int i = 0; i < moduleCount; ++i) {
		const QString code = QString("module%1").arg(i);
		modules.append(QJsonObject{
		    {"code", code},
		    {"nameCN", QString("互动 %1").arg(i)},
		    {"nameEN", QString("Interaction %1").arg(i)},
		    {"actionUrl", "https://live.korvolive.example/interaction/" + code},
		    {"iconUrl", "https://live.korvolive.example/icons/" + code + ".png"},
		    {"activeIconUrl", "https://live.korvolive.example/icons/" + code + "-active.png"},
		    {"queryEnabled", i % 2 ? "Y" : "N"}});
	}
	const QJsonObject reply{{"status", "success"},
				{"data", QJsonObject{{"modules", modules}}}};
	return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

// The number of module buttons the dialog made.
size_t ProductCall(const std::string &reply)
{
	InteractionsManager modules;
	modules.LoadModuleList(reply);
	InteractListDialog dialog(&modules, nullptr);
	dialog.ensurePolished();
	dialog.layout()->activate();
	const InteractModuleGrid *grid = dialog.findChild<InteractModuleGrid *>();
	return grid ? grid->Buttons().size() : 0;
}

// jansson reading every member the product reads, and the buttons the dialog makes in a
// grid.
void BaselineCall(const std::string &reply, size_t buttons)
{
	json_error_t error;
	json_t *root = json_loadb(reply.data(), reply.size(), 0, &error);
	json_t *list = json_object_get(json_object_get(root, "data"), "modules");
	size_t index = 0;
	json_t *entry = nullptr;
	size_t characters = 0;
	std::vector<QString> names;
	json_array_foreach(list, index, entry)
	{
		for (const char *key : {"code", "nameCN", "nameEN", "actionUrl", "iconUrl",
					"activeIconUrl", "queryEnabled"})
			characters += strlen(json_string_value(json_object_get(entry, key)));
		names.push_back(
		    QString::fromUtf8(json_string_value(json_object_get(entry, "nameEN"))));
	}
	json_decref(root);

	// A dialog whose scroll area holds the grid, as the product's.
	QDialog dialog;
	auto *scroll = new QScrollArea(&dialog);
	scroll->setWidgetResizable(true);
	auto *container = new QWidget(scroll);
	auto *grid = new QGridLayout(container);
	for (size_t n = 0; n < buttons && n < names.size(); ++n) {
		auto *button = new QToolButton(container);
		button->setText(names[n]);
		grid->addWidget(button, int(n / 4), int(n % 4));
	}
	scroll->setWidget(container);
	auto *layout = new QVBoxLayout(&dialog);
	layout->addWidget(scroll);
	dialog.ensurePolished();
	layout->activate();
	if (characters == 0)
		std::fprintf(stderr, "bench_interactions: the baseline read nothing\n");
}

} // namespace

int main(int argc, char **argv)
{
	BenchApplication application(argc, argv, "bench_interactions");
	if (!application.Started())
		return 1;
	const std::string reply = ModuleListReply();
	{
		InteractionsManager check;
		if (!check.LoadModuleList(reply) || check.Modules().size() != size_t(moduleCount)) {
			std::fprintf(stderr, "bench_interactions: the reply did not read\n");
			return 1;
		}
	}
	const size_t buttons = ProductCall(reply);
	if (buttons == 0) {
		std::fprintf(stderr, "bench_interactions: the grid made no button\n");
		return 1;
	}
	std::printf("the grid made %zu buttons of %d modules at first\n", buttons, moduleCount);
	const double ratio = Ratio(
	    "a 500-module list read and its grid laid out (grid / jansson and bare buttons)",
	    [&] { ProductCall(reply); }, [&] { BaselineCall(reply, buttons); }, callsPerRound);
	std::printf("ratio reading and laying out %d interaction modules (grid / jansson and "
		    "bare buttons): %.3f (goal <= %.1f)\n",
		    moduleCount, ratio, goal);
	return 0;
}
