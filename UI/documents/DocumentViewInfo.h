#pragma once

#include <QString>

#include <memory>

// One document open in the document player: the whiteboard (autoId 0, no file id) or a
// converted document of the channel, with the page and animation step it shows.
struct DocumentViewInfo {
	int autoId = 0;
	QString fileId;
	int pageId = 0;
	int stepId = 0;
	int totalPages = 0;
};

using DocumentViewInfoPtr = std::shared_ptr<DocumentViewInfo>;
