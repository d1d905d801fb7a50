// Quarrow as the desktop's handler of "quarw://" links, the way Linux
// desktops register one: a .desktop file with the scheme's MIME type in
// $XDG_DATA_HOME/applications, made the default with xdg-mime. No shell is
// ever run: the program path is quoted by the desktop-entry rules and
// xdg-mime gets its arguments as a list.
#pragma once

#include <QString>
#include <QStringList>

namespace LinkHandler {

// The desktop entry's file: $XDG_DATA_HOME/applications/quarrow-quarw.desktop
// (~/.local/share when unset).
QString DesktopFile();

// The entry's text for a program at `programPath`.
QString DesktopEntry(const QString& programPath);

// Writes the entry and makes it the default for quarw:// links; false with
// the reason when the entry could not be written.
bool Register(const QString& programPath, QString& error);
// Removes the entry (nothing to remove is no error), and the default for
// quarw:// links in the user's mimeapps.list while it still names the entry.
void Unregister();
// The user's mimeapps.list ($XDG_CONFIG_HOME, else ~/.config).
QString MimeAppsFile();

// The main-list entry a command line asks for: its first argument when it is
// a "quarw://" link longer than 8 characters, as "http://" plus the rest;
// empty otherwise (a plain http:// URL included).
QString UrlFromCommandLine(const QStringList& arguments);

}  // namespace LinkHandler
