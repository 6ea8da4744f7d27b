/*
 * Drives the program from outside over a separate X connection and reads back what it shows.
 * ScreenUser sends fake pointer and key events, grabs pixels of the root window and arranges
 * windows; ShownWidgets parses the program's geometry report, and the rectangles found there give
 * the points to click. Without a display, Click, Drag, Key and Grab do nothing or return an empty
 * result, so IsOpen tells whether input can work. Input calls block for short pauses, and the
 * WaitFor methods read the report file afresh on each round.
 */
#include "ScreenUser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{

void Pause(int ms)
{
	QThread::msleep(ms);
}

} // namespace

ScreenUser::ScreenUser() : display(XOpenDisplay(nullptr))
{
	// Other programs' windows come and go while their tree is read: a window gone in the
	// meantime is no reason to end the test.
	XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
}

ScreenUser::~ScreenUser()
{
	// The picture's window and pixmap are released through the connection, so this has to come
	// before it is closed.
	HidePicture();
	if (display)
		XCloseDisplay(display);
}

void ScreenUser::Click(QPoint at, int button)
{
	if (!display)
		return;
	// Screen -1 means the one the pointer is on. Xlib buffers requests, so each XSync pushes the
	// event to the server before the pause starts; otherwise the press and release could arrive
	// together, with no time between them.
	XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
	XSync(display, False);
	Pause(60);
	XTestFakeButtonEvent(display, button, True, 0);
	XSync(display, False);
	Pause(40);
	XTestFakeButtonEvent(display, button, False, 0);
	XSync(display, False);
	Pause(60);
}

void ScreenUser::MoveTo(QPoint at)
{
	if (!display)
		return;
	XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
	XSync(display, False);
	Pause(60);
}

void ScreenUser::Drag(QPoint from, QPoint to, int steps, int stepMs)
{
	if (!display)
		return;
	XTestFakeMotionEvent(display, -1, from.x(), from.y(), 0);
	XSync(display, False);
	Pause(60);
	XTestFakeButtonEvent(display, 1, True, 0);
	XSync(display, False);
	// Each point is worked out from the start, so rounding doesn't add up and the last one is
	// exactly to: from (0,0) to (100,40) in 4 steps gives (25,10), (50,20), (75,30), (100,40). A
	// step count of zero or less counts as one.
	for (int step = 1; step <= std::max(steps, 1); ++step) {
		Pause(stepMs);
		const QPoint at = from + (to - from) * step / std::max(steps, 1);
		XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
		XSync(display, False);
	}
	Pause(stepMs);
	XTestFakeButtonEvent(display, 1, False, 0);
	XSync(display, False);
	Pause(60);
}

void ScreenUser::Key(const char *name, bool control, bool shift)
{
	if (!display)
		return;
	const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
	const KeyCode controlCode = XKeysymToKeycode(display, XK_Control_L);
	const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
	// The modifiers go down before the key and come up after it, in reverse order, so the program
	// sees them held for the whole stroke and none stays pressed for the next one.
	if (control)
		XTestFakeKeyEvent(display, controlCode, True, 0);
	if (shift)
		XTestFakeKeyEvent(display, shiftCode, True, 0);
	XTestFakeKeyEvent(display, code, True, 0);
	XTestFakeKeyEvent(display, code, False, 0);
	if (shift)
		XTestFakeKeyEvent(display, shiftCode, False, 0);
	if (control)
		XTestFakeKeyEvent(display, controlCode, False, 0);
	XSync(display, False);
	Pause(15);
}

void ScreenUser::Type(const QString &text)
{
	for (QChar c : text) {
		const char ascii = c.toLatin1();
		char name[2] = {ascii, 0};
		const KeySym sym = XStringToKeysym(name);
		const char *keyName = name;
		QByteArray symbolName;
		// A letter or digit is its own keysym name, but "/" is not. Latin-1 keysyms have the
		// character's code as their value, so 0x2f yields "slash". The QByteArray is declared
		// outside this block because keyName points into it until the key is sent.
		if (sym == NoSymbol) {
			// Punctuation goes by its keysym's name ("slash", "period"...).
			symbolName = XKeysymToString(KeySym(ascii));
			keyName = symbolName.constData();
		}
		const KeySym keysym = XStringToKeysym(keyName);
		// On a usual layout "A" and "a" share one keycode whose unshifted symbol is "a", so "A" is
		// typed with Shift and "a" without.
		const KeyCode code = XKeysymToKeycode(display, keysym);
		// A symbol on the key's shifted level needs Shift.
		const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
		Key(keyName, false, shifted);
	}
}

QImage ScreenUser::Grab(const QRect &rect) const
{
	if (!display)
		return QImage();
	// A rectangle reaching outside the root window makes the request fail; the error handler
	// installed by the constructor ignores the error, and the null result becomes an empty QImage.
	XImage *image = XGetImage(display, DefaultRootWindow(display), rect.x(), rect.y(),
				  unsigned(rect.width()), unsigned(rect.height()), AllPlanes,
				  ZPixmap);
	if (!image)
		return QImage();
	QImage grabbed(rect.size(), QImage::Format_RGB32);
	// The pixel's low 24 bits are taken as red, green and blue; the top byte is set to 0xff, so
	// that equal colours compare equal whatever the server left there.
	for (int y = 0; y < rect.height(); y++)
		for (int x = 0; x < rect.width(); x++)
			grabbed.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
	XDestroyImage(image);
	return grabbed;
}

void ScreenUser::BringToFront(qint64 pid)
{
	if (!display || pid <= 0)
		return;
	// True asks for an existing atom without creating it: if nobody has made it yet, no window can
	// carry a process id.
	const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
	if (pidAtom == None)
		return;
	Window root = 0, parent = 0;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
		return;
	// The tree lists the root's children from the bottom up.
	std::vector<Window> own;
	Window keyboard = None; // the topmost that is not a popup
	for (unsigned int i = 0; i < count; ++i) {
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(display, children[i], &attributes) ||
		    attributes.map_state != IsViewable)
			continue;
		Atom type = None;
		int format = 0;
		unsigned long items = 0, after = 0;
		unsigned char *data = nullptr;
		// Xlib hands out 32-bit properties as an array of long, even where long has 64 bits, hence
		// the unsigned long pointer. The data is freed below even when the id belongs to another
		// process.
		if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
				       &format, &items, &after, &data) == Success &&
		    data && format == 32 && items == 1 &&
		    qint64(*reinterpret_cast<unsigned long *>(data)) == pid) {
			own.push_back(children[i]);
			if (!attributes.override_redirect)
				keyboard = children[i];
		}
		if (data)
			XFree(data);
	}
	if (children)
		XFree(children);
	// Raising from the bottom up leaves the last window raised on top, which keeps the order they
	// had among themselves.
	for (Window window : own)
		XRaiseWindow(display, window);
	// The server refuses focus for a window that isn't viewable; the loop above has already passed
	// over those.
	if (keyboard != None)
		XSetInputFocus(display, keyboard, RevertToPointerRoot, CurrentTime);
	XSync(display, False);
}

QSize ScreenUser::ScreenSize() const
{
	if (!display)
		return QSize();
	const int screen = DefaultScreen(display);
	return QSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
}

void ScreenUser::ShowPicture(const QImage &picture)
{
	if (!display)
		return;
	// An earlier picture is released first, since the two ids below can hold just one window and
	// pixmap.
	HidePicture();
	const QSize size = ScreenSize();
	const int screen = DefaultScreen(display);
	const QImage scaled = picture.scaled(size).convertToFormat(QImage::Format_RGB32);
	const Window root = DefaultRootWindow(display);
	picturePixmap = XCreatePixmap(display, root, unsigned(size.width()),
				      unsigned(size.height()), unsigned(DefaultDepth(display, screen)));
	// Format_RGB32 is the X server's 24-bit TrueColor pixel, one 32-bit word each.
	XImage *image = XCreateImage(display, DefaultVisual(display, screen),
				     unsigned(DefaultDepth(display, screen)), ZPixmap, 0,
				     reinterpret_cast<char *>(const_cast<uchar *>(scaled.constBits())),
				     unsigned(size.width()), unsigned(size.height()), 32,
				     int(scaled.bytesPerLine()));
	GC gc = XCreateGC(display, picturePixmap, 0, nullptr);
	XPutImage(display, picturePixmap, gc, image, 0, 0, 0, 0, unsigned(size.width()),
		  unsigned(size.height()));
	XFreeGC(display, gc);
	// XDestroyImage would free the pixel buffer too, but it belongs to scaled, which frees it
	// itself.
	image->data = nullptr; // the QImage's
	XDestroyImage(image);
	XSetWindowAttributes attributes = {};
	// Override-redirect keeps a window manager from framing or moving the window. As its
	// background, the pixmap is repainted by the server whenever a part is uncovered, so no expose
	// events need handling.
	attributes.override_redirect = True;
	attributes.background_pixmap = picturePixmap;
	pictureWindow = XCreateWindow(display, root, 0, 0, unsigned(size.width()),
				      unsigned(size.height()), 0, CopyFromParent, InputOutput,
				      CopyFromParent, CWOverrideRedirect | CWBackPixmap,
				      &attributes);
	XMapRaised(display, pictureWindow);
	XSync(display, False);
}

void ScreenUser::HidePicture()
{
	if (!display)
		return;
	// An id of 0 means nothing to release, so hiding twice, or before any picture was shown, is
	// harmless.
	if (pictureWindow)
		XDestroyWindow(display, pictureWindow);
	if (picturePixmap)
		XFreePixmap(display, picturePixmap);
	pictureWindow = 0;
	picturePixmap = 0;
	XSync(display, False);
}

QList<ShownWidget> ShownWidgets::Read() const
{
	QList<ShownWidget> widgets;
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		return widgets;
	for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
		// Six single-space separated fields come before the text: "Main ok QPushButton 10 20 80 24
		// Go live" gives an 80 by 24 rectangle at (10,20) and the text "Go live", its spaces
		// joined again. Shorter lines, such as the empty piece after the last newline, are
		// skipped.
		const QStringList fields = line.split(' ');
		if (fields.size() < 7)
			continue;
		ShownWidget widget;
		widget.window = fields[0];
		widget.name = fields[1];
		widget.className = fields[2];
		widget.rect = QRect(fields[3].toInt(), fields[4].toInt(), fields[5].toInt(),
				    fields[6].toInt());
		widget.text = fields.mid(7).join(' ');
		widgets << widget;
	}
	return widgets;
}

bool ShownWidgets::WaitFor(const std::function<bool(const ShownWidget &)> &test,
			   ShownWidget *found, int timeoutMs) const
{
	QElapsedTimer clock;
	clock.start();
	// The report is read at least once, even with a timeout of 0.
	do {
		for (const ShownWidget &widget : Read())
			if (test(widget)) {
				if (found)
					*found = widget;
				return true;
			}
		Pause(50);
	} while (clock.elapsed() < timeoutMs);
	return false;
}

bool ShownWidgets::WaitFor(const QString &window, const QString &name, ShownWidget *found,
			   const QString &text, int timeoutMs) const
{
	return WaitFor(
	    [&](const ShownWidget &widget) {
		    // An empty window or text matches anything, but the name must be equal. A widget
		    // without area is passed over, as it has no point to click.
		    return (window.isEmpty() || widget.window == window) && widget.name == name &&
			   (text.isEmpty() || widget.text == text) && !widget.rect.isEmpty();
	    },
	    found, timeoutMs);
}

bool ShownWidgets::WaitForNone(const std::function<bool(const ShownWidget &)> &test,
			       int timeoutMs) const
{
	QElapsedTimer clock;
	clock.start();
	do {
		const QList<ShownWidget> widgets = Read();
		// An empty list doesn't count as success: Read also returns one when the report can't be
		// opened, which says nothing about the widget being gone.
		if (!widgets.isEmpty() && std::none_of(widgets.begin(), widgets.end(), test))
			return true;
		Pause(50);
	} while (clock.elapsed() < timeoutMs);
	return false;
}
