/*
 * Gives Qt the type names by which queued calls copy their arguments.
 */
#include "EngineMetaTypes.h"

void RegisterEngineMetaTypes()
{
	qRegisterMetaType<OBSScene>("OBSScene");
	qRegisterMetaType<OBSSceneItem>("OBSSceneItem");
	qRegisterMetaType<OBSSource>("OBSSource");
	qRegisterMetaType<SharedUserPtr>("SharedUserPtr");
}
