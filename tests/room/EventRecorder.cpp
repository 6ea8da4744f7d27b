/*
 * Turns each "On..." slot call into a stored record plus an optional callback, so a test can
 * compare which events arrived, with which arguments and on which thread. The names to subscribe
 * to come from the class's own meta object. A slot's Record template appends a Call whose texts
 * come from the Describe overloads, then Finish completes that entry and passes it on.
 */
#include "EventRecorder.h"

#include <QMetaMethod>
#include <QThread>

#include "EngineEventObserve.h"

EventRecorder::EventRecorder(QObject *parent) : QObject(parent) {}

const QList<QByteArray> &EventRecorder::CatalogueNames()
{
	static const QList<QByteArray> names = [] {
		QList<QByteArray> list;
		const QMetaObject &meta = staticMetaObject;
		// Starting at methodOffset() leaves out the slots inherited from QObject, such as
		// deleteLater.
		for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
			const QMetaMethod method = meta.method(i);
			if (method.methodType() == QMetaMethod::Slot &&
			    method.name().startsWith("On"))
				list.append(method.name());
		}
		return list;
	}();
	return names;
}

void EventRecorder::SubscribeAll(EngineEventObserve *hub)
{
	for (const QByteArray &name : CatalogueNames())
		hub->Subscribe(name.toStdString(), this);
}

QList<QByteArray> EventRecorder::events() const
{
	QList<QByteArray> list;
	for (const Call &call : recorded)
		list.append(call.event);
	return list;
}

void EventRecorder::Finish()
{
	// Record appended this entry with a null thread just before, so last() exists, and onCall sees
	// it complete.
	recorded.last().thread = QThread::currentThread();
	if (onCall)
		onCall(recorded.last());
}

QString EventRecorder::Describe(int value)
{
	return "i:" + QString::number(value);
}

QString EventRecorder::Describe(uint value)
{
	return "u:" + QString::number(value);
}

QString EventRecorder::Describe(bool value)
{
	// The tag keeps types apart: true gives "b:true", the int 1 gives "i:1".
	return value ? "b:true" : "b:false";
}

QString EventRecorder::Describe(double value)
{
	return "d:" + QString::number(value);
}

QString EventRecorder::Describe(qlonglong value)
{
	return "l:" + QString::number(value);
}

QString EventRecorder::Describe(const QString &value)
{
	return "s:" + value;
}

QString EventRecorder::Describe(const SharedUserPtr &value)
{
	// The address in hex identifies the record object itself, not its contents.
	return "user:" + (value ? QString::number(quintptr(value.get()), 16) : "null");
}

QString EventRecorder::Describe(const OBSSource &value)
{
	return "source:" + (value ? QString::fromUtf8(obs_source_get_name(value)) : "null");
}

QString EventRecorder::Describe(const OBSScene &value)
{
	return "scene:" + (value
			       ? QString::fromUtf8(obs_source_get_name(obs_scene_get_source(value)))
			       : "null");
}

QString EventRecorder::Describe(const OBSSceneItem &value)
{
	return "item:" +
	       (value ? QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(value)))
		      : "null");
}
