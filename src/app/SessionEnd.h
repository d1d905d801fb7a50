// The end of the desktop session and the termination signals close the main
// window normally, so that it saves the preferences.
#pragma once

class MainWindow;

void InstallSessionEndHandlers(MainWindow& window);
