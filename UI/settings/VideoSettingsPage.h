#pragma once

#include "VideoSettingsLists.h"

#include <QWidget>

namespace Ui
{
class VideoSettingsPage;
}

class SettingsStore;
struct SettingsContext;

// The video and encoder page: output size, frame rate, bitrate, encoder preset and rate
// control of the engine profile. The size, frame rate and bitrate are those of the output
// mode's section (SettingsStore::VideoSection); the preset and rate control are always in
// "SimpleOutput". Each change is written and saved at once and the engine told: a new
// size resets the main window's video, a frame rate the engine's video (after the live when
// an output runs), a bitrate, preset or rate control updates the outputs (the bitrate at
// once, the others from the next start). GUI thread.
class VideoSettingsPage : public QWidget
{
	Q_OBJECT

public:
	VideoSettingsPage(SettingsStore &store, QWidget *parent = nullptr);
	~VideoSettingsPage() override;

	// Shows the rows of the mode, fills the four lists and selects the stored values;
	// writes nothing.
	void Load(const SettingsContext &context);

	const ComboEntries &ResolutionList() const { return resolutionEntries; }
	const ComboEntries &BitrateList() const { return bitrateEntries; }

private slots:
	void on_resolutionCombo_currentIndexChanged(int index);
	void on_fpsCombo_currentIndexChanged(int index);
	void on_bitrateCombo_currentIndexChanged(int index);
	void on_presetCombo_currentIndexChanged(int index);
	void on_cbrRadio_clicked();
	void on_vbrRadio_clicked();
	void on_crfRadio_clicked();

private:
	void ApplyVisibility(const SettingsContext &context);
	void LoadResolutionList(const SettingsContext &context);
	void LoadFpsList();
	void LoadBitrateList(const SettingsContext &context);
	void LoadPresetList();
	void SetRateControl(const char *value);
	void UpdateOutput();
	// Says on the page that a change waits for the end of the live.
	void ShowApplyLater(const char *key);

	Ui::VideoSettingsPage *ui;
	SettingsStore &store;
	ComboEntries resolutionEntries;
	ComboEntries fpsEntries;
	ComboEntries bitrateEntries;
	ComboEntries presetEntries;
	bool loading = true;
};
