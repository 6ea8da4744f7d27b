#pragma once

#include <string>

// The names of a converted document's page pictures, made from its id from the service.
// The page download and the document source both name them through these, so a picture
// downloaded is a picture shown, whatever the id holds.

// The most pages a document or white board has: page numbers fit the four digits of the
// page file names. A larger count from the service is taken as this many.
const int maxDocumentPages = 10000;

// The folder below "korvolive-studio/image": a plain id (1 to 128 letters, digits, '_', '-'
// and '.', not beginning with '.') as it is; any other id (other characters, longer) as
// '~' and 32 hexadecimal digits of its SHA-256, which no plain id can equal and which fits
// every file system. "" for an empty id: such a document has no folder.
std::string DocumentFolderName(const std::string &fileId);

// A page picture's file name in that folder: the folder name, '_', the page index (from 0)
// in at least four digits, "_s" for the thumbnail, ".jpeg". "" for an empty id.
std::string DocumentPageFileName(const std::string &fileId, int index, bool thumbnail);
