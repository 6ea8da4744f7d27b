#include "RudorEruzaMainWindow.h"

RudorEruzaMainWindow::RudorEruzaMainWindow(QWidget *parent) : BasicLiveHelper(parent) {}
