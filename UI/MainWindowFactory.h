#pragma once

class BasicMainWindow;

// The seam between the start-up and the mode main windows.

// The main window of a live scene, built without parent and not yet initialised:
// 0 BasicLiveHelper, 1 ZovodaRidudMainWindow, 2 RudorEruzaMainWindow; null for any other
// scene.
BasicMainWindow *CreateMainWindow(int liveScene);

// The mode's initialisation, called once right after the window is built and before the
// event loop runs: it builds the mode's widgets, starts the engine and shows the window.
void InitMainWindow(BasicMainWindow *window);
