#include "PanelWindowCalls.h"
#include "OBSApp.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QWidget>

#include <string>

namespace
{

// True when the object has a slot or method of that name, whatever its arguments; a
// window without it is simply not asked, so Qt logs nothing.
bool HasMethodNamed(const QObject *object, const char *name)
{
	const QMetaObject *meta = object->metaObject();
	const std::string wanted = std::string(name) + "(";
	for (int i = 0; i < meta->methodCount(); ++i) {
		if (std::string(meta->method(i).methodSignature().constData()).rfind(wanted, 0) ==
		    0)
			return true;
	}
	return false;
}

} // namespace

QWidget *PanelMainWindow()
{
	return App() ? App()->GetMainWindow() : nullptr;
}

void InvokeMainWindow(const char *slot, Qt::ConnectionType type, QGenericArgument a0,
		      QGenericArgument a1)
{
	InvokeNamed(PanelMainWindow(), slot, type, a0, a1);
}

void InvokeNamed(QObject *receiver, const char *slot, Qt::ConnectionType type, QGenericArgument a0,
		 QGenericArgument a1)
{
	if (!receiver || !HasMethodNamed(receiver, slot))
		return;
	QMetaObject::invokeMethod(receiver, slot, type, a0, a1);
}
