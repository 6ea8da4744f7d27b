#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class ToolButton;

// The body of the interaction modules' grid: the modules four a row, each a button with its
// name painted under it in the theme's font and colour of this widget. A channel's long list
// opens at once: the names are fitted to their width and the rows placed only as far down
// as the list has been seen (the rows below count one line of name each in the grid's size
// until then), and a row's buttons are made when the row first comes into view. GUI thread.
class InteractModuleGrid : public QWidget
{
	Q_OBJECT

public:
	static constexpr int kColumns = 4;
	// The width of a name under its button: nearly its column's at the dialog's least
	// width, so the modules' names show whole.
	static constexpr int kNameWidth = 120;
	static constexpr int kButtonSize = 52;

	// Makes the button (a child of the grid) of the module at this place.
	using ButtonMaker = std::function<ToolButton *(int place)>;

	// Place it in its dialog before adding modules, so the theme's font fits the names.
	InteractModuleGrid(QWidget *parent, ButtonMaker makeButton);

	// The next place's module, by its name. The name wraps between its words; a word wider
	// than the name's width is cut short with an ellipsis, and the whole name becomes the
	// button's tip.
	void AddModule(const QString &name);
	// Fits the names and places the rows from the top down until they reach bottom (this
	// widget's coordinates) or end.
	void PlaceRows(int bottom);
	// Makes the buttons of the rows that reach into [top, bottom) (this widget's
	// coordinates) that are not made yet.
	void MakeRows(int top, int bottom);

	// The buttons made so far.
	std::vector<ToolButton *> Buttons() const;
	// The name as shown under the button; empty for a button that is not a module's.
	QString ShownName(const ToolButton *button) const;
	// Where the name is drawn, in this widget's coordinates; null for an unknown button.
	QRect NameRect(const ToolButton *button) const;

	QSize sizeHint() const override;
	QSize minimumSizeHint() const override;

protected:
	bool event(QEvent *event) override;
	void paintEvent(QPaintEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;
	void moveEvent(QMoveEvent *event) override;
	void showEvent(QShowEvent *event) override;

private:
	struct Module {
		QString name;
		// Empty until the module's row is placed.
		QString shown;
		int nameHeight = 0;
		ToolButton *button = nullptr;
	};

	int Find(const ToolButton *button) const;
	int RowCount() const;
	// The modules of the rows placed: the first ones.
	size_t Placed() const;
	// The height of a row not placed yet: its button and one line of name.
	int UnplacedRowHeight() const;
	QRect ButtonRect(int place) const;
	QRect NameRect(int place) const;
	void PlaceButtons();
	// The rows in the scroll area's view, and a view's height below them.
	void MakeRowsInView();

	ButtonMaker makeButton;
	std::vector<Module> modules;
	// Each placed row's top, and the height of its button and tallest name; the rows are
	// placed in order from the first.
	std::vector<int> rowTops;
	std::vector<int> rowHeights;
	// The height of one line of name.
	int lineHeight = 0;
};
