#pragma once

#include <string>
#include <vector>

// What saves cut short by a killed run leave in the configuration folder: the checked
// writer's temporary files ("global.ini.tmp", "InitialConfig.ini.tmp", "<profile>.ini.tmp",
// "<collection>.json.tmp") and, beside a play-list that is there, its backup on the way
// ("<account>.json.bak.tmp"), as well as what the earlier play-list writer left
// ("<account>.json.XXXXXX", "<account>.json.bak.new").
// None of them is ever read again, so they would stay for good.
//
// Removes them from "korvolive-studio" and its folders "profiles", "sources" and
// "medias" below the configuration root, and returns the paths removed. Other files stay,
// and so does a play-list's "<account>.json.tmp" whose list is missing: the play-list is
// taken from it. Call it only while no save can run: once this run holds the
// single-instance lock and before anything is saved.
std::vector<std::string> RemoveSaveLeftovers();
