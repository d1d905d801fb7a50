#include "tools/LinkVerifier.h"

#include <QApplication>

#include "ui/Text.h"
#include "engine/DownloadJob.h"
#include "engine/HttpClient.h"

namespace LinkVerifier {

bool CheckRows(HttpClient& client, RunState& state, Rows& rows) {
  rows.ScrollVerifyList(-1000);
  rows.ResetVerifyRows();
  const auto pumpTwice = [] {
    QApplication::processEvents();
    QApplication::processEvents();
  };
  // A Stop lets the row under way finish (its request is capped by the
  // caller's time-out) and ends the run after it.
  struct FinishingRows {
    RunState& state;
    explicit FinishingRows(RunState& s) : state(s) { state.FinishingRows = true; }
    ~FinishingRows() { state.FinishingRows = false; }
  } finishing(state);
  for (int row = 0; row < rows.VerifyRowCount(); ++row) {
    client.ClearResponse();
    const bool ok = client.Head(ToStd(rows.VerifyRowUrl(row)));
    if (!ok) client.Disconnect();
    const QString status = QString::number(client.Response().statusCode);
    rows.SetVerifyResult(row, status, ok && status == QLatin1String("200"));
    if (state.StopRequested) return true;
    if (row >= 6) rows.ScrollVerifyList(18);
    if (!ok) continue;
    pumpTwice();
    if (state.StopRequested) return true;
    pumpTwice();
    client.Disconnect();
  }
  return false;
}

}  // namespace LinkVerifier
