#pragma once

class QWidget;

// What the floating web pages ask of the main window: their place over its pages. The
// mode main window implements it; without one a page centres itself on the screen.
// GUI thread.
class FloatingPageHost
{
public:
	// Shows the page and moves it over the window's pages.
	virtual void LayoutWebView(QWidget *view) = 0;

protected:
	~FloatingPageHost() = default;
};
