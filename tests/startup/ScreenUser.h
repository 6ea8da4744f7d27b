#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>

typedef struct _XDisplay Display;

// A user at the X display, from outside the program: the XTEST extension clicks and types
// on its own X connection, and the root window's pixels are what the user sees.
class ScreenUser
{
public:
	ScreenUser();
	~ScreenUser();
	ScreenUser(const ScreenUser &) = delete;
	ScreenUser &operator=(const ScreenUser &) = delete;

	bool IsOpen() const { return display != nullptr; }
	void Click(QPoint at, int button = 1);
	// The pointer to the point, as a hand moves it there, without a click.
	void MoveTo(QPoint at);
	// The left button pressed at from, the pointer taken to to in steps equal moves
	// stepMs apart, and let go there: a slow stroke in many steps, a quick one in one.
	void Drag(QPoint from, QPoint to, int steps, int stepMs);
	// A key by its X name ("Return", "Escape", "a"), with Control or Shift held.
	void Key(const char *name, bool control = false, bool shift = false);
	// Printable ASCII text, key by key.
	void Type(const QString &text);
	QImage Grab(const QRect &rect) const;
	// Raises the top-level windows of the process over every other, keeping their own
	// order, and gives the keyboard to the topmost of them: a window another program maps
	// on the shared display can cover them and take the keyboard.
	void BringToFront(qint64 pid);
	// A window of the user's own over the whole screen, showing the picture (scaled to the
	// screen): what a shared screen shows under the program's windows once BringToFront
	// raises them. Raised again by a second call; gone with HidePicture or the user.
	void ShowPicture(const QImage &picture);
	void HidePicture();
	QSize ScreenSize() const;

private:
	Display *display = nullptr;
	unsigned long pictureWindow = 0;
	unsigned long picturePixmap = 0;
};

// One shown widget of the program, as its widget geometry report lists it.
struct ShownWidget {
	QString window;
	QString name;
	QString className;
	QRect rect;
	QString text;

	QPoint Centre() const { return rect.center(); }
};

// The program's widget geometry report (KORVO_WIDGET_GEOMETRY), read as it changes.
class ShownWidgets
{
public:
	explicit ShownWidgets(const QString &path) : path(path) {}

	QList<ShownWidget> Read() const;
	// The first shown widget that passes the test; waits for one up to timeoutMs.
	bool WaitFor(const std::function<bool(const ShownWidget &)> &test, ShownWidget *found,
		     int timeoutMs = 15000) const;
	// A widget of the window class with the object name (and the text, unless empty).
	bool WaitFor(const QString &window, const QString &name, ShownWidget *found,
		     const QString &text = QString(), int timeoutMs = 15000) const;
	// True once no shown widget passes the test (within timeoutMs).
	bool WaitForNone(const std::function<bool(const ShownWidget &)> &test,
			 int timeoutMs = 15000) const;

private:
	QString path;
};
