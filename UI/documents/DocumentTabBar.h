#pragma once

#include <QTabBar>

// The tab bar of the document player's open documents. In a bar too narrow for every name
// the longest names give way first: each tab keeps the smaller of its whole width and an
// equal share of what the shorter tabs leave, so short names stay whole and long ones show
// their start and "…". Only a bar too narrow for that scrolls. GUI thread.
class DocumentTabBar : public QTabBar
{
	Q_OBJECT

public:
	explicit DocumentTabBar(QWidget *parent);

protected:
	QSize minimumTabSizeHint(int index) const override;

private:
	// The widest a tab may be so that every tab fits the bar; INT_MAX when all fit whole.
	int WidestThatFits() const;
};
