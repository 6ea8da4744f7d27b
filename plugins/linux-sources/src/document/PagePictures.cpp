/*
 * Turns a document's file id into its picture folder and picks the file for one page of it.
 * FindPagePicture goes from the most exact match to the least: the expected file name, then the
 * position among the sorted full-size pictures, then the thumbnail. Finding nothing is reported as
 * an empty string, which a caller can test without handling an error code.
 */
#include "PagePictures.h"

#include "enginekit/EnginePaths.h"

#include <safefile/DocumentFolder.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{

bool IsRegularFile(const std::string &path)
{
	std::error_code error;
	return fs::is_regular_file(path, error);
}

bool EndsWith(const std::string &text, const std::string &tail)
{
	return text.size() >= tail.size() &&
	       text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "page2" before "page10": runs of digits compare by value.
bool NaturalLess(const std::string &a, const std::string &b)
{
	size_t i = 0, j = 0;
	while (i < a.size() && j < b.size()) {
		if (std::isdigit((unsigned char)a[i]) && std::isdigit((unsigned char)b[j])) {
			size_t iEnd = i, jEnd = j;
			// Skipping leading zeros lets the length decide first: in page2 and page10 the runs
			// are 2 and 10, one digit against two, so page2 comes first. Nothing is converted to
			// an integer, so a very long run cannot overflow.
			while (iEnd < a.size() && a[iEnd] == '0')
				++iEnd;
			while (jEnd < b.size() && b[jEnd] == '0')
				++jEnd;
			size_t iStart = iEnd, jStart = jEnd;
			while (iEnd < a.size() && std::isdigit((unsigned char)a[iEnd]))
				++iEnd;
			while (jEnd < b.size() && std::isdigit((unsigned char)b[jEnd]))
				++jEnd;
			const std::string x = a.substr(iStart, iEnd - iStart),
					  y = b.substr(jStart, jEnd - jStart);
			if (x.size() != y.size())
				return x.size() < y.size();
			if (x != y)
				return x < y;
			i = iEnd;
			j = jEnd;
			continue;
		}
		if (a[i] != b[j])
			return a[i] < b[j];
		++i;
		++j;
	}
	return a.size() - i < b.size() - j;
}

std::string NthFullSizePicture(const std::string &folder, int index)
{
	std::vector<std::string> names;
	std::error_code error;
	// A folder that cannot be opened yields no entries here, and the index check below then
	// returns an empty string.
	for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
		const std::string name = entry.path().filename().string();
		// A name such as a_s.jpeg also ends in .jpeg, hence the second test.
		if (EndsWith(name, ".jpeg") && !EndsWith(name, "_s.jpeg") &&
		    entry.is_regular_file(error))
			names.push_back(name);
	}
	if (index < 0 || size_t(index) >= names.size())
		return {};
	std::sort(names.begin(), names.end(), NaturalLess);
	return folder + "/" + names[size_t(index)];
}

} // namespace

std::string PagePictureFolder(const std::string &fileId)
{
	const std::string name = DocumentFolderName(fileId);
	if (name.empty())
		return {};
	char root[512];
	if (GetProgramDataPath(root, sizeof(root), "korvolive-studio/image") <= 0)
		return {};
	return std::string(root) + "/" + name;
}

std::string FindPagePicture(const std::string &folder, const std::string &fileId, int index)
{
	if (folder.empty() || index < 0)
		return {};
	const std::string named = folder + "/" + DocumentPageFileName(fileId, index, false);
	if (IsRegularFile(named))
		return named;
	std::string listed = NthFullSizePicture(folder, index);
	if (!listed.empty())
		return listed;
	const std::string thumbnail = folder + "/" + DocumentPageFileName(fileId, index, true);
	return IsRegularFile(thumbnail) ? thumbnail : std::string();
}
