#pragma once

#include "EngineMetaTypes.h"
#include "MediaManagerHost.h"
#include "SourcePanelHost.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class LocalVideoView;
class MediaManagerDialog;

// A class-mode main window as the play-list and the player bar see it: it owns the
// play-list dialog (made on first opening, with the account) and the local view, shows the
// player bar over the view while the current scene holds a media item (from the engine's
// events, as the class-mode window does), plays the scene's media item for the dialog and
// reports its play state back. A changed file goes into the same item. GUI thread.
class MediaWindowStandIn : public QWidget, public SourcePanelHost, public MediaManagerHost
{
	Q_OBJECT

public:
	explicit MediaWindowStandIn(std::string account);
	~MediaWindowStandIn() override;

	// Makes the dialog once, loads the current scene's list and shows it (not modally, so
	// the test goes on).
	MediaManagerDialog *OpenMediaManager();
	// The current scene's media item; null when it has none.
	OBSSceneItem MediaItem();

	OBSSource GetCurrentSceneSource() override;
	int GetMediaPlayMode() override;
	void SetMediaPlayMode(int mode) override;
	void PlayNextMedia() override;
	bool IsPreviewInteractive() override { return false; }
	void SetPreviewInteractive(bool) override {}

	void GetMediaState(QString &path, bool &isPlay) override;
	void PlayMedia(const QString &path, bool play) override;
	void RemoveMediaItem() override;

	LocalVideoView *view;
	QPointer<MediaManagerDialog> mediaManager;
	std::vector<std::pair<QString, bool>> playCalls;
	std::vector<bool> mediaPlayStatus;
	int nextMediaCalls = 0;

public slots:
	void OnMediaPlayStatus(bool playing) override;
	void OnAddSceneItem(OBSSceneItem item);
	void OnRemoveSceneItem(OBSSceneItem item);
	void OnMediaPlayChanged(bool playing);

private:
	void AddLocalMedia(const QString &path);
	// On the thread that emits the signal.
	static void PlayChanged(void *data, calldata_t *params);

	std::string account;
	OBSSignal playSignal;
};
