#pragma once

#include <QMetaType>

#include <obs.hpp>

#include <enginekit/LiveEngineUser.h>

Q_DECLARE_METATYPE(OBSSource)
Q_DECLARE_METATYPE(OBSSceneItem)
Q_DECLARE_METATYPE(OBSScene)
Q_DECLARE_METATYPE(SharedUserPtr)

// Registers "OBSScene", "OBSSceneItem", "OBSSource" and "SharedUserPtr" under those names,
// so events that carry them can be queued to another thread. Safe to call more than once
// and from any thread; call it before the engine starts.
void RegisterEngineMetaTypes();
