#pragma once

#include <string>

// The open-document announcement ("OnLoadDocument"): a JSON object with "autoId",
// "pageId", "stepId" and "master", and for a document (not the whiteboard, autoId 0)
// "fileId", "fileName" and "totalPages", in this order.

struct DocumentPosition {
	int autoId = 0;
	int pageId = 0;
	int stepId = 0;
	bool master = true;
};

std::string MakeWhiteboardAnnouncement(int pageId, int stepId);
std::string MakeDocumentAnnouncement(const DocumentPosition &position, const std::string &fileId,
				     const std::string &fileName, int totalPages);
