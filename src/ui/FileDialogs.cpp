/*
 * Shows Qt file and folder dialogs, or passes the request to an installed responder, and returns
 * the chosen path or empty text. The responder is a function-local static, so replacing it affects
 * every later call.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <utility>

namespace FileDialogs {

namespace {

Responder& CurrentResponder() {
  static Responder responder;
  return responder;
}

// "Name (*.a; *.b)|*.a;*.b" becomes the name filter Qt understands.
QString QtFilter(const QString& filter) {
  // For "Text (*.txt; *.lst)|*.txt;*.lst", the name trims to "Text" and the patterns become "*.txt
  // *.lst", giving "Text (*.txt *.lst)".
  const QString name = filter.section(QLatin1Char('|'), 0, 0);
  QString patterns = filter.section(QLatin1Char('|'), 1, 1);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return name.section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

}  // namespace

QString Choose(QWidget* parent, const Request& request) {
  if (const auto& responder = CurrentResponder()) return responder(request);
  QFileDialog dialog(parent, request.title, QString(), request.filter.isEmpty() ? QString() : QtFilter(request.filter));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  // A cancelled dialog and an accepted one with no selection both give empty text.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& initial) {
  Request request;
  request.folder = true;
  request.title = title;
  request.initial = initial;
  // The request is filled first, so a responder sees the folder flag, title and starting folder.
  if (const auto& responder = CurrentResponder()) return responder(request);
  return QFileDialog::getExistingDirectory(parent, title, initial);
}

void SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

}  // namespace FileDialogs
