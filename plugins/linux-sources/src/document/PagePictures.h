#pragma once

#include <string>

// Where the pictures of a converted document's pages lie: the program-data folder
// "korvolive-studio/image/<file id>/", filled by the program's page download.

// True for an id that can name a folder of its own: 1 to 128 letters, digits, '_', '-' and
// '.', and not "." or "..". Ids from the service that are not are never used in a path.
bool IsPlainFileId(const std::string &fileId);

// The document's picture folder, or "" for an id that is not plain.
std::string PagePictureFolder(const std::string &fileId);

// The picture of page `index` (from 0) in the folder: "<id>_<index, 4 digits>.jpeg" as the
// download names it; else the index-th full-size JPEG of the folder in natural name order
// (pages named after their address); else the page's thumbnail. "" when there is none.
// Reads the folder: not for the graphics thread.
std::string FindPagePicture(const std::string &folder, const std::string &fileId, int index);
