#include "PlayListFixture.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "MediaManagerDialog.h"
#include "MediaTestFiles.h"
#include "OBSApp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <enginekit/LiveCoreEngine.h>

namespace
{

// The variable exists for its initialiser, which registers the environment before main runs the
// tests. gtest owns and deletes the object.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

} // namespace

QTemporaryDir *PlayListFixture::clips = nullptr;

void PlayListFixture::SetUpTestSuite()
{
	clips = new QTemporaryDir();
}

void PlayListFixture::TearDownTestSuite()
{
	// Deleting the QTemporaryDir also removes the folder and the clips in it.
	delete clips;
	clips = nullptr;
}

void PlayListFixture::SetUp()
{
	roots = std::make_unique<ScopedXdgRoots>();
	engine = LiveCoreEngine::GetEngine();
	ASSERT_TRUE(engine->InitEngine(EngineEventObserve::Instance(),
				       TestStartParams("RudorEruza.ini", "rudoreruza-playlist")));
	WatchBoxes();
	OpenWindow();
}

void PlayListFixture::TearDown()
{
	CloseWindow();
	// With the timer gone the count below can no longer change.
	boxWatch.reset();
	EXPECT_EQ(unexpectedBoxes, 0) << "a message box asked when none should";
	engine->CloseEngine();
	Drain();
	roots.reset();
}

void PlayListFixture::OpenWindow(const std::string &account)
{
	window = std::make_unique<MediaWindowStandIn>(account);
	window->resize(640, 360);
	App()->SetMainWindow(window.get());
	Drain();
}

void PlayListFixture::CloseWindow()
{
	// The application lets go of the window first, so nothing that runs during its destruction
	// finds it as the main window.
	App()->SetMainWindow(nullptr);
	window.reset();
	Drain();
}

void PlayListFixture::Drain()
{
	for (int pass = 0; pass < 5; ++pass) {
		QCoreApplication::processEvents();
		// Objects given to deleteLater can outlast a plain processEvents call, so their deletion
		// is forced here. Handling one event may post another, hence several passes; the fixed
		// number ends the loop even if events keep coming.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
}

QString PlayListFixture::Clip(const QString &name, double seconds)
{
	const QString path = clips->filePath(name);
	// The name alone decides reuse: after Clip("a.mp4", 12.0), Clip("a.mp4") returns the same
	// 12-second file, not a 1-second one.
	if (QFileInfo::exists(path))
		return path;
	const std::string duration = std::to_string(seconds);
	std::string error;
	const bool made =
	    MakeClip(path.toStdString(), "testsrc=size=320x180:rate=25:duration=" + duration,
		     "sine=f=440:duration=" + duration,
		     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
		      "aac", "-shortest"},
		     error);
	EXPECT_TRUE(made) << error;
	return path;
}

QString PlayListFixture::Missing(const QString &name)
{
	return clips->filePath("gone/" + name);
}

OBSSceneItem PlayListFixture::AddMedia(const QString &file, bool play)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "local_file", file.toUtf8().constData());
	obs_data_set_bool(settings, "isPlay", play);
	OBSSourceAutoRelease media =
	    engine->AddSource(obs_scene_from_source(window->GetCurrentSceneSource()),
			      "ffmpeg_source", "Media", settings, true);
	Drain();
	return window->MediaItem();
}

QString PlayListFixture::PlayingFile() const
{
	OBSSceneItem item = window->MediaItem();
	if (!item)
		return QString();
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	return QString::fromUtf8(obs_data_get_string(settings, "local_file"));
}

QStringList PlayListFixture::Rows(MediaManagerDialog *dialog)
{
	QStringList rows;
	QTableView *table = dialog->Table();
	for (int row = 0; row < table->model()->rowCount(); ++row)
		rows << table->model()->index(row, 0).data(Qt::UserRole).toString();
	return rows;
}

void PlayListFixture::DropFiles(MediaManagerDialog *dialog, const QStringList &paths)
{
	QMimeData data;
	QList<QUrl> urls;
	for (const QString &path : paths)
		urls << QUrl::fromLocalFile(path);
	data.setUrls(urls);
	const QPoint at(dialog->width() / 2, 60);
	QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	// The events go straight to the dialog and are handled before sendEvent returns, so the local
	// mime data lives long enough.
	QApplication::sendEvent(dialog, &enter);
	EXPECT_TRUE(enter.isAccepted());
	QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(dialog, &drop);
}

void PlayListFixture::AnswerNextBox(bool ok)
{
	// Arms one answer: 1 is OK, 0 is Cancel, -1 is none. Call it before the action that opens the
	// box, as the box holds up the caller; a second call before then replaces the first.
	answer = ok ? 1 : 0;
}

void PlayListFixture::WatchBoxes()
{
	// A box runs its own event loop; the timer runs in it. A box nobody expected is
	// cancelled (and counted), so a test never hangs on it.
	boxWatch = std::make_unique<QTimer>();
	QObject::connect(boxWatch.get(), &QTimer::timeout, [this]() {
		QWidget *box = QApplication::activeModalWidget();
		if (!box || !box->inherits("BasicMsgBox") || !box->isVisible())
			return;
		auto *buttons = box->findChild<QDialogButtonBox *>();
		if (!buttons)
			return;
		const bool ok = answer == 1;
		if (answer < 0)
			++unexpectedBoxes;
		else
			++asked;
		// Spent before the click, because the click may lead to another box, which must count as
		// unexpected unless it was armed anew.
		answer = -1;
		buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
	});
	boxWatch->start(20);
}
