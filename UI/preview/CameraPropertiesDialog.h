#pragma once

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <obs.hpp>

class ChromakeyProperties;
class QComboBox;

namespace Ui
{
class CameraPropertiesDialog;
}

// Edits one camera source: the device (in the owner's device list, handed in), the
// resolution type, resolution, frame interval and video format, each a list filled from the
// source's own properties in whatever list format the camera module gives it, plus the
// deinterlacing and chroma key switches with the chroma key panel. Every change runs the
// module's property callbacks and refills all five lists, since a device or resolution
// changes what the others offer. Created hidden by a camera bar; closing only hides it.
// GUI thread.
class CameraPropertiesDialog : public QDialog
{
	Q_OBJECT

public:
	CameraPropertiesDialog(QWidget *parent, QComboBox *deviceList, OBSSceneItem item);
	~CameraPropertiesDialog() override;

	ChromakeyProperties *ChromaPanel() const;

public slots:
	void cameraListActivated(int index);
	void on_resTypeList_currentIndexChanged(int index);
	void on_resolutionList_currentIndexChanged(int index);
	void on_fpsList_currentIndexChanged(int index);
	void on_formatList_currentIndexChanged(int index);
	void on_deinterFilter_clicked(bool open);
	void on_chromaKeyFilter_clicked(bool open);

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	void InitProperties();
	// Fills the five lists from the properties and selects what the settings hold. A
	// setting that none of a list's entries holds is replaced by the first entry, at most
	// once per list in one refresh.
	void RefreshLists(obs_data_t *settings);
	// False when the property offers no entry with a name; the list keeps its signals
	// blocked then, so it emits nothing until a later fill finds entries.
	bool FillList(obs_property_t *property, QComboBox *list, obs_data_t *settings);
	// Writes the value (in the property's list format, at full width) to the source, runs
	// the module's property callback and refreshes the lists.
	void SetListValue(obs_property_t *property, QVariant value);
	void WriteListValue(obs_property_t *property, const QVariant &value, obs_data_t *settings);
	void SetCustomListsEnabled(bool custom);
	void AlignChromaLabels();
	void FitWidthToRows();
	void OnChromaFinished();

	OBSSource source;
	OBSSceneItem item;
	obs_properties_t *properties = nullptr;
	obs_property_t *deviceProperty = nullptr;
	obs_property_t *resTypeProperty = nullptr;
	obs_property_t *resolutionProperty = nullptr;
	obs_property_t *fpsProperty = nullptr;
	obs_property_t *formatProperty = nullptr;
	QComboBox *deviceList;
	Ui::CameraPropertiesDialog *ui;
	QPointer<ChromakeyProperties> chromaPanel;
	// The lists that fell back to their first entry during the refresh under way.
	QSet<QComboBox *> fellBack;
	bool replacedInPass = false;
};
