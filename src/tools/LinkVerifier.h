// The link verifier's run over a list of rows: a HEAD request for each,
// its status and mark (only "200" counts as verified), the list scrolled
// along, and the run's Stop flag looked at after every row: a Stop lets the
// row under way finish.
#pragma once

#include <QString>

class HttpClient;
struct RunState;

namespace LinkVerifier {

// The rows a verification walks, as the window that shows them offers them.
class Rows {
 public:
  virtual ~Rows() = default;
  virtual int VerifyRowCount() const = 0;
  virtual QString VerifyRowUrl(int row) const = 0;
  // Every row back to no status and not checked.
  virtual void ResetVerifyRows() = 0;
  // The status text of a checked row, and whether it counts as verified.
  virtual void SetVerifyResult(int row, const QString& status, bool verified) = 0;
  virtual void ScrollVerifyList(int pixels) = 0;
};

// The client is set up for verifying (redirects off, its time-out) and the
// window locked by the caller. True when Stop ended the run.
bool CheckRows(HttpClient& client, RunState& state, Rows& rows);

}  // namespace LinkVerifier
