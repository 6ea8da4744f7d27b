#pragma once

#include <QWidget>

namespace Ui
{
class OtherSettingsPage;
}

class SettingsStore;
struct SettingsContext;

// The other settings: the layout of RTC mode's mixed stream, the audio channels, desktop
// recording, the speech filter, the interface language (global.ini), the interface scale
// and the rendering back end (InitialConfig.ini, read at the next start) and the desktop
// composition switch, shown only where the system offers one (this platform does not).
// Each change is written and saved at once. GUI thread.
class OtherSettingsPage : public QWidget
{
	Q_OBJECT

public:
	OtherSettingsPage(SettingsStore &store, QWidget *parent = nullptr);
	~OtherSettingsPage() override;

	// Shows the rows of the mode, the room and the role, sets every control from its
	// store; writes nothing.
	void Load(const SettingsContext &context);

private slots:
	void on_singleMixBtn_clicked();
	void on_multiMixBtn_clicked();
	void on_masterMixBtn_clicked();
	void on_monoRadio_clicked();
	void on_stereoRadio_clicked();
	void on_deskRecOpen_clicked();
	void on_deskRecClose_clicked();
	void on_nlsOpenRadio_clicked();
	void on_nlsCloseRadio_clicked();
	void on_cnRadio_clicked();
	void on_enRadio_clicked();
	void on_aeroCheckBox_clicked(bool checked);
	void on_hardwareAccelerateCheckBox_clicked(bool checked);
	void on_hardwareAccelerateComboBox_currentIndexChanged(int index);
	void on_scaleFactorComboBox_currentIndexChanged(int index);

private:
	void ApplyVisibility(const SettingsContext &context);
	void LoadValues(const SettingsContext &context);
	void LoadStartupChoices();
	void SetMixLayout(int mode);
	void SetChannels(const char *setup);
	void SetSpeechFilter(bool active);
	void SetLanguage(const char *locale);
	void SetInitialValue(const char *key, const QString &value);
	void ShowProblem(const QString &text);

	Ui::OtherSettingsPage *ui;
	SettingsStore &store;
	// The language the radios showed before a choice that was refused.
	QString shownLocale;
};
