/*
 * Each control here writes its setting to one of three places. The profile and global.ini go
 * through SettingsStore and need its Save; the startup values go through its static SetInitial,
 * which needs no Save; desktop recording goes to the engine alone. Load fills the choices, picks
 * the visible rows, then sets the values. It relies on setChecked emitting no clicked signal and
 * on the combo slots ignoring changes until the window is visible, so loading writes nothing.
 */
#include "OtherSettingsPage.h"
#include "ui_OtherSettingsPage.h"
#include "BasicMsgBox.h"
#include "DataFiles.h"
#include "OBSApp.h"
#include "PlatformCalls.h"
#include "SettingsContext.h"
#include "SettingsStore.h"
#include "WidgetHelpers.h"

#include <QComboBox>

#include <RtcMixLayout.h>
#include <enginekit/LiveCoreEngine.h>

namespace
{

// Shared by the table, the check box and the comparisons below: acceleration counts as off exactly
// when the stored value equals this text.
const char softwareBackEnd[] = "QSGRendererInterface::Software";

// The rendering back ends as InitialConfig.ini names them, with their text keys.
const struct {
	const char *key;
	const char *value;
} backEnds[] = {
    {"HardwareAccelerateDefault", "Default"},
    {"HardwareAccelerateDesktop", "Qt::AA_UseDesktopOpenGL"},
    {"HardwareAccelerateOpenGLES", "Qt::AA_UseOpenGLES"},
    {"HardwareAccelerateSoftwareOpenGL", "Qt::AA_UseSoftwareOpenGL"},
    {"HardwareAccelerateSoftwareQuick", softwareBackEnd},
};

// The values are compared as whole strings, not as numbers: "1.5" selects 150%, while "1.50" would
// match no entry.
const struct {
	const char *text;
	const char *value;
} scaleFactors[] = {{"100%", "1"}, {"125%", "1.25"}, {"150%", "1.5"}, {"200%", "2"}};

// The last version of Windows whose desktop composition could be switched off (6.1).
const int lastAeroWindows = 0x601;

void SetVisible(std::initializer_list<QWidget *> widgets, bool visible)
{
	for (QWidget *widget : widgets)
		widget->setVisible(visible);
}

} // namespace

// setupUi connects the on_..._clicked and on_..._currentIndexChanged slots by name, so renaming a
// widget or a slot breaks its connection without a build error.
OtherSettingsPage::OtherSettingsPage(SettingsStore &store, QWidget *parent)
    : QWidget(parent), ui(new Ui::OtherSettingsPage), store(store)
{
	ui->setupUi(this);
	AttachListViewToComboBox(ui->scaleFactorComboBox);
	AttachListViewToComboBox(ui->hardwareAccelerateComboBox);
	// These widgets only inform: with this attribute mouse events pass them by, so those that are
	// buttons cannot be pressed.
	for (QWidget *tip : {ui->MixStreamButton, ui->restartButton, ui->restartButton1,
			     ui->scaleFactorRestartTip, ui->hardwareAccelerateRestartTip})
		tip->setAttribute(Qt::WA_TransparentForMouseEvents);
}

OtherSettingsPage::~OtherSettingsPage()
{
	delete ui;
}

// Meant to run once for each page and before the window shows: LoadStartupChoices appends to the
// combo boxes, so a second call would double their entries.
void OtherSettingsPage::Load(const SettingsContext &context)
{
	LoadStartupChoices();
	ApplyVisibility(context);
	LoadValues(context);
}

void OtherSettingsPage::ApplyVisibility(const SettingsContext &context)
{
	const bool rtc = context.outputMode == OutputModeRTC;
	SetVisible({ui->deskRecLabel, ui->deskRecOpen, ui->deskRecClose}, rtc);
	// The mix buttons need RTC output, a multiplexing room and local role 1. MixStreamButton below
	// drops the role condition.
	const bool mixing = rtc && context.multiplexing;
	SetVisible({ui->mixStreamLabel, ui->singleMixBtn, ui->multiMixBtn, ui->masterMixBtn},
		   mixing && context.localRole == 1);
	ui->MixStreamButton->setVisible(mixing);
	SetVisible({ui->nlsLabel, ui->nlsOpenRadio, ui->nlsCloseRadio}, context.speechFilter);
	ui->showMouseCheckBox->hide();
	// Hidden but still in use: it holds the chosen back end, and the check box changes the setting
	// by moving its index.
	ui->hardwareAccelerateComboBox->hide();

	// Only where the system offers the switch; this one never does.
	const bool aero = context.windowsVersion >= 1 && context.windowsVersion <= lastAeroWindows;
	ui->aeroCheckBox->setVisible(aero);
	ui->aeroCheckBox->setEnabled(store.HasProfile());

	// Without a profile the store drops every profile write, so these controls would appear to
	// work and keep nothing.
	if (!store.HasProfile()) {
		for (QWidget *widget :
		     {static_cast<QWidget *>(ui->singleMixBtn), static_cast<QWidget *>(ui->multiMixBtn),
		      static_cast<QWidget *>(ui->masterMixBtn), static_cast<QWidget *>(ui->monoRadio),
		      static_cast<QWidget *>(ui->stereoRadio),
		      static_cast<QWidget *>(ui->nlsOpenRadio),
		      static_cast<QWidget *>(ui->nlsCloseRadio)})
			widget->setEnabled(false);
	}
}

void OtherSettingsPage::LoadValues(const SettingsContext &context)
{
	// A stored number outside the range from Single to Master would leave all three buttons
	// unchecked, so the profile's default replaces it.
	int64_t layout = store.Int("Output", "MixLayout");
	if (layout < int64_t(MixStreamChoice::Single) || layout > int64_t(MixStreamChoice::Master))
		layout = store.DefaultInt("Output", "MixLayout");
	ui->singleMixBtn->setChecked(layout == int64_t(MixStreamChoice::Single));
	ui->multiMixBtn->setChecked(layout == int64_t(MixStreamChoice::Multiple));
	ui->masterMixBtn->setChecked(layout == int64_t(MixStreamChoice::Master));

	// Only the exact text "Mono" counts; any other value, and the empty string of a missing
	// profile, shows stereo.
	const bool mono = store.String("Audio", "ChannelSetup") == "Mono";
	ui->monoRadio->setChecked(mono);
	ui->stereoRadio->setChecked(!mono);

	// Asked of the engine, because this page keeps no stored value for desktop recording.
	const bool desktop = LiveCoreEngine::GetEngine()->IsDesktopRecord();
	ui->deskRecOpen->setChecked(desktop);
	ui->deskRecClose->setChecked(!desktop);

	// The running interface's language, whatever the next start will use.
	shownLocale = QString::fromStdString(context.locale);
	ui->cnRadio->setChecked(shownLocale == "zh-CN");
	// Two radios cover every locale: whatever is not "zh-CN" shows as English.
	ui->enRadio->setChecked(shownLocale != "zh-CN");

	if (context.speechFilter) {
		const bool speech = store.Bool("General", "NlSSpeech");
		ui->nlsOpenRadio->setChecked(speech);
		ui->nlsCloseRadio->setChecked(!speech);
	}
	ui->aeroCheckBox->setChecked(store.Bool("Video", "DisableAero"));
}

void OtherSettingsPage::LoadStartupChoices()
{
	QComboBox *backEnd = ui->hardwareAccelerateComboBox;
	// The first addItem moves the index from -1 to 0 and so emits currentIndexChanged; the slot's
	// visibility test keeps that from overwriting the stored value before it is read below.
	for (const auto &item : backEnds)
		backEnd->addItem(QTStr(item.key), QString::fromLatin1(item.value));
	QString value = QString::fromStdString(SettingsStore::Initial("HARDWARE_ACCELERATE"));
	if (value.isEmpty())
		value = softwareBackEnd;
	// An unknown stored value gives -1 and leaves the combo without a choice, while the check box
	// still shows acceleration on, as the value is not the software one.
	backEnd->setCurrentIndex(backEnd->findData(value, Qt::UserRole, Qt::MatchExactly));
	ui->hardwareAccelerateCheckBox->setChecked(value != softwareBackEnd);

	QComboBox *scale = ui->scaleFactorComboBox;
	for (const auto &item : scaleFactors)
		scale->addItem(item.text, QString::fromLatin1(item.value));
	const QString factor = QString::fromStdString(SettingsStore::Initial("SCALE_FACTOR"));
	// With nothing stored the combo keeps its first entry, 100%.
	if (!factor.isEmpty())
		scale->setCurrentIndex(scale->findData(factor, Qt::UserRole, Qt::MatchExactly));
}

void OtherSettingsPage::on_singleMixBtn_clicked()
{
	SetMixLayout(int(MixStreamChoice::Single));
}

void OtherSettingsPage::on_multiMixBtn_clicked()
{
	SetMixLayout(int(MixStreamChoice::Multiple));
}

void OtherSettingsPage::on_masterMixBtn_clicked()
{
	SetMixLayout(int(MixStreamChoice::Master));
}

// Stored and passed to the engine in one step, so the choice needs no restart, unlike the channel
// setup.
void OtherSettingsPage::SetMixLayout(int mode)
{
	store.SetInt("Output", "MixLayout", mode);
	store.Save();
	LiveCoreEngine::GetEngine()->SetMixLayoutMode(mode);
}

void OtherSettingsPage::on_monoRadio_clicked()
{
	SetChannels("Mono");
}

void OtherSettingsPage::on_stereoRadio_clicked()
{
	SetChannels("Stereo");
}

void OtherSettingsPage::SetChannels(const char *setup)
{
	// Read when the engine starts; the row says so.
	store.SetString("Audio", "ChannelSetup", setup);
	store.Save();
}

void OtherSettingsPage::on_deskRecOpen_clicked()
{
	const int answer = BasicMsgBox::ShowMsgBox(
	    this, QTStr("Basic.MsgBox.DeskRecWarning"), QTStr("Basic.MsgBox.ConfirmTurningOn"),
	    QTStr("Basic.MsgBox.Cancel"), QString(), MsgBoxCancelFirstBlue);
	// The click has already checked the "open" radio when the question appears. Any answer but 1
	// moves the mark back, and since setChecked emits no clicked signal, the engine is not called.
	if (answer == 1)
		LiveCoreEngine::GetEngine()->EnableDesktopRecord(true);
	else
		ui->deskRecClose->setChecked(true);
}

void OtherSettingsPage::on_deskRecClose_clicked()
{
	LiveCoreEngine::GetEngine()->EnableDesktopRecord(false);
}

void OtherSettingsPage::on_nlsOpenRadio_clicked()
{
	SetSpeechFilter(true);
}

void OtherSettingsPage::on_nlsCloseRadio_clicked()
{
	SetSpeechFilter(false);
}

void OtherSettingsPage::SetSpeechFilter(bool active)
{
	LiveCoreEngine::GetEngine()->ActiveNlsSpeechFilter(active);
	store.SetBool("General", "NlSSpeech", active);
	store.Save();
}

void OtherSettingsPage::on_cnRadio_clicked()
{
	SetLanguage("zh-CN");
}

void OtherSettingsPage::on_enRadio_clicked()
{
	SetLanguage("en-US");
}

void OtherSettingsPage::SetLanguage(const char *locale)
{
	// A language whose texts are not installed would start the next run in English
	// while global.ini names another: refused here instead.
	std::string file;
	if (!GetDataFilePath((std::string("locale/") + locale + ".ini").c_str(), file)) {
		ShowProblem(QTStr("LanguageFileMissing")
				.arg(QString::fromLatin1(locale), QString::fromStdString(file)));
		// The click has already moved the mark, so it returns to the last accepted language.
		ui->cnRadio->setChecked(shownLocale == "zh-CN");
		ui->enRadio->setChecked(shownLocale != "zh-CN");
		return;
	}
	ShowProblem(QString());
	// Updated only after acceptance, so a later refusal falls back to this choice and not to the
	// language the page opened with.
	shownLocale = locale;
	store.SetGlobalString("General", "Language", locale);
	store.Save();
}

void OtherSettingsPage::on_aeroCheckBox_clicked(bool checked)
{
	// The stored flag is the reverse of the engine-side switch: a checked box stores true and
	// calls SetAeroEnabled(false).
	store.SetBool("Video", "DisableAero", checked);
	SetAeroEnabled(!checked);
	store.Save();
}

void OtherSettingsPage::on_hardwareAccelerateCheckBox_clicked(bool checked)
{
	if (!window()->isVisible())
		return;
	QComboBox *backEnd = ui->hardwareAccelerateComboBox;
	// Moving the index is what saves: the combo's own slot then writes the value. Checked selects
	// "Default", unchecked the software entry.
	backEnd->setCurrentIndex(backEnd->findData(checked ? "Default" : softwareBackEnd));
}

void OtherSettingsPage::on_hardwareAccelerateComboBox_currentIndexChanged(int index)
{
	if (!window()->isVisible() || index < 0)
		return;
	const QString value = ui->hardwareAccelerateComboBox->itemData(index).toString();
	SetInitialValue("HARDWARE_ACCELERATE", value);
	// Does not loop back, since setChecked does not emit the clicked signal that the check box
	// slot listens to.
	ui->hardwareAccelerateCheckBox->setChecked(value != softwareBackEnd);
}

void OtherSettingsPage::on_scaleFactorComboBox_currentIndexChanged(int index)
{
	if (!window()->isVisible() || index < 0)
		return;
	SetInitialValue("SCALE_FACTOR", ui->scaleFactorComboBox->itemData(index).toString());
}

// Takes effect on disk without store.Save(). Success also clears a message left by an earlier
// failure, as the page has a single problem line.
void OtherSettingsPage::SetInitialValue(const char *key, const QString &value)
{
	if (!SettingsStore::SetInitial(key, value.toStdString()))
		ShowProblem(QTStr("InitialConfigNotSaved"));
	else
		ShowProblem(QString());
}

void OtherSettingsPage::ShowProblem(const QString &text)
{
	ui->settingProblem->setText(text);
	ui->settingProblem->setVisible(!text.isEmpty());
}
