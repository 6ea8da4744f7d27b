#pragma once

#include "BasicLiveHelper.h"

// The main window of live scene 1 ("topclass"). Until its own layout is built it opens the
// broadcasting helper's frame, with the engine started on its own profile.
class ZovodaRidudMainWindow : public BasicLiveHelper
{
	Q_OBJECT

public:
	explicit ZovodaRidudMainWindow(QWidget *parent = nullptr);
};
