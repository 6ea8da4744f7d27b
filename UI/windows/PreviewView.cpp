#include "PreviewView.h"

PreviewView::PreviewView(QWidget *parent) : OBSQTDisplay(parent)
{
	setObjectName("preview");
	setMinimumSize(160, 90);
}

void PreviewView::ShowEmptyPlaceholder(const QString &iconFile, const QString &text)
{
	placeholderShown = true;
	setToolTip(text);
}

void PreviewView::HideEmptyPlaceholder()
{
	placeholderShown = false;
	setToolTip(QString());
}
