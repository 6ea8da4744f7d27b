#pragma once

#include "EngineMetaTypes.h"

class QDataStream;

// The main window's shared meta types: "OBSScene", "OBSSceneItem", "OBSSource" (copies hold
// a reference), the stream operators of scenes and scene items, then "SharedUserPtr".
// Safe to call more than once.
void RegisterMainWindowMetaTypes();

// A scene travels as the name of its source; read back, it is the scene of that name, or
// null when no source has it. A scene item travels as its scene's name and its source's
// name; read back, it is that scene's item of that source, or null.
QDataStream &operator<<(QDataStream &out, const OBSScene &scene);
QDataStream &operator>>(QDataStream &in, OBSScene &scene);
QDataStream &operator<<(QDataStream &out, const OBSSceneItem &item);
QDataStream &operator>>(QDataStream &in, OBSSceneItem &item);
