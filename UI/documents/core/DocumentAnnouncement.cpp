/*
 * Builds the announcement texts. Both start from PositionObject and are dumped in insertion order,
 * so the order of the set calls is the order of the members in the text.
 */
#include "DocumentAnnouncement.h"

#include "DocumentJson.h"
#include "JsonRef.h"

namespace
{

JsonRef PositionObject(const DocumentPosition &position)
{
	JsonRef object(json_object());
	// The _new calls take over the value's reference, so nothing is released here.
	json_object_set_new(object.get(), "autoId", json_integer(position.autoId));
	json_object_set_new(object.get(), "pageId", json_integer(position.pageId));
	json_object_set_new(object.get(), "stepId", json_integer(position.stepId));
	json_object_set_new(object.get(), "master", json_boolean(position.master));
	return object;
}

} // namespace

std::string MakeWhiteboardAnnouncement(int pageId, int stepId)
{
	// Page 2, step 1 gives autoId 0, pageId 2, stepId 1 and master false.
	JsonRef object = PositionObject({0, pageId, stepId, false});
	return DumpInOrder(object.get());
}

std::string MakeDocumentAnnouncement(const DocumentPosition &position, const std::string &fileId,
				     const std::string &fileName, int totalPages)
{
	JsonRef object = PositionObject(position);
	json_object_set_new(object.get(), "fileId", JsonTextValue(fileId));
	json_object_set_new(object.get(), "fileName", JsonTextValue(fileName));
	json_object_set_new(object.get(), "totalPages", json_integer(totalPages));
	return DumpInOrder(object.get());
}
