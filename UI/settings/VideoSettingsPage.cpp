/*
 * Shows the video settings of the profile and applies each change as the host makes it. Load fills
 * the combo boxes from entry lists that the page keeps, and the change slots use the combo's index
 * to look up the value in the same list. The loading flag keeps those slots quiet while Load
 * selects the stored values. A slot writes to the store, saves and tells the engine; what cannot
 * take effect during a live is announced in the tip line.
 */
#include "VideoSettingsPage.h"
#include "ui_VideoSettingsPage.h"
#include "OBSApp.h"
#include "PendingVideoReset.h"
#include "SettingsContext.h"
#include "SettingsStore.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <enginekit/EngineHelpers.h>
#include <enginekit/LiveCoreEngine.h>

#include <obs.h>

namespace
{

// Signals are blocked because clearing the combo and adding its first item both change the current
// index. The final selection is made with signals restored, so the page's slots rely on the
// loading flag to ignore it.
void Fill(QComboBox *combo, const ComboEntries &entries, int index)
{
	const bool blocked = combo->blockSignals(true);
	combo->clear();
	for (const ComboEntry &entry : entries)
		combo->addItem(entry.text);
	combo->blockSignals(blocked);
	if (!entries.empty())
		combo->setCurrentIndex(index);
}

} // namespace

// The store is held by reference and must outlive the page. setupUi connects the on_ slots by
// name, and loading starts as true, so they do nothing before the first Load has finished.
VideoSettingsPage::VideoSettingsPage(SettingsStore &store, QWidget *parent)
    : QWidget(parent), ui(new Ui::VideoSettingsPage), store(store)
{
	ui->setupUi(this);
	for (QComboBox *combo :
	     {ui->resolutionCombo, ui->fpsCombo, ui->bitrateCombo, ui->presetCombo})
		AttachListViewToComboBox(combo);
	// The tip lines only say something; they are not choices.
	for (QWidget *tip : {ui->resolutionTips, ui->fpsTips, ui->BitrateTips, ui->presetTips})
		tip->setAttribute(Qt::WA_TransparentForMouseEvents);
}

VideoSettingsPage::~VideoSettingsPage()
{
	delete ui;
}

void VideoSettingsPage::Load(const SettingsContext &context)
{
	loading = true;
	ApplyVisibility(context);
	LoadResolutionList(context);
	LoadFpsList();
	LoadBitrateList(context);
	LoadPresetList();
	loading = false;
}

void VideoSettingsPage::ApplyVisibility(const SettingsContext &context)
{
	const bool cdn = context.outputMode == OutputModeCDN;
	// The casts give the list one element type, as labels, radio buttons and combos have to share
	// it.
	for (QWidget *widget : {static_cast<QWidget *>(ui->rateCtrlLabel),
				static_cast<QWidget *>(ui->cbrRadio), static_cast<QWidget *>(ui->vbrRadio),
				static_cast<QWidget *>(ui->presetLabel),
				static_cast<QWidget *>(ui->presetCombo),
				static_cast<QWidget *>(ui->presetTips)})
		widget->setVisible(cdn);
	ui->crfRadio->setVisible(cdn && context.fixedQuality);

	// A running encoder keeps the canvas's size and rate; in RTC mode its bitrate too.
	ui->resolutionCombo->setEnabled(!context.videoActive);
	ui->fpsCombo->setEnabled(!context.videoActive);
	// Outside RTC mode the bitrate can still be changed while video runs.
	ui->bitrateCombo->setEnabled(!(context.videoActive && context.outputMode == OutputModeRTC));
	// Comes last and disables the whole page, whatever the single combos were set to above.
	if (!store.HasProfile())
		setEnabled(false);
}

void VideoSettingsPage::LoadResolutionList(const SettingsContext &context)
{
	ResolutionListInput input;
	input.outputMode = context.outputMode;
	input.portrait = context.portrait;
	input.rtcMaxResolution = context.rtcMaxResolution;
	input.suggestion = QTStr("Suggestion");
	input.monitorSize = QTStr("MonotorSize");
	// Qt gives screen sizes in logical pixels: at a ratio of 2 a screen of 1920x1080 is listed as
	// 3840x2160.
	const int ratio = devicePixelRatio();
	for (QScreen *screen : QGuiApplication::screens())
		input.screens.append(screen->size() * ratio);
	resolutionEntries = ResolutionEntries(input);

	const char *section = store.VideoSection();
	// Uses the same formatting as the entries' values, since EntryIndex compares text. Without a
	// profile both sizes read as "0x0", match nothing, and the first entry is selected.
	const QString stored =
	    MakeSizeText(store.UInt(section, "OutputCX"), store.UInt(section, "OutputCY"));
	const QString fallback = MakeSizeText(store.DefaultUInt(section, "OutputCX"),
					      store.DefaultUInt(section, "OutputCY"));
	Fill(ui->resolutionCombo, resolutionEntries,
	     EntryIndex(resolutionEntries, stored, fallback));
}

void VideoSettingsPage::LoadFpsList()
{
	fpsEntries = FpsEntries(QTStr("Suggestion"));
	const char *section = store.VideoSection();
	Fill(ui->fpsCombo, fpsEntries,
	     EntryIndex(fpsEntries, QString::number(store.UInt(section, "FPSInt")),
			QString::number(store.DefaultUInt(section, "FPSInt"))));
}

void VideoSettingsPage::LoadBitrateList(const SettingsContext &context)
{
	// A limit below 300 gives no entries; Fill then leaves the combo empty and selects nothing.
	bitrateEntries = BitrateEntries(context.maxRate, QTStr("Suggestion"));
	const char *section = store.VideoSection();
	Fill(ui->bitrateCombo, bitrateEntries,
	     EntryIndex(bitrateEntries, QString::number(store.UInt(section, "VBitrate")),
			QString::number(store.DefaultUInt(section, "VBitrate"))));

	std::string rate = store.String("SimpleOutput", "VRateControl");
	// The comparison is exact, so "cbr" in lower case also falls back to the default.
	if (rate != "CBR" && rate != "VBR" && rate != "CRF")
		rate = store.DefaultString("SimpleOutput", "VRateControl");
	// setChecked does not emit clicked, so loading never reaches SetRateControl, which has no
	// loading check of its own.
	ui->cbrRadio->setChecked(rate == "CBR");
	ui->vbrRadio->setChecked(rate == "VBR");
	ui->crfRadio->setChecked(rate == "CRF");
}

void VideoSettingsPage::LoadPresetList()
{
	presetEntries = PresetEntries(QTStr("Suggestion"));
	Fill(ui->presetCombo, presetEntries,
	     EntryIndex(presetEntries,
			QString::fromStdString(store.String("SimpleOutput", "Preset")),
			QString::fromStdString(store.DefaultString("SimpleOutput", "Preset"))));
}

void VideoSettingsPage::on_resolutionCombo_currentIndexChanged(int index)
{
	// The index is -1 when a combo has no selection; the size check keeps the lookup inside the
	// list.
	if (loading || index < 0 || size_t(index) >= resolutionEntries.size())
		return;
	uint32_t cx = 0;
	uint32_t cy = 0;
	const QByteArray value = resolutionEntries[size_t(index)].value.toUtf8();
	// A text that does not convert leaves the profile untouched.
	if (!ConvertResText(value.constData(), cx, cy))
		return;
	const char *section = store.VideoSection();
	// Both sides are set before the one save, so the file does not get a new width with an old
	// height.
	store.SetUInt(section, "OutputCX", cx);
	store.SetUInt(section, "OutputCY", cy);
	store.Save();
	// The size is already saved here; while video is busy only its application is put off, by
	// arming the pending reset.
	if (PendingVideoReset::VideoBusy()) {
		ShowApplyLater("VideoAppliesAfterLive");
		PendingVideoReset::Arm();
		return;
	}
	PendingVideoReset::ResizeVideo();
}

void VideoSettingsPage::on_fpsCombo_currentIndexChanged(int index)
{
	if (loading || index < 0 || size_t(index) >= fpsEntries.size())
		return;
	store.SetUInt(store.VideoSection(), "FPSInt", fpsEntries[size_t(index)].value.toUInt());
	// Unlike the size, the frame rate is tried at once, and the result code tells whether an
	// active output prevented it. The value is saved in either case.
	const int code = LiveCoreEngine::GetEngine()->ResetVideo();
	store.Save();
	if (code == OBS_VIDEO_CURRENTLY_ACTIVE) {
		ShowApplyLater("VideoAppliesAfterLive");
		PendingVideoReset::Arm();
	}
}

void VideoSettingsPage::on_bitrateCombo_currentIndexChanged(int index)
{
	if (loading || index < 0 || size_t(index) >= bitrateEntries.size())
		return;
	store.SetUInt(store.VideoSection(), "VBitrate",
		      bitrateEntries[size_t(index)].value.toUInt());
	store.Save();
	// No tip follows, since a new bitrate does not wait for the next live.
	UpdateOutput();
}

void VideoSettingsPage::on_presetCombo_currentIndexChanged(int index)
{
	if (loading || index < 0 || size_t(index) >= presetEntries.size())
		return;
	// Written to "SimpleOutput" in both modes, not to the mode's own section.
	store.SetString("SimpleOutput", "Preset", presetEntries[size_t(index)].value.toStdString());
	store.Save();
	UpdateOutput();
	// The value is saved and passed on, but a running encoder keeps its preset until the next
	// start, so the host is told.
	if (LiveCoreEngine::GetEngine()->IsActive())
		ShowApplyLater("EncoderAppliesNextLive");
}

void VideoSettingsPage::on_cbrRadio_clicked()
{
	SetRateControl("CBR");
}

void VideoSettingsPage::on_vbrRadio_clicked()
{
	SetRateControl("VBR");
}

void VideoSettingsPage::on_crfRadio_clicked()
{
	SetRateControl("CRF");
}

// The value must be one of the three names LoadBitrateList accepts, or the next load would show
// the default instead.
void VideoSettingsPage::SetRateControl(const char *value)
{
	store.SetString("SimpleOutput", "VRateControl", value);
	store.Save();
	UpdateOutput();
	if (LiveCoreEngine::GetEngine()->IsActive())
		ShowApplyLater("EncoderAppliesNextLive");
}

void VideoSettingsPage::UpdateOutput()
{
	LiveCoreEngine::GetEngine()->UpdateOutput();
}

void VideoSettingsPage::ShowApplyLater(const char *key)
{
	// The line stays visible once shown; a later message replaces its text.
	ui->applyLaterTip->setText(QTStr(key));
	ui->applyLaterTip->show();
}
