#include "desktop/LinkHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace LinkHandler {

namespace {

constexpr const char* kEntryName = "quarrow-quarw.desktop";
constexpr const char* kScheme = "quarw://";
constexpr const char* kMimeType = "x-scheme-handler/quarw";

// A program path as the Exec key wants it: in double quotes, with the
// characters that are special there escaped, then the desktop file's own
// escaping of backslashes; a percent sign doubled so it is no field code.
QString QuotedForExec(const QString& path) {
  QString quoted;
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString DesktopFile() {
  QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
  if (!base.startsWith(QLatin1Char('/'))) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/applications/") + QString::fromLatin1(kEntryName);
}

QString DesktopEntry(const QString& programPath) {
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Quarrow (quarw:// links)\n"
                        "Exec=") +
         QuotedForExec(programPath) +
         QStringLiteral(" %u\n"
                        "Icon=quarrow\n"
                        "NoDisplay=true\n"
                        "Terminal=false\n"
                        "MimeType=x-scheme-handler/quarw;\n");
}

bool Register(const QString& programPath, QString& error) {
  const QString file = DesktopFile();
  QDir().mkpath(QFileInfo(file).path());
  QSaveFile entry(file);
  if (!entry.open(QIODevice::WriteOnly) || entry.write(DesktopEntry(programPath).toUtf8()) < 0 || !entry.commit()) {
    error = entry.errorString();
    return false;
  }
  // The default for the scheme; a desktop without xdg-mime still finds the entry by its MIME type.
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (!xdgMime.isEmpty())
    QProcess::execute(xdgMime, {QStringLiteral("default"), QString::fromLatin1(kEntryName), QString::fromLatin1(kMimeType)});
  return true;
}

QString MimeAppsFile() {
  QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (!base.startsWith(QLatin1Char('/'))) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/mimeapps.list");
}

namespace {

// Takes our entry out of the scheme's default in the user's mimeapps.list,
// where xdg-mime put it; another program's default, and every other line,
// stay as they are.
void ForgetDefault() {
  QFile file(MimeAppsFile());
  if (!file.open(QIODevice::ReadOnly)) return;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  file.close();
  const QString key = QString::fromLatin1(kMimeType) + QLatin1Char('=');
  QStringList kept;
  bool inDefaults = false, changed = false;
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) inDefaults = trimmed == QLatin1String("[Default Applications]");
    if (inDefaults && trimmed.startsWith(key)) {
      QStringList apps = trimmed.mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
      if (apps.removeAll(QString::fromLatin1(kEntryName)) > 0) {
        changed = true;
        if (!apps.isEmpty()) kept << key + apps.join(QLatin1Char(';')) + QLatin1Char(';');
        continue;
      }
    }
    kept << line;
  }
  if (!changed) return;
  QSaveFile rewritten(MimeAppsFile());
  if (rewritten.open(QIODevice::WriteOnly) && rewritten.write(kept.join(QLatin1Char('\n')).toUtf8()) >= 0)
    rewritten.commit();
}

}  // namespace

void Unregister() {
  QFile::remove(DesktopFile());
  ForgetDefault();
}

QString UrlFromCommandLine(const QStringList& arguments) {
  if (arguments.size() < 2) return QString();
  const QString& first = arguments.at(1);
  if (first.size() <= 8 || !first.startsWith(QLatin1String(kScheme), Qt::CaseInsensitive)) return QString();
  return QStringLiteral("http://") + first.mid(8);
}

}  // namespace LinkHandler
