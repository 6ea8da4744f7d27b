// The headers nearly every source of the program includes, parsed once per build (see
// korvo_finish_targets). A target's libraries decide which of them it gets: each kind of
// target has a precompiled header of its own, compiled with that target's Qt modules.
#pragma once

#include <QtCore/QtCore>
#ifdef QT_GUI_LIB
#include <QtGui/QtGui>
#endif
#ifdef QT_WIDGETS_LIB
#include <QtWidgets/QtWidgets>
#endif

#ifdef HAVE_OBSCONFIG_H
#include <obs.h>
#endif
