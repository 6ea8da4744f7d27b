// One goal of the interaction modules' grid: reading a 500-module list reply and laying out
// its grid (every module's button, icon and name, polished in the Dark theme), against the
// same reply read with jansson alone and 500 bare tool buttons laid out in a grid of four
// columns, polished the same way. Both sides make and destroy everything in each call.
// Run under an X display: bin/bench_interactions (prints one ratio line).
#include "BenchApplication.h"
#include "BenchRatio.h"
#include "InteractListDialog.h"
#include "InteractionsManager.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QToolButton>

#include <jansson.h>

#include <cstdio>
#include <cstring>
#include <string>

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

void ProductCall(const std::string &reply)
{
	InteractionsManager modules;
	modules.LoadModuleList(reply);
	InteractListDialog dialog(&modules, nullptr);
	dialog.ensurePolished();
	dialog.layout()->activate();
}

// jansson reading every member the product reads, and 500 tool buttons in a grid.
void BaselineCall(const std::string &reply)
{
	json_error_t error;
	json_t *root = json_loadb(reply.data(), reply.size(), 0, &error);
	json_t *list = json_object_get(json_object_get(root, "data"), "modules");
	size_t index = 0;
	json_t *entry = nullptr;
	size_t characters = 0;
	json_array_foreach(list, index, entry)
	{
		for (const char *key : {"code", "nameCN", "nameEN", "actionUrl", "iconUrl",
					"activeIconUrl", "queryEnabled"})
			characters += strlen(json_string_value(json_object_get(entry, key)));
	}
	json_decref(root);

	QWidget container;
	auto *grid = new QGridLayout(&container);
	for (int n = 0; n < moduleCount; ++n)
		grid->addWidget(new QToolButton(&container), n / 4, n % 4);
	container.ensurePolished();
	grid->activate();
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
	const double ratio = Ratio(
	    "a 500-module list read and its grid laid out (grid / jansson and bare buttons)",
	    [&] { ProductCall(reply); }, [&] { BaselineCall(reply); }, callsPerRound);
	std::printf("ratio reading and laying out %d interaction modules (grid / jansson and "
		    "bare buttons): %.3f (goal <= %.1f)\n",
		    moduleCount, ratio, goal);
	return 0;
}
