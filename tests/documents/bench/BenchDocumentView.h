#pragma once

// The document player's goals of bench_documents, in a process of their own (the web
// engine and the widgets need an X display and the program's application object):
// 50 page thumbnails against decoding their JPEGs with QImage alone, and a page change
// from the thumbnail click to the player page's answer against a bare bridge round trip.

// The argument that makes bench_documents run them.
extern const char *const kDocumentViewArgument;

// In the parent: runs program with the argument and passes its lines on; 0 on success.
int RunDocumentViewBenchmarks(const char *program);
// In the child.
int DocumentViewBenchmarksMain(int argc, char *argv[]);
