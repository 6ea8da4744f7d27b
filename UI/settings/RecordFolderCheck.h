#pragma once

#include <QString>

// Why recordings cannot go into the folder, naming it: it does not exist, it is no folder,
// or a file cannot be made in it. Empty for a folder that takes recordings (and for no
// folder at all: the engine then uses its default). The check makes and removes a file of
// its own in the folder, since permissions alone do not say whether a file can be made.
QString RecordFolderProblem(const QString &folder);
