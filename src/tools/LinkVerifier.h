// The link verifier's run over the rows of the Misc tab: a HEAD request for
// each, its status and mark (only "200" counts as verified), the list
// scrolled along, and the run's Stop flag looked at after every row: a Stop
// lets the row under way finish.
#pragma once

class HttpClient;
class MiscTab;
struct RunState;

namespace LinkVerifier {

// The client is set up for verifying (redirects off, its time-out) and the
// window locked by the caller. True when Stop ended the run.
bool CheckRows(HttpClient& client, RunState& state, MiscTab& rows);

}  // namespace LinkVerifier
