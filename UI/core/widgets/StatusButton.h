#pragma once

#include <QPushButton>
#include <QSize>
#include <QString>

// A push button with a text for each checked state, shown as its tooltip (or, after
// SetStatusText, as its own text) and swapped whenever the checked state changes.
class StatusButton : public QPushButton
{
	Q_OBJECT

public:
	explicit StatusButton(QWidget *parent = nullptr);
	// A checkable button that swaps its tooltip between the two texts.
	StatusButton(QWidget *parent, const QString &objectName, const QString &uncheckedText,
		     const QString &checkedText, const QSize &size);
	// A plain button with one tooltip.
	StatusButton(QWidget *parent, const QString &objectName, const QString &toolTip,
		     const QSize &size);

	// From now on the texts are the button's caption, from the next change on.
	void SetStatusText(const QString &uncheckedText, const QString &checkedText);
	void UpdateStatus();

protected:
	// Every change of the checked state, by a click or by the program, passes here.
	void checkStateSet() override;
	void mouseReleaseEvent(QMouseEvent *event) override;

private:
	bool showAsText = false;
	QString uncheckedText;
	QString checkedText;
};
