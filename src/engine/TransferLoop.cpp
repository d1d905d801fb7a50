// The one loop every request of the client runs in: the feed hands out
// requests while fewer than the limit run, each transfer keeps its own
// handle, response and body, and they share the connections (at most the
// limit a host), the cookies and the throttle. A blocking request is this
// loop with one transfer. Success, failure texts, logins, time-outs, the
// throttle, Stop and Skip are decided here and nowhere else.
#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/HttpClient.h"
#include "engine/HttpClientImpl.h"

using namespace HttpInternals;

class TransferLoop {
 public:
  TransferLoop(HttpClient& client, int maxTransfers, TransferFeed& feed)
      : Client(client), S(*client.Self), Limit(std::max(maxTransfers, 1)), Feed(feed) {}

  // False when libcurl could not go on with the transfers.
  bool Run();
  // Moves the running transfers' data along while the caller waits for an
  // answer; completions wait until the loop goes on.
  void KeepMoving();

 private:
  struct Slot {
    explicit Slot(HttpClient& client, CURL* easy) : Transfer(client, easy, Response), Set{easy} {}
    HttpResponse Response;
    HttpInternals::Transfer Transfer;
    OptionSetter Set;
    TransferRequest Request;
    int Id = 0;
    std::string Target;
    curl_slist* Headers = nullptr;
    std::pair<std::string, std::string> ServerLogin, ProxyLogin;
    int Prompts = 0;
    bool LoginCancelled = false;  // the user cancelled its login question
    bool Added = false;
    // The body's progress as reported to the feed, for the attempt under way.
    bool BodyReported = false;
    bool BodyEnded = false;
    std::int64_t ReportedBytes = -1;
    Clock::time_point LastReport{};
  };
  // How a transfer ended: libcurl finished it, the caller broke it off, it
  // fell silent too long, or the multi handle itself failed.
  enum class End { Done, Cut, TimedOut, Broken };

  bool StartNext();
  bool Add(Slot& slot);
  // A 401 or 407 that a login may answer: true when the request was sent
  // again; when it could not be, `result` says so (and the response why).
  bool RetriedWithLogin(Slot& slot, CURLcode& result);
  void Finish(Slot& slot, End end, CURLcode result = CURLE_OK);
  // The cut the feed (or a Disconnect()) asks for, applied.
  void Interrupt();
  void CutWhere(bool (*which)(const Slot&));
  // The multi handle cannot go on: every transfer ends with the reason.
  void Break(const std::string& reason);
  // The bodies' begin and progress events; true when any progress was reported.
  bool ReportBodies(Clock::time_point now);
  void ReportBodyEnd(Slot& slot);
  // The length a body's progress counts to: a continued file's whole
  // length (its held part and the rest); 0 when the response gave none.
  static std::int64_t WholeLength(const Slot& slot) {
    const std::int64_t length = slot.Response.contentLength;
    return length > 0 ? slot.Transfer.Held + length : 0;
  }
  void EndSilentOnes(Clock::time_point now);
  void Unpause(Clock::time_point now, Clock::time_point& nextDue);
  void ReportProgress(bool force);
  // Time spent in a question (a file exists, a login) is no silence of the servers.
  void Excuse(Clock::time_point askedAt);
  Slot* SlotOf(CURL* easy);

  HttpClient& Client;
  HttpClient::Impl& S;
  const int Limit;
  TransferFeed& Feed;
  Throttle Budget;  // one budget for the sum of the transfers
  std::vector<std::unique_ptr<Slot>> Slots;
  bool NoMore = false;
  bool Broken = false;
  std::set<std::string> LoginsRefused;  // servers and proxies whose login question was cancelled in this run
  std::int64_t FinishedBytes = 0;
  std::int64_t FinishedTransferred = 0;  // of those, what came over the network (no held bytes)
  std::int64_t FinishedAnnounced = 0;  // what the finished bodies announced: more than came, for a cut one
  std::int64_t ReportedReceived = -1, ReportedAnnounced = -1;
  Clock::time_point LastProgress{}, LastPump = Clock::now();
};

namespace {

// The one success rule: a 2xx final response whose transfer completed and
// whose body was written. A transfer broken off by the caller succeeded as
// far as its status goes, so that what arrived can be kept.
bool Succeeded(bool cut, bool completed, const HttpResponse& response, bool sinkFailed) {
  const bool success = response.statusCode >= 200 && response.statusCode < 300;
  return cut ? success : (completed && !sinkFailed && success);
}

}  // namespace

bool HttpClient::RunTransfers(int maxTransfers, TransferFeed& feed) {
  if (Self->Loop) return false;  // one run at a time
  TransferLoop loop(*this, maxTransfers, feed);
  Self->Loop = &loop;
  const bool went = loop.Run();
  Self->Loop = nullptr;
  return went;
}

void HttpClient::KeepTransfersMoving() {
  if (Self->Loop) Self->Loop->KeepMoving();
}

void TransferLoop::KeepMoving() {
  int running = 0;
  curl_multi_perform(S.Multi, &running);
}

bool TransferLoop::Run() {
  S.AbortRequested = false;
  // Over HTTP/1.1 a transfer beyond the connections a host allows waits for
  // one to free (its read time-out starts once it has one); over HTTP/2
  // transfers share a connection as streams.
  S.HostConnections = std::min(Limit, kMostHostConnections);
  S.TransfersAtOnce = Limit;
  curl_multi_setopt(S.Multi, CURLMOPT_MAX_HOST_CONNECTIONS, S.HostConnections);
  for (;;) {
    // A feed with nothing to start now may have more once a running transfer ends.
    while (!NoMore && static_cast<int>(Slots.size()) < Limit)
      if (!StartNext()) break;
    if (Slots.empty()) {
      if (NoMore || !Feed.Waiting()) break;
      // Nothing runs, but a request waits for its time: pump while it does.
      std::this_thread::sleep_for(kPumpInterval);
      LastPump = Clock::now();
      Client.Observer.Pump();
      Interrupt();
      continue;
    }

    int running = 0;
    if (const CURLMcode performed = curl_multi_perform(S.Multi, &running); performed != CURLM_OK) {
      Break(std::string("libcurl failed during the transfer: ") + curl_multi_strerror(performed));
      continue;
    }
    S.FlushEvents();
    int left = 0;
    bool slotFreed = false;
    while (CURLMsg* message = curl_multi_info_read(S.Multi, &left))
      if (message->msg == CURLMSG_DONE)
        if (Slot* slot = SlotOf(message->easy_handle)) {
          Finish(*slot, End::Done, message->data.result);
          slotFreed = true;
        }

    const auto now = Clock::now();
    if (ReportBodies(now)) Interrupt();
    EndSilentOnes(now);
    ReportProgress(false);

    Clock::time_point nextDue = now + kPollInterval;
    Budget.LimitCredit(now);
    Unpause(now, nextDue);
    if (Clock::now() - LastPump >= kPumpInterval) {
      LastPump = Clock::now();
      Client.Observer.Pump();
      Interrupt();
      continue;
    }
    // A freed slot takes its next request at once: waiting first would
    // leave it idle for as long as the others take to answer.
    if (slotFreed && !NoMore) continue;
    const bool anyRunning = std::any_of(Slots.begin(), Slots.end(), [](const auto& slot) { return !slot->Transfer.Paused; });
    const auto wait = std::chrono::duration_cast<Milliseconds>(std::max(nextDue - Clock::now(), Clock::duration::zero()));
    if (anyRunning) {
      const CURLMcode polled =
          curl_multi_poll(S.Multi, nullptr, 0, static_cast<int>(std::min(wait, kPollInterval).count()), nullptr);
      if (polled != CURLM_OK) Break(std::string("libcurl failed while waiting: ") + curl_multi_strerror(polled));
    } else if (!Slots.empty())
      std::this_thread::sleep_for(std::min<Clock::duration>(wait, kPumpInterval));
  }
  ReportProgress(true);
  S.HostConnections = 0;
  S.TransfersAtOnce = 1;
  curl_multi_setopt(S.Multi, CURLMOPT_MAX_HOST_CONNECTIONS, 0L);
  S.FlushEvents();
  S.AbortRequested = false;
  return !Broken;
}

bool TransferLoop::StartNext() {
  TransferRequest request;
  int id = 0;
  const auto askedAt = Clock::now();
  const bool given = Feed.Next(request, id);
  Excuse(askedAt);
  if (!given) return false;
  long bufferSize = 0;
  auto slot = std::make_unique<Slot>(Client, S.NewHandle(bufferSize));
  slot->Transfer.BufferSize = bufferSize;
  slot->Request = std::move(request);
  slot->Id = id;
  slot->Target = RequestTarget(slot->Request.url);
  slot->Headers = S.SetRequestOptions(slot->Transfer, slot->Set, slot->Target, slot->Request.withBody,
                                      slot->Request.fields, Budget);
  // Credentials: the request's own (from the URL) first, then those the
  // user gave for this server or proxy earlier in the session.
  slot->ServerLogin = S.ServerLoginFor(slot->Request.fields, slot->Target);
  slot->ProxyLogin = S.ProxyLogin();
  const HttpSettings& config = Client.Config;
  S.Note(HttpClient::Impl::EventKind::Status,
         "Resolving hostname " + (config.proxyServer.empty() ? HostOf(slot->Target) : config.proxyServer) + ".");
  S.FlushEvents();
  Slots.push_back(std::move(slot));
  if (!Add(*Slots.back())) Finish(*Slots.back(), End::Done, CURLE_FAILED_INIT);
  return true;
}

bool TransferLoop::Add(Slot& slot) {
  S.SetLogins(slot.Transfer, slot.Set, slot.Target, slot.ServerLogin, slot.ProxyLogin);
  slot.Transfer.BeginAttempt(slot.Request.sink);
  slot.BodyReported = slot.BodyEnded = false;
  slot.ReportedBytes = -1;
  slot.LastReport = slot.Transfer.LastActivity;
  if (slot.Set.refusal != CURLE_OK) {
    slot.Response.errorText = slot.Set.Refusal();
    return false;
  }
  if (const CURLMcode added = curl_multi_add_handle(S.Multi, slot.Transfer.Easy); added != CURLM_OK) {
    slot.Response.errorText = std::string("libcurl could not start the transfer: ") + curl_multi_strerror(added);
    return false;
  }
  slot.Added = true;
  return true;
}

bool TransferLoop::RetriedWithLogin(Slot& slot, CURLcode& result) {
  const HttpResponse& response = slot.Response;
  if (!S.BasicChallenge(response) || slot.Prompts >= kMaxCredentialPrompts) return false;
  ReportBodyEnd(slot);  // the refused attempt's body ends as every attempt's does
  // A login another transfer's question brought meanwhile is taken without
  // asking, unless the request carries its own (from its URL): that one is
  // the user's choice, and a question decides. Otherwise the question is
  // asked, once a run for a server or proxy whose question was cancelled,
  // and the request repeated.
  const bool proxy = response.statusCode == 407;
  const std::string asker = proxy ? S.ProxyKey() : LoginKeyOf(slot.Target);
  auto& login = proxy ? slot.ProxyLogin : slot.ServerLogin;
  const auto known = proxy ? S.ProxyLogin() : S.ServerLoginFor(HttpRequestFields{}, slot.Target);
  const HttpRequestFields& fields = slot.Request.fields;
  const bool ownLogin = !proxy && (!fields.username.empty() || !fields.password.empty()) &&
                        login == std::make_pair(fields.username, fields.password);
  bool retry = false;
  if (!ownLogin && !known.first.empty() && known != login) {
    login = known;
    retry = true;
  } else if (!LoginsRefused.count(asker)) {
    ++slot.Prompts;
    const auto askedAt = Clock::now();
    retry = S.AskLogin(response, slot.Target, slot.ServerLogin, slot.ProxyLogin);
    Excuse(askedAt);
    if (!retry) {
      LoginsRefused.insert(asker);
      slot.LoginCancelled = true;
    }
  }
  if (!retry) return false;
  if (Add(slot)) return true;
  result = CURLE_FAILED_INIT;  // Add said why
  return false;
}

void TransferLoop::Finish(Slot& slot, End end, CURLcode result) {
  Transfer& t = slot.Transfer;
  if (slot.Added) curl_multi_remove_handle(S.Multi, t.Easy);  // an unfinished transfer closes its connection
  slot.Added = false;
  S.FlushEvents();
  HttpResponse& response = slot.Response;
  // A 407 to a CONNECT ends the transfer with an error, and is answered all the same.
  if (end == End::Done && RetriedWithLogin(slot, result)) return;

  if (t.Sink && !t.Sink->Finish()) t.SinkFailed = true;
  ReportBodyEnd(slot);
  response.aborted = end == End::Cut;
  response.bodyBytes = t.Received;
  response.transferError = static_cast<int>(result);
  response.secureFailure = result != CURLE_OK && IsSecureFailure(result);
  response.secureRedirectRefused = end == End::Done && t.RefusedSecureRedirect(result);
  if (end == End::TimedOut)
    response.errorText = "read time-out: no data for " + std::to_string(Client.Config.readTimeoutMs) + " ms";
  else if (end == End::Cut)
    response.errorText = "stopped";
  else if (response.errorText.empty() || result != CURLE_FAILED_INIT)
    response.errorText = t.FailureText(result);  // a refusal before the start keeps its own words
  const bool ok = Succeeded(end == End::Cut, end == End::Done && result == CURLE_OK, response, t.SinkFailed);
  // A continued file counts whole: what it held before, and what came.
  FinishedBytes += t.Held + t.Received;
  FinishedTransferred += t.Received;
  FinishedAnnounced += t.Held + (t.HeadersDone && t.BodyWanted ? std::max(response.contentLength, t.Received) : t.Received);

  curl_slist_free_all(slot.Headers);
  slot.Headers = nullptr;
  S.ReleaseHandle(t.Easy, t.BufferSize);
  // The slot goes before the feed hears of it, so that what the feed does
  // next (a question, say) finds the run as it now is.
  const int id = slot.Id;
  const HttpResponse finished = std::move(response);
  Slots.erase(std::find_if(Slots.begin(), Slots.end(), [&](const auto& s) { return s.get() == &slot; }));
  // Whatever is left of a connection broken off, or whose login question was
  // cancelled, is not reused: once nothing else runs, every idle connection closes.
  const bool abandoned = end != End::Done || slot.LoginCancelled;
  if (abandoned && Slots.empty()) {
    S.CloseConnections();
    S.FlushEvents();
  }
  Feed.Finished(id, finished, ok);
}

void TransferLoop::Break(const std::string& reason) {
  for (auto& slot : Slots) slot->Response.errorText = reason;
  NoMore = Broken = true;
  while (!Slots.empty()) Finish(*Slots.back(), End::Broken, CURLE_FAILED_INIT);
}

void TransferLoop::Interrupt() {
  const TransferFeed::Cut cut = S.AbortRequested ? TransferFeed::Cut::All : Feed.Interruption();
  if (cut == TransferFeed::Cut::All) {
    NoMore = true;
    CutWhere([](const Slot&) { return true; });
  } else if (cut == TransferFeed::Cut::Skippable) {
    CutWhere([](const Slot& slot) { return slot.Request.skippable; });
  }
}

void TransferLoop::CutWhere(bool (*which)(const Slot&)) {
  for (std::size_t i = Slots.size(); i-- > 0;)
    if (i < Slots.size() && which(*Slots[i])) Finish(*Slots[i], End::Cut);
}

bool TransferLoop::ReportBodies(Clock::time_point now) {
  bool reported = false;
  for (auto& slot : Slots) {
    const Transfer& t = slot->Transfer;
    if (!slot->Request.sink) continue;
    if (!slot->BodyReported && t.HeadersDone && t.BodyWanted) {
      slot->BodyReported = true;
      Feed.BodyBegins(slot->Id, WholeLength(*slot));
    }
    if (slot->BodyReported && t.Received != slot->ReportedBytes && now - slot->LastReport >= kWorkInterval) {
      slot->ReportedBytes = t.Received;
      slot->LastReport = now;
      Feed.BodyProgress(slot->Id, t.Held + t.Received);
      reported = true;
    }
  }
  return reported;
}

void TransferLoop::ReportBodyEnd(Slot& slot) {
  // Every transfer of a body ends with its end event, a failed one too (an
  // error page, a refused connection), so that no display stays on it.
  if (!slot.Request.sink || slot.BodyEnded) return;
  slot.BodyEnded = true;
  if (!slot.BodyReported) {
    slot.BodyReported = true;
    Feed.BodyBegins(slot.Id, WholeLength(slot));
  }
  if (slot.Transfer.Received != slot.ReportedBytes) Feed.BodyProgress(slot.Id, slot.Transfer.Held + slot.Transfer.Received);
  Feed.BodyEnds(slot.Id);
}

void TransferLoop::EndSilentOnes(Clock::time_point now) {
  const int timeout = Client.Config.readTimeoutMs;
  if (timeout <= 0) return;
  for (std::size_t i = 0; i < Slots.size();) {
    const Transfer& t = Slots[i]->Transfer;
    // One still waiting for a free connection is not silent; libcurl's
    // connect time-out covers the connecting itself.
    if (t.Requested && !t.Paused && now - t.LastActivity > Milliseconds(timeout)) {
      Finish(*Slots[i], End::TimedOut);  // removes it from the slots
      continue;
    }
    ++i;
  }
}

void TransferLoop::Unpause(Clock::time_point now, Clock::time_point& nextDue) {
  for (auto& slot : Slots) {
    Transfer& t = slot->Transfer;
    if (!t.Paused) continue;
    const auto due = Budget.DueFor(static_cast<std::int64_t>(t.PausedSize));
    if (now >= due) {
      t.Paused = false;
      t.LastActivity = now;
      curl_easy_pause(t.Easy, CURLPAUSE_CONT);  // may take the held block, or pause again
      if (t.Paused) nextDue = std::min(nextDue, Budget.DueFor(static_cast<std::int64_t>(t.PausedSize)));
    } else {
      nextDue = std::min(nextDue, due);
    }
  }
}

void TransferLoop::ReportProgress(bool force) {
  const auto now = Clock::now();
  if (!force && now - LastProgress < kWorkInterval) return;
  std::int64_t received = FinishedBytes, announced = FinishedAnnounced, transferred = FinishedTransferred;
  for (const auto& slot : Slots) {
    const Transfer& t = slot->Transfer;
    received += t.Held + t.Received;
    transferred += t.Received;
    if (t.HeadersDone && t.BodyWanted) announced += t.Held + std::max(slot->Response.contentLength, t.Received);
  }
  if (received == ReportedReceived && announced == ReportedAnnounced) return;
  LastProgress = now;
  ReportedReceived = received;
  ReportedAnnounced = announced;
  Feed.Progress(received, announced, transferred);
}

void TransferLoop::Excuse(Clock::time_point askedAt) {
  const auto now = Clock::now();
  if (now - askedAt < kExcusedQuestion) return;
  // Silence before the question still counts, the question's time does not,
  // once: data that came while it was open started the silence anew at its end.
  for (auto& slot : Slots) {
    Clock::time_point& last = slot->Transfer.LastActivity;
    last = last >= askedAt ? now : last + (now - askedAt);
  }
}

TransferLoop::Slot* TransferLoop::SlotOf(CURL* easy) {
  for (auto& slot : Slots)
    if (slot->Transfer.Easy == easy) return slot.get();
  return nullptr;
}
