#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

#include "EngineEventCatalogue.h"
#include "EngineMetaTypes.h"

class EngineEventObserve;
class QThread;

// A receiver that declares the slot of every catalogue event and records each call: the
// event, its arguments as tagged texts ("i:3", "s:text", "user:…", "source:name"), the
// argument values themselves (so handles and participant records stay held until clear)
// and the thread the slot ran on.
class EventRecorder : public QObject
{
	Q_OBJECT

public:
	struct Call {
		QByteArray event;
		QStringList args;
		QVariantList values;
		QThread *thread;
	};

	explicit EventRecorder(QObject *parent = nullptr);

	// The 71 event names in catalogue order.
	static const QList<QByteArray> &CatalogueNames();
	void SubscribeAll(EngineEventObserve *hub);

	const QVector<Call> &calls() const { return recorded; }
	QList<QByteArray> events() const;
	void clear() { recorded.clear(); }

	// Runs inside the slot, after the call was recorded.
	std::function<void(const Call &)> onCall;

	static QString Describe(int value);
	static QString Describe(uint value);
	static QString Describe(bool value);
	static QString Describe(double value);
	static QString Describe(qlonglong value);
	static QString Describe(const QString &value);
	static QString Describe(const SharedUserPtr &value);
	static QString Describe(const OBSSource &value);
	static QString Describe(const OBSScene &value);
	static QString Describe(const OBSSceneItem &value);

public slots:
	// Every catalogue event's slot (EngineEvents.def), each recording its call.
	KORVO_ENGINE_EVENTS(KORVO_DECLARE_EVENT_SLOT)

private:
	template <typename... Args> void Record(const char *event, const Args &...args)
	{
		recorded.append(Call{event, QStringList{Describe(args)...},
				     QVariantList{QVariant::fromValue(args)...}, nullptr});
		Finish();
	}
	void Finish();

	QVector<Call> recorded;
};
