#pragma once

#include <string>

// What a check of a saved text found.
enum class TextState {
	Whole,      // every part readable
	Mended,     // the unreadable parts were taken out; the rest stands
	Unreadable, // nothing of it can be used
};

// A libobs configuration text: "[section]" lines, "key=value" lines below a section,
// blank lines and comments (';' or '#'). Lines that are none of these, that are not UTF-8,
// and a last line without its line break (a file cut short) are taken out. An empty text,
// one without a section, and one whose damage left no "key=value": Unreadable.
TextState CheckIniText(std::string &text);

// JSON from a file: numbers the parser refuses, NaN, Infinity and -Infinity, reals beyond
// the double range and integers beyond 64 bits, become null, so one bad value loses only
// itself (a null member reads as missing). Returns how many were replaced.
size_t MendJsonNumbers(std::string &text);
