/*
 * Turns the text of a document-list reply into DocumentListing records and a set of their ids.
 * ReadDocumentListReply checks the JSON and its status first; only then does ParseDocumentList
 * walk the data array, with AppendStrings copying the two image lists. No state is kept between
 * calls.
 */
#include "DocumentListing.h"

#include "JsonAccessors.h"
#include "JsonRef.h"

#include <safefile/DocumentFolder.h>

#include <algorithm>
#include <cstdint>

void AppendStrings(json_t *object, const char *key, std::vector<std::string> &out)
{
	json_t *array = json_object_get(object, key);
	if (!json_is_array(array))
		return;
	size_t index;
	json_t *element;
	json_array_foreach(array, index, element)
	{
		// Other kinds are dropped without a gap, so later strings move up: ["a", 5, "b"] gives a,
		// b.
		if (json_is_string(element))
			out.emplace_back(json_string_value(element));
	}
}

std::vector<DocumentListing> ParseDocumentList(json_t *reply)
{
	std::vector<DocumentListing> listed;
	json_t *data = json_object_get(reply, "data");
	if (!json_is_array(data))
		return listed;
	size_t index;
	json_t *element;
	json_array_foreach(data, index, element)
	{
		if (json_is_null(element))
			continue;
		DocumentListing document;
		document.autoId = int(JsonGetInt(element, "autoId"));
		document.fileId = JsonGetString(element, "id");
		document.fileName = JsonGetString(element, "name");
		document.docType = JsonGetString(element, "type");
		// Clamped while still 64 bits wide: a negative count becomes 0 and a huge one
		// maxDocumentPages, where narrowing first could wrap.
		document.totalPages =
		    int(std::clamp<int64_t>(JsonGetInt(element, "totalPage"), 0, maxDocumentPages));
		document.waitConvert = std::string(JsonGetString(element, "status")) == "waitConvert";
		AppendStrings(element, "images", document.images);
		AppendStrings(element, "smallImages", document.smallImages);
		listed.push_back(std::move(document));
	}
	return listed;
}

DocumentListReply ReadDocumentListReply(const std::string &text)
{
	DocumentListReply reply;
	JsonRef root = JsonRef::Load(text);
	if (!root) {
		reply.problem = "the reply is not JSON";
		return reply;
	}
	const std::string status = JsonGetString(root.get(), "status");
	if (status != "success") {
		reply.problem = status;
		return reply;
	}
	reply.documents = ParseDocumentList(root.get());
	reply.ids.reserve(reply.documents.size());
	// Repeated ids collapse here; DocumentStore::NewListings takes fewer ids than documents as the
	// sign of duplicates.
	for (const DocumentListing &document : reply.documents)
		reply.ids.insert(document.fileId);
	reply.usable = true;
	return reply;
}
