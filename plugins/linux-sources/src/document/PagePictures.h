#pragma once

#include <string>

// Where the pictures of a converted document's pages lie: the program-data folder
// "korvolive-studio/image/<folder>/", filled by the program's page download, which names
// the folder and the pictures from the file id as this source does (DocumentFolder.h).

// The document's picture folder, or "" for an empty id.
std::string PagePictureFolder(const std::string &fileId);

// The picture of page `index` (from 0) in the folder: DocumentPageFileName's
// "<folder>_<index, 4 digits>.jpeg" as the download names it; else the index-th full-size JPEG of the folder in natural name order
// (pages named after their address); else the page's thumbnail. "" when there is none.
// Reads the folder: not for the graphics thread.
std::string FindPagePicture(const std::string &folder, const std::string &fileId, int index);
