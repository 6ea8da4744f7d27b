#pragma once

#include <cstdint>
#include <string>

// One document of the channel's list, as far as the room client opens it: which document,
// and the page and step to show.
class DocumentFile
{
public:
	explicit DocumentFile(int32_t autoId) : autoId(autoId) {}

	int32_t AutoId() const { return autoId; }
	int32_t PageId() const { return pageId; }
	int32_t StepId() const { return stepId; }
	void SetPosition(int32_t page, int32_t step);

	// Makes sure the document's page-image folder below program data exists.
	bool PreparePageFolder() const;
	std::string PageFolder() const;

private:
	int32_t autoId;
	int32_t pageId = 0;
	int32_t stepId = 0;
};
