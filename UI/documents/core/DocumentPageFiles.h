#pragma once

#include <string>

class WorkerStop;

// Where a document's page images lie: "<program data>/korvolive-studio/image/<folder>/",
// the folder named from the file id as the document source names it (DocumentFolder.h).
// Names built from the service's data never leave that folder.

// A file name made of text from the service: the text itself when it is a plain name,
// else with every byte but A-Z a-z 0-9 - _ . ~ percent-encoded ("." and ".." too). Empty
// for an empty text.
std::string SafeFileName(const std::string &text);

// The page-image folder of a document; empty when there is no program-data folder or no
// file id.
std::string DocumentImageFolder(const std::string &fileId);

// The file name of page index (from 0): the last component of the address when it ends in
// "jpeg" and is a plain name, else DocumentPageFileName's "<folder>_%04d.jpeg" or, for a
// thumbnail, "<folder>_%04d_s.jpeg".
std::string PageImageName(const std::string &url, const std::string &fileId, int index,
			  bool thumbnail);

// The page worker's thread. A file at path counts as there; otherwise it is downloaded
// (one try, 30 s) to a temporary name and renamed once complete. True when the file is
// there. The stop cancels the download.
bool DownloadFileIfMissing(const std::string &url, const std::string &path, WorkerStop &stop);
