#pragma once

#include <QObject>

#include <functional>

// An event filter that hands every event to a stored callback.
class OBSEventFilter : public QObject {
	Q_OBJECT

public:
	using EventFilterFunc = std::function<bool(QObject *, QEvent *)>;

	explicit OBSEventFilter(EventFilterFunc filter) : filter(std::move(filter)) {}

	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	EventFilterFunc filter;
};
