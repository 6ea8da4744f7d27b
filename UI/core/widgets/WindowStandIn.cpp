/*
 * Keeps pairs of weak pointers, at most one pair for a window. Set removes the window's old pair
 * and the dead ones before it adds the new; For and IsStandIn only read, so they test for dead
 * pointers themselves.
 */
#include "WindowStandIn.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

// The windows with a stand-in, and theirs. Either may go at any time.
using StandIn = std::pair<QPointer<QWidget>, QPointer<QWidget>>;
std::vector<StandIn> &StandIns()
{
	static std::vector<StandIn> standIns;
	return standIns;
}

} // namespace

namespace WindowStandIn
{

void Set(QWidget *window, QWidget *standIn)
{
	std::vector<StandIn> &standIns = StandIns();
	standIns.erase(std::remove_if(standIns.begin(), standIns.end(),
				      [window](const StandIn &entry) {
					      return !entry.first || !entry.second ||
						     entry.first == window;
				      }),
		       standIns.end());
	if (window && standIn)
		standIns.emplace_back(window, standIn);
}

QWidget *For(QWidget *widget)
{
	QWidget *window = widget ? widget->window() : nullptr;
	// A visible window needs none, even with a pair set.
	if (!window || window->isVisible())
		return widget;
	for (const StandIn &entry : StandIns())
		if (entry.first == window && entry.second)
			return entry.second;
	return widget;
}

bool IsStandIn(const QWidget *widget)
{
	if (!widget)
		return false;
	const std::vector<StandIn> &standIns = StandIns();
	return std::any_of(standIns.begin(), standIns.end(), [widget](const StandIn &entry) {
		return entry.first && entry.second == widget;
	});
}

} // namespace WindowStandIn
