#pragma once

// What the event list of EngineEvents.def expands to: the argument types of the type tokens
// and the parameter and argument lists of an event, for the hub, its Post operations and any
// receiver that declares the slots of many events (the tests' recorder).

#include <QGenericArgument>
#include <QString>

#include <string>

#include "EngineEvents.def"
#include "EngineMetaTypes.h"

// An argument as a receiver's slot (and the hub's own slot) declares it.
#define KORVO_SLOT_TYPE_Int int
#define KORVO_SLOT_TYPE_UInt unsigned int
#define KORVO_SLOT_TYPE_Flag bool
#define KORVO_SLOT_TYPE_Real double
#define KORVO_SLOT_TYPE_Int64 qint64
#define KORVO_SLOT_TYPE_Text const QString &
#define KORVO_SLOT_TYPE_User const SharedUserPtr &
#define KORVO_SLOT_TYPE_Source OBSSource
#define KORVO_SLOT_TYPE_Item OBSSceneItem
#define KORVO_SLOT_TYPE_Scene OBSScene

// An argument as a Post operation takes it: texts as UTF-8, records by value.
#define KORVO_POST_TYPE_Int int
#define KORVO_POST_TYPE_UInt unsigned int
#define KORVO_POST_TYPE_Flag bool
#define KORVO_POST_TYPE_Real double
#define KORVO_POST_TYPE_Int64 qint64
#define KORVO_POST_TYPE_Text const std::string &
#define KORVO_POST_TYPE_User SharedUserPtr
#define KORVO_POST_TYPE_Source OBSSource
#define KORVO_POST_TYPE_Item OBSSceneItem
#define KORVO_POST_TYPE_Scene OBSScene

// The argument handed on by name, with the type name receivers declare (Q_ARG keeps the
// address of its value: the value must live until the call has returned).
#define KORVO_SLOT_ARG_Int(a) Q_ARG(int, a)
#define KORVO_SLOT_ARG_UInt(a) Q_ARG(unsigned int, a)
#define KORVO_SLOT_ARG_Flag(a) Q_ARG(bool, a)
#define KORVO_SLOT_ARG_Real(a) Q_ARG(double, a)
#define KORVO_SLOT_ARG_Int64(a) Q_ARG(qint64, a)
#define KORVO_SLOT_ARG_Text(a) Q_ARG(QString, a)
#define KORVO_SLOT_ARG_User(a) Q_ARG(SharedUserPtr, a)
#define KORVO_SLOT_ARG_Source(a) Q_ARG(OBSSource, a)
#define KORVO_SLOT_ARG_Item(a) Q_ARG(OBSSceneItem, a)
#define KORVO_SLOT_ARG_Scene(a) Q_ARG(OBSScene, a)

#define KORVO_POST_ARG_Int KORVO_SLOT_ARG_Int
#define KORVO_POST_ARG_UInt KORVO_SLOT_ARG_UInt
#define KORVO_POST_ARG_Flag KORVO_SLOT_ARG_Flag
#define KORVO_POST_ARG_Real KORVO_SLOT_ARG_Real
#define KORVO_POST_ARG_Int64 KORVO_SLOT_ARG_Int64
#define KORVO_POST_ARG_Text(a) Q_ARG(QString, QString::fromStdString(a))
#define KORVO_POST_ARG_User KORVO_SLOT_ARG_User
#define KORVO_POST_ARG_Source KORVO_SLOT_ARG_Source
#define KORVO_POST_ARG_Item KORVO_SLOT_ARG_Item
#define KORVO_POST_ARG_Scene KORVO_SLOT_ARG_Scene

// The parameter list of n arguments, each type token T made a type by the prefix P.
#define KORVO_EVENT_PARAMS0(P, ...)
#define KORVO_EVENT_PARAMS1(P, T1, a1) P##T1 a1
#define KORVO_EVENT_PARAMS2(P, T1, a1, T2, a2) P##T1 a1, P##T2 a2
#define KORVO_EVENT_PARAMS3(P, T1, a1, T2, a2, T3, a3) P##T1 a1, P##T2 a2, P##T3 a3
#define KORVO_EVENT_PARAMS4(P, T1, a1, T2, a2, T3, a3, T4, a4)                                     \
	P##T1 a1, P##T2 a2, P##T3 a3, P##T4 a4

// The arguments after a leading comma, each handed on through A<type token>(name).
#define KORVO_EVENT_ARGS0(A, ...)
#define KORVO_EVENT_ARGS1(A, T1, a1) , A##T1(a1)
#define KORVO_EVENT_ARGS2(A, T1, a1, T2, a2) , A##T1(a1), A##T2(a2)
#define KORVO_EVENT_ARGS3(A, T1, a1, T2, a2, T3, a3) , A##T1(a1), A##T2(a2), A##T3(a3)
#define KORVO_EVENT_ARGS4(A, T1, a1, T2, a2, T3, a3, T4, a4)                                       \
	, A##T1(a1), A##T2(a2), A##T3(a3), A##T4(a4)

// The plain argument names after a leading comma.
#define KORVO_EVENT_NAMES0(...)
#define KORVO_EVENT_NAMES1(T1, a1) , a1
#define KORVO_EVENT_NAMES2(T1, a1, T2, a2) , a1, a2
#define KORVO_EVENT_NAMES3(T1, a1, T2, a2, T3, a3) , a1, a2, a3
#define KORVO_EVENT_NAMES4(T1, a1, T2, a2, T3, a3, T4, a4) , a1, a2, a3, a4

// The event's name as the hub and its receivers know it.
#define KORVO_EVENT_NAME(name) "On" #name

// Declares the receiving slot of one event (in a class body, under "slots:").
#define KORVO_DECLARE_EVENT_SLOT(raise, name, n, ...)                                              \
	void On##name(KORVO_EVENT_PARAMS##n(KORVO_SLOT_TYPE_, __VA_ARGS__));

// One string literal per event, comma-separated, in catalogue order.
#define KORVO_EVENT_NAME_ENTRY(raise, name, n, ...) KORVO_EVENT_NAME(name),
