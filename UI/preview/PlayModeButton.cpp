#include "PlayModeButton.h"
#include "MediaPlayList.h"
#include "MediaSourceCalls.h"
#include "OBSApp.h"
#include "SourcePanelHost.h"
#include "WidgetHelpers.h"

#include <QVariant>
#include <QWidget>

namespace
{

struct PlayModeLook {
	const char *tip;
	int loop; // -1: left as it is
};

const PlayModeLook kModeLooks[] = {
    {"MediaPlaySignle", -1},
    {"MediaPlayRepeat", 1},
    {"MediaPlayOrder", 0},
    {"MediaPlayCircle", -1},
};

} // namespace

void ShowPlayMode(QWidget *button, int value)
{
	const int mode = MediaPlayList::ModeOf(value);
	button->setProperty("mode", mode);
	button->setToolTip(QTStr(kModeLooks[mode].tip));
	RepolishWidget(button);
	button->update();
}

void StepPlayMode(QWidget *button, proc_handler_t *procedures)
{
	const int mode = MediaPlayList::NextMode(button->property("mode").toInt());
	ShowPlayMode(button, mode);
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->SetMediaPlayMode(mode);
	if (kModeLooks[mode].loop >= 0)
		MediaSetLoop(procedures, kModeLooks[mode].loop == 1);
}
