#include "DocumentAnnouncement.h"

#include "JsonRef.h"

#include <cstdlib>

namespace
{

JsonRef PositionObject(const DocumentPosition &position)
{
	JsonRef object(json_object());
	json_object_set_new(object.get(), "autoId", json_integer(position.autoId));
	json_object_set_new(object.get(), "pageId", json_integer(position.pageId));
	json_object_set_new(object.get(), "stepId", json_integer(position.stepId));
	json_object_set_new(object.get(), "master", json_boolean(position.master));
	return object;
}

// Text that is not UTF-8 would make no JSON string: it is announced empty instead.
json_t *StringValue(const std::string &text)
{
	json_t *value = json_string(text.c_str());
	return value ? value : json_string("");
}

std::string Text(const JsonRef &object)
{
	char *text = json_dumps(object.get(), JSON_PRESERVE_ORDER);
	std::string out = text ? text : "";
	free(text);
	return out;
}

} // namespace

std::string MakeWhiteboardAnnouncement(int pageId, int stepId)
{
	return Text(PositionObject({0, pageId, stepId, false}));
}

std::string MakeDocumentAnnouncement(const DocumentPosition &position, const std::string &fileId,
				     const std::string &fileName, int totalPages)
{
	JsonRef object = PositionObject(position);
	json_object_set_new(object.get(), "fileId", StringValue(fileId));
	json_object_set_new(object.get(), "fileName", StringValue(fileName));
	json_object_set_new(object.get(), "totalPages", json_integer(totalPages));
	return Text(object);
}
