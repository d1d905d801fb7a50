// The end of the desktop session and the termination signals close the main
// window normally, so that its destruction step (saving preferences) runs.
#pragma once

class TForm1;

void InstallSessionEndHandlers(TForm1& window);
