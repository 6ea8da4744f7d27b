#pragma once

// The program's side of bench_idle, run as the program's start-up pre-routine: once the
// main window shows its scene, adds the Test Camera through the window's camera dialog (as
// a user adds it), and when the camera shows prints one line on stdout:
//   ready <canvas width> <canvas height> <fps> <preview width> <preview height>
// (the preview in device pixels).
void InstallIdleClientHook();
