#include "ZovodaRidudMainWindow.h"

ZovodaRidudMainWindow::ZovodaRidudMainWindow(QWidget *parent) : BasicLiveHelper(parent) {}
