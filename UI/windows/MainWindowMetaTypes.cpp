/*
 * Lets scenes, scene items and shared users travel through Qt's queued signals and variants, and
 * streams scenes and items by name, not by pointer. Writing takes the names from the live objects;
 * reading looks them up in OBS again, so the result depends on what bears those names at that
 * moment.
 */
#include "MainWindowMetaTypes.h"

#include <QDataStream>
#include <QString>

namespace
{

QString SourceName(obs_source_t *source)
{
	return source ? QString::fromUtf8(obs_source_get_name(source)) : QString();
}

// The scene of the source of that name; the lookup's reference is given back at once.
OBSScene SceneNamed(const QString &name)
{
	// A null object is written as an empty name, which comes back as null here without a lookup.
	if (name.isEmpty())
		return nullptr;
	OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
	// The OBSScene takes its own reference while source still holds one.
	return source ? OBSScene(obs_scene_from_source(source)) : OBSScene();
}

} // namespace

void RegisterMainWindowMetaTypes()
{
	qRegisterMetaType<OBSScene>("OBSScene");
	qRegisterMetaType<OBSSceneItem>("OBSSceneItem");
	qRegisterMetaType<OBSSource>("OBSSource");
	qRegisterMetaTypeStreamOperators<OBSScene>("OBSScene");
	qRegisterMetaTypeStreamOperators<OBSSceneItem>("OBSSceneItem");
	qRegisterMetaType<SharedUserPtr>("SharedUserPtr");
}

QDataStream &operator<<(QDataStream &out, const OBSScene &scene)
{
	return out << SourceName(scene ? obs_scene_get_source(scene) : nullptr);
}

QDataStream &operator>>(QDataStream &in, OBSScene &scene)
{
	QString name;
	in >> name;
	scene = SceneNamed(name);
	return in;
}

QDataStream &operator<<(QDataStream &out, const OBSSceneItem &item)
{
	obs_scene_t *scene = item ? obs_sceneitem_get_scene(item) : nullptr;
	return out << SourceName(scene ? obs_scene_get_source(scene) : nullptr)
		   << SourceName(item ? obs_sceneitem_get_source(item) : nullptr);
}

QDataStream &operator>>(QDataStream &in, OBSSceneItem &item)
{
	QString sceneName;
	QString sourceName;
	in >> sceneName >> sourceName;
	OBSScene scene = SceneNamed(sceneName);
	// Only the source's name picks the item within its scene.
	item = scene ? OBSSceneItem(obs_scene_find_source(scene, sourceName.toUtf8().constData()))
		     : OBSSceneItem();
	return in;
}
