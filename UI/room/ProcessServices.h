#pragma once

// The process-wide services and their one owner. Start makes them in this order: the event
// hub, the engine, the room client; Stop releases them in the reverse order, each once and
// with a log line ("[services]: ..."). The program's start-up road starts them before the
// sign-in and stops them after its last window is gone, while libobs still runs; a test
// that plays the program does the same. After Stop, asking the hub or the room client for
// its instance is a programming error: it is logged and answered with null, never with a
// new object. GUI thread.
namespace ProcessServices
{

void Start();
void Stop();
bool IsRunning();

} // namespace ProcessServices
