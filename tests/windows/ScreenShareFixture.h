#pragma once

// The main window of live scene 0 with the engine on libobs under the X server, and the
// share dialog it opens: signing in to the local RTC room, opening and closing the share,
// the room's view of the host and its guests, and a user's mouse on the region frame.

#include "MainWindowFixture.h"
#include "EventLoopWait.h"
#include "MonitorLiveDialog.h"
#include "OutputControlWidget.h"
#include "RoomManager.h"
#include "RtcShareEncoder.h"
#include "ToolBarSlide.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include <enginekit/LiveCoreEngine.h>

#include <UCloudRtcProbe.h>

#include <util/config-file.h>

// Channel 100003 in RTC mode, through the local RTC room, as its teacher.
inline void SignInToTheRtcRoom()
{
	UCloudRtcProbe::UseDefaultRoomAddress();
	UCloudRtcProbe::SetAuto(true);
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin("100003", "ppt-t", "", message), 0)
	    << message;
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
}

class ScreenShareTest : public MainWindowFixture
{
protected:
	void TearDown() override
	{
		if (window && !Events("OnRoomStart").isEmpty() && Events("OnRoomStop").isEmpty()) {
			if (window->ShareDialog())
				window->ShareDialog()->close();
			window->OutputControl()->StreamButton()->click();
			WaitForEvent("OnRoomStop");
		}
		MainWindowFixture::TearDown();
		UCloudRtcProbe::SetAuto(false);
	}

	void SignInToTheRtcChannel() { ASSERT_NO_FATAL_FAILURE(SignInToTheRtcRoom()); }
	bool WaitForEvent(const char *event, int timeoutMs = 20000) const
	{
		return ProcessEventsUntil([&] { return !Events(event).isEmpty(); }, timeoutMs);
	}
	static QFrame *Frame(MonitorLiveDialog *dialog)
	{
		return dialog->ToolBarWindow()->findChild<QFrame *>("toolBarFrame");
	}
	// The toolbar down in full, or up to its sliver, and at rest.
	static bool Down(MonitorLiveDialog *dialog)
	{
		return dialog->ToolBarWindow()->height() == Frame(dialog)->height() &&
		       Frame(dialog)->y() == 0 &&
		       ToolBarSlide::CurrentState() == ToolBarSlide::State::Showed;
	}
	static bool Up(MonitorLiveDialog *dialog)
	{
		return dialog->ToolBarWindow()->height() == ToolBarSlide::sliverHeight &&
		       Frame(dialog)->y() == ToolBarSlide::sliverHeight - Frame(dialog)->height() &&
		       ToolBarSlide::CurrentState() == ToolBarSlide::State::Hided;
	}
	// The pointer onto what shows of the toolbar (its top row), as a hand brings it: onto
	// the row, then on along it. The X server tells of the arrival by one crossing event;
	// once in some 150 runs the program heard nothing of it, though the server had the
	// pointer in the toolbar. A hand's next move along the row tells it again. Returns
	// whether the arrival alone was heard.
	static bool PointerOnToolbar(MonitorLiveDialog *dialog)
	{
		QWidget *toolbar = dialog->ToolBarWindow();
		toolbar->raise();
		const QPoint row = toolbar->mapToGlobal(QPoint(toolbar->width() / 2, 1));
		QCursor::setPos(row);
		if (ProcessEventsUntil([&] { return toolbar->underMouse(); }, 1000))
			return true;
		QCursor::setPos(row + QPoint(1, 0));
		return false;
	}
	static config_t *Profile() { return LiveCoreEngine::GetEngine()->Config(); }
	static void SetRtcEncoder(int width, int height, int fps, int kbps)
	{
		RtcShareEncoder::Write(Profile(), {width, height, fps, kbps});
	}
	static RtcEncoderValues RtcEncoder() { return RtcShareEncoder::Read(Profile()); }
	// Opens the share dialog as the monitor menu does, once its screen item has come.
	MonitorLiveDialog *Share()
	{
		QMetaObject::invokeMethod(window, "OnCreateMonitorLive");
		MonitorLiveDialog *dialog = window->ShareDialog();
		EXPECT_TRUE(dialog);
		if (dialog) {
			EXPECT_TRUE(
			    ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
		}
		return dialog;
	}
	static void CloseShare(QPointer<MonitorLiveDialog> dialog)
	{
		ASSERT_TRUE(dialog);
		dialog->ToolBarWindow()->findChild<QPushButton *>("closeButton")->click();
		EXPECT_TRUE(ProcessEventsUntil([&] {
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			return dialog.isNull();
		}));
	}
	QJsonObject Room() const
	{
		return service.Admin("GET", "/admin/rtc/rooms/c100003").toObject();
	}
	// The host: the one client in the room.
	QJsonObject Host() const
	{
		const QJsonObject members = Room()["members"].toObject();
		return members.isEmpty() ? QJsonObject() : members.begin().value().toObject();
	}
	// What the simulated guest received last of the host's video; empty before anything.
	QJsonObject Received(const QString &guest) const
	{
		const QJsonObject received =
		    Room()["users"].toObject()[guest].toObject()["received"].toObject();
		return received.isEmpty() ? QJsonObject() : received.begin().value().toObject();
	}
	// The median of a brightness grid in hex bytes; -1 for none.
	static int MedianLuma(const QString &hex)
	{
		std::vector<int> values;
		for (int i = 0; i + 1 < hex.size(); i += 2)
			values.push_back(hex.mid(i, 2).toInt(nullptr, 16));
		if (values.empty())
			return -1;
		std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
		return values[values.size() / 2];
	}
	static obs_sceneitem_crop Crop(obs_sceneitem_t *item)
	{
		obs_sceneitem_crop crop = {};
		obs_sceneitem_get_crop(item, &crop);
		return crop;
	}
	// The user's mouse on the frame, at global points.
	static void Mouse(QWidget *target, QEvent::Type type, QPoint global,
			  Qt::MouseButtons buttons)
	{
		const Qt::MouseButton button =
		    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
		const QPoint local = target->mapFromGlobal(global);
		QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
		QApplication::sendEvent(target, &event);
	}
	// Hovers at from, presses, moves to to and lets go; true when the mask was kept all
	// the way.
	static bool Drag(MonitorLiveDialog *frame, QPoint from, QPoint to)
	{
		Mouse(frame, QEvent::MouseMove, from, Qt::NoButton);
		Mouse(frame, QEvent::MouseButtonPress, from, Qt::LeftButton);
		Mouse(frame, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
		QApplication::processEvents();
		bool masked = !frame->mask().isEmpty();
		Mouse(frame, QEvent::MouseMove, to, Qt::LeftButton);
		QApplication::processEvents();
		masked = masked && !frame->mask().isEmpty();
		Mouse(frame, QEvent::MouseButtonRelease, to, Qt::NoButton);
		return masked;
	}
};
