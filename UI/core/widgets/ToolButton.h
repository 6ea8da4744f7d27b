#pragma once

#include <QIcon>
#include <QToolButton>

// A tool button with an icon per state: normal, normal under the pointer, checked,
// checked under the pointer, and disabled. The owner adds the icon files.
class ToolButton : public QToolButton
{
	Q_OBJECT

public:
	explicit ToolButton(QWidget *parent = nullptr);

	// Replaces the normal icons and shows the normal one at once.
	void SetIcons(const QString &normalFile, const QString &hoverFile);
	// The same with icons made already (several buttons may share one).
	void SetIcons(const QIcon &normal, const QIcon &hover);
	// Replace the checked icons, or the disabled one; a checked (or disabled) button shows
	// its new resting icon at once.
	void SetCheckedIcons(const QString &checkedFile, const QString &checkedHoverFile);
	void SetDisabledIcon(const QString &file);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	const QIcon &RestingIcon() const;

	QIcon normalIcon;
	QIcon normalHoverIcon;
	QIcon checkedIcon;
	QIcon checkedHoverIcon;
	QIcon disabledIcon;
};
