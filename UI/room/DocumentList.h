#pragma once

#include "DocumentFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// The channel's documents as the room client holds them from the room start on.
struct DocumentList {
	uint32_t listTask = 0;   // pending list request
	uint32_t deleteTask = 0; // pending delete request
	int32_t counter = 0;
	std::vector<std::unique_ptr<DocumentFile>> files;

	DocumentFile *Find(int32_t autoId) const
	{
		for (const auto &file : files) {
			if (file->AutoId() == autoId)
				return file.get();
		}
		return nullptr;
	}
};
