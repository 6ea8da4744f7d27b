#include "LocalVideoView.h"
#include "TileTestSupport.h"
#include "UserViewWidget.h"
#include "ViewInfoWidget.h"
#include "ViewTestSources.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QX11Info>

#include <obs.hpp>

#include <X11/Xlib.h>

#include <vector>

namespace
{

class TileDisplayTest : public TileFixture
{
};

// The X window's children, bottom to top.
std::vector<Window> ChildWindows(WId parent)
{
	Window root = 0, up = 0;
	Window *children = nullptr;
	unsigned int count = 0;
	std::vector<Window> list;
	if (XQueryTree(QX11Info::display(), Window(parent), &root, &up, &children, &count)) {
		list.assign(children, children + count);
		XFree(children);
	}
	return list;
}

QImage GrabScreen(const QRect &area)
{
	return QGuiApplication::primaryScreen()
	    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
	    .toImage();
}

} // namespace

// The local user's level icon takes a reference of its own to the microphone; the overlay
// keeps none, so the microphone goes once the engine lets it go.
TEST_F(TileDisplayTest, LocalOverlayReleasesTheMicrophone)
{
	ASSERT_TRUE(obs_initialized()) << "needs an X display";
	OBSSourceAutoRelease microphone = CreateQuietTone("Microphone");
	OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(microphone);
	obs_set_output_source(2, microphone);
	microphone = nullptr;
	{
		LocalVideoView own(RoomClient::Instance()->GetLocalUser(), window.get());
		own.CreateFloatWidgets();
		ASSERT_NE(own.GetInfoWidget()->GetVolumeWidget(), nullptr);
		ViewInfoWidget second(true);
	}
	obs_set_output_source(2, nullptr);
	EXPECT_TRUE(obs_weak_source_expired(weak));
}

// The local view: libobs makes a window of its own inside the view's when the display is
// made, and the overlay stack, a native child of the view, goes back above it.
TEST_F(TileDisplayTest, LocalOverlayLiesAboveTheEnginesWindow)
{
	ASSERT_TRUE(obs_initialized()) << "needs an X display";
	auto *own = new LocalVideoView(RoomClient::Instance()->GetLocalUser(), window.get());
	own->CreateFloatWidgets();
	window->videoLayout->insertWidget(0, own);
	own->setFixedSize(480, 270);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	ASSERT_TRUE(QTest::qWaitFor([&] { return own->GetDisplay() != nullptr; }, 10000));
	QStackedWidget *stack = own->GetOverlayStack();
	std::vector<Window> children;
	EXPECT_TRUE(QTest::qWaitFor([&] {
		XSync(QX11Info::display(), False);
		children = ChildWindows(own->winId());
		return children.size() >= 2 && children.back() == Window(stack->winId());
	})) << children.size() << " windows in the view's, the stack's not last";
}

// On the X server, without a compositor: the overlay window lies above the tile and shows
// its labels and buttons; the rest of the tile shows what lies in the tile's own window.
TEST_F(TileDisplayTest, OverlayShowsOnlyItsChildrenOverTheTile)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus Grant");
	auto *tile = new UserViewWidget(user, window.get());
	window->videoLayout->insertWidget(0, tile);
	tile->setFixedSize(480, 270);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	QStackedWidget *stack = tile->GetOverlayStack();
	ASSERT_TRUE(QTest::qWaitFor([&] {
		return stack->isVisible() && !stack->mask().isEmpty() &&
		       stack->mapToGlobal({0, 0}) == tile->mapToGlobal({0, 0}) &&
		       stack->size() == tile->size() &&
		       tile->GetInfoWidget()->size() == tile->size();
	}));
	// The X server may show the windows before they are drawn: take the shot again until
	// it holds, or the deadline passes.
	const QRect area(tile->mapToGlobal(QPoint(0, 0)), tile->size());
	const QColor background(0x10, 0x12, 0x16);
	QRegion mask;
	// The nickname shown (the bottom bar's, as the video is on).
	QLabel *nick = nullptr;
	for (QLabel *label : tile->GetInfoWidget()->findChildren<QLabel *>("nickName"))
		if (label->isVisible())
			nick = label;
	ASSERT_NE(nick, nullptr);
	int outside = 0, matching = 0, light = 0;
	// The checks after the wait say what never showed.
	(void)QTest::qWaitFor(
	    [&] {
		    // The mask follows the overlay's labels as they settle.
		    mask = stack->mask();
		    const QImage shot = GrabScreen(area);
		    outside = matching = light = 0;
		    for (int y = 4; y < area.height(); y += 9) {
			    for (int x = 4; x < area.width(); x += 9) {
				    if (mask.contains(QPoint(x, y)))
					    continue;
				    ++outside;
				    matching += QColor(shot.pixel(x, y)) == background;
			    }
		    }
		    // The nickname is drawn above the tile: light pixels in its box.
		    const QRect box =
			QRect(nick->mapToGlobal(QPoint(0, 0)) - area.topLeft(), nick->size()) &
			shot.rect();
		    for (int y = box.top(); y <= box.bottom(); ++y)
			    for (int x = box.left(); x <= box.right(); ++x)
				    light += QColor(shot.pixel(x, y)).value() > 200;
		    return matching == outside && light > 20;
	    },
	    5000);
	EXPECT_GT(outside, 1000);
	EXPECT_EQ(matching, outside) << "pixels outside the overlay's children not the tile's";
	EXPECT_GT(light, 20);
}
