#pragma once

#include <string>
#include <unordered_set>
#include <vector>

struct json_t;

// One document as the channel's document list describes it.
struct DocumentListing {
	int autoId = 0;
	std::string fileId;
	std::string fileName;
	std::string docType;
	int totalPages = 0;
	bool waitConvert = false;
	std::vector<std::string> images;
	std::vector<std::string> smallImages;
};

// The elements of the reply's "data" array that are not null, in order: "autoId", "id",
// "name", "type", "totalPage", "status" ("waitConvert" or done), "images" and
// "smallImages" (their strings). A missing or non-array "data" gives none.
std::vector<DocumentListing> ParseDocumentList(json_t *reply);

// The strings of an array member, in order; nothing for a missing member or another kind.
void AppendStrings(json_t *object, const char *key, std::vector<std::string> &out);

// A document-list reply as read: the documents of a successful list, or why there are none.
struct DocumentListReply {
	bool usable = false;
	std::string problem;
	std::vector<DocumentListing> documents;
	// Their ids, for a look-up without walking them.
	std::unordered_set<std::string> ids;
};

// Reads the reply's text (any thread: a long list is read off the window's thread).
DocumentListReply ReadDocumentListReply(const std::string &text);
