// Several requests at once on the client's multi handle, on the caller's
// thread: the feed hands out requests while fewer than the limit run, every
// transfer keeps its own handle, response and body, and they share the
// connections (at most the limit a host), the cookies and the throttle.
#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/HttpClient.h"
#include "engine/HttpClientImpl.h"

using namespace HttpInternals;

class ParallelRun {
 public:
  ParallelRun(HttpClient& client, int maxTransfers, ParallelFeed& feed)
      : Client(client), S(*client.Self), Limit(std::max(maxTransfers, 1)), Feed(feed) {}

  // False when libcurl could not go on with the transfers.
  bool Run();
  // Moves the running transfers' data along while the caller waits for an
  // answer; completions wait until the run goes on.
  void KeepMoving();

 private:
  struct Slot {
    explicit Slot(HttpClient& client, CURL* easy) : Transfer(client, easy, Response), Set{easy} {}
    HttpResponse Response;
    HttpInternals::Transfer Transfer;
    OptionSetter Set;
    ParallelRequest Request;
    int Id = 0;
    std::string Target;
    curl_slist* Headers = nullptr;
    std::pair<std::string, std::string> ServerLogin, ProxyLogin;
    int Prompts = 0;
    bool Added = false;
  };
  enum class End { Done, Cut, TimedOut };

  bool StartNext();
  bool Add(Slot& slot);
  void Finish(Slot& slot, End end, CURLcode result = CURLE_OK);
  void CutAll();
  void Unpause(Clock::time_point now, Clock::time_point& nextDue);
  void ReportProgress(bool force);
  // Time spent in a question (a file exists, a login) is no silence of the servers.
  void Excuse(Clock::duration asked);
  Slot* SlotOf(CURL* easy);

  HttpClient& Client;
  HttpClient::Impl& S;
  const int Limit;
  ParallelFeed& Feed;
  Throttle Budget;  // one budget for the sum of the transfers
  std::vector<std::unique_ptr<Slot>> Slots;
  bool NoMore = false;
  bool Broken = false;
  std::set<std::string> LoginsRefused;  // servers and proxies whose login question was cancelled in this run
  std::int64_t FinishedBytes = 0;
  std::int64_t FinishedAnnounced = 0;  // what the finished bodies announced: more than came, for a cut one
  std::int64_t ReportedReceived = -1, ReportedAnnounced = -1;
  Clock::time_point LastProgress{}, LastPump = Clock::now();
};

bool HttpClient::GetParallel(int maxTransfers, ParallelFeed& feed) {
  if (Self->InRequest) return false;  // one request or run at a time
  ParallelRun run(*this, maxTransfers, feed);
  Self->Parallel = &run;
  const bool went = run.Run();
  Self->Parallel = nullptr;
  return went;
}

void HttpClient::KeepTransfersMoving() {
  if (Self->Parallel) Self->Parallel->KeepMoving();
}

void ParallelRun::KeepMoving() {
  int running = 0;
  curl_multi_perform(S.Multi, &running);
  // The time of the question is no silence of the servers.
  for (auto& slot : Slots) slot->Transfer.LastActivity = Clock::now();
}

bool ParallelRun::Run() {
  S.InRequest = true;
  S.AbortRequested = false;
  curl_multi_setopt(S.Multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(Limit));
  const HttpSettings& config = Client.Config;
  for (;;) {
    // A feed with nothing to start now may have more once a running file ends.
    while (!NoMore && static_cast<int>(Slots.size()) < Limit)
      if (!StartNext()) break;
    if (Slots.empty()) break;

    int running = 0;
    if (const CURLMcode performed = curl_multi_perform(S.Multi, &running); performed != CURLM_OK) {
      // The multi handle cannot go on: every transfer fails with the reason.
      const std::string reason = std::string("libcurl failed during the transfer: ") + curl_multi_strerror(performed);
      for (auto& slot : Slots) slot->Response.errorText = reason;
      NoMore = Broken = true;
      CutAll();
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
    if (config.readTimeoutMs > 0)
      for (std::size_t i = 0; i < Slots.size();) {
        Slot& slot = *Slots[i];
        if (!slot.Transfer.Paused && now - slot.Transfer.LastActivity > Milliseconds(config.readTimeoutMs)) {
          Finish(slot, End::TimedOut);  // removes it from the slots
          continue;
        }
        ++i;
      }
    ReportProgress(false);

    Clock::time_point nextDue = now + kPollInterval;
    Budget.LimitCredit(now);
    Unpause(now, nextDue);
    if (Clock::now() - LastPump >= kPumpInterval) {
      LastPump = Clock::now();
      Client.Observer.Pump();
      const ParallelFeed::Cut cut = Feed.Interruption();
      if (cut == ParallelFeed::Cut::All || S.AbortRequested) NoMore = true;
      if (cut != ParallelFeed::Cut::None || S.AbortRequested) CutAll();
      continue;
    }
    // A freed slot takes its next request at once: waiting first would
    // leave it idle for as long as the others take to answer.
    if (slotFreed && !NoMore) continue;
    const bool anyRunning = std::any_of(Slots.begin(), Slots.end(), [](const auto& slot) { return !slot->Transfer.Paused; });
    const auto wait = std::chrono::duration_cast<Milliseconds>(std::max(nextDue - Clock::now(), Clock::duration::zero()));
    if (anyRunning)
      curl_multi_poll(S.Multi, nullptr, 0, static_cast<int>(std::min(wait, kPollInterval).count()), nullptr);
    else if (!Slots.empty())
      std::this_thread::sleep_for(std::min<Clock::duration>(wait, kPumpInterval));
  }
  ReportProgress(true);
  curl_multi_setopt(S.Multi, CURLMOPT_MAX_HOST_CONNECTIONS, 0L);
  S.FlushEvents();
  S.InRequest = false;
  S.AbortRequested = false;
  return !Broken;
}

bool ParallelRun::StartNext() {
  ParallelRequest request;
  int id = 0;
  const auto asked = Clock::now();
  const bool given = Feed.Next(request, id);
  Excuse(Clock::now() - asked);
  if (!given) return false;
  auto slot = std::make_unique<Slot>(Client, S.NewHandle());
  slot->Request = std::move(request);
  slot->Id = id;
  slot->Target = RequestTarget(slot->Request.url);
  slot->Headers =
      S.SetRequestOptions(slot->Transfer, slot->Set, slot->Target, true, slot->Request.fields, Budget);
  slot->ServerLogin = S.ServerLoginFor(slot->Request.fields, slot->Target);
  slot->ProxyLogin = S.ProxyLogin();
  Slots.push_back(std::move(slot));
  if (!Add(*Slots.back())) Finish(*Slots.back(), End::Done, CURLE_FAILED_INIT);
  return true;
}

bool ParallelRun::Add(Slot& slot) {
  S.SetLogins(slot.Transfer, slot.Set, slot.Target, slot.ServerLogin, slot.ProxyLogin);
  slot.Transfer.BeginAttempt(slot.Request.sink);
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

void ParallelRun::Finish(Slot& slot, End end, CURLcode result) {
  Transfer& t = slot.Transfer;
  if (slot.Added) curl_multi_remove_handle(S.Multi, t.Easy);  // an unfinished transfer closes its connection
  slot.Added = false;
  S.FlushEvents();
  HttpResponse& response = slot.Response;

  // Basic credentials on 401 and 407: a login another transfer's question
  // brought meanwhile is taken without asking; otherwise the question is
  // asked (once a run for a server or proxy whose question was cancelled)
  // and the request repeated on the same slot.
  if (end == End::Done && result == CURLE_OK && (response.statusCode == 401 || response.statusCode == 407) &&
      slot.Prompts < kMaxCredentialPrompts) {
    const bool proxy = response.statusCode == 407;
    const std::string asker = proxy ? S.ProxyKey() : LoginKeyOf(slot.Target);
    auto& login = proxy ? slot.ProxyLogin : slot.ServerLogin;
    const auto known = proxy ? S.ProxyLogin() : S.ServerLoginFor(HttpRequestFields{}, slot.Target);
    bool retry = false;
    if (!known.first.empty() && known != login) {
      login = known;
      retry = true;
    } else if (!LoginsRefused.count(asker)) {
      ++slot.Prompts;
      const auto asked = Clock::now();
      retry = S.AskLogin(response, slot.Target, slot.ServerLogin, slot.ProxyLogin);
      Excuse(Clock::now() - asked);
      if (!retry && (response.statusCode == 401 || !Client.Config.proxyServer.empty())) LoginsRefused.insert(asker);
    }
    if (retry) {
      if (Add(slot)) return;
      result = CURLE_FAILED_INIT;  // Add said why
    }
  }

  if (t.Sink && !t.Sink->Finish()) t.SinkFailed = true;
  response.aborted = end == End::Cut;
  response.bodyBytes = t.Received;
  response.transferError = static_cast<int>(result);
  response.secureFailure = result != CURLE_OK && IsSecureFailure(result);
  if (end == End::TimedOut)
    response.errorText = "read time-out: no data for " + std::to_string(Client.Config.readTimeoutMs) + " ms";
  else if (end == End::Cut && response.errorText.empty())
    response.errorText = "stopped";
  else if (end == End::Done && !(result == CURLE_FAILED_INIT && !response.errorText.empty()))
    response.errorText = t.FailureText(result);
  const bool success = response.statusCode >= 200 && response.statusCode < 300;
  const bool ok = end == End::Cut ? success : (result == CURLE_OK && end == End::Done && !t.SinkFailed && success);
  FinishedBytes += t.Received;
  FinishedAnnounced += t.HeadersDone && t.BodyWanted ? std::max(response.contentLength, t.Received) : t.Received;

  curl_easy_setopt(t.Easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(t.Easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(slot.Headers);
  S.ReleaseHandle(t.Easy);
  // The slot goes before the feed hears of it, so that what the feed does
  // next (a question, say) finds the run as it now is.
  const int id = slot.Id;
  const HttpResponse finished = std::move(response);
  Slots.erase(std::find_if(Slots.begin(), Slots.end(), [&](const auto& s) { return s.get() == &slot; }));
  Feed.Finished(id, finished, ok);
}

void ParallelRun::CutAll() {
  while (!Slots.empty()) Finish(*Slots.back(), End::Cut);
}

void ParallelRun::Unpause(Clock::time_point now, Clock::time_point& nextDue) {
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

void ParallelRun::ReportProgress(bool force) {
  const auto now = Clock::now();
  if (!force && now - LastProgress < kWorkInterval) return;
  std::int64_t received = FinishedBytes, announced = FinishedAnnounced;
  for (const auto& slot : Slots) {
    received += slot->Transfer.Received;
    if (slot->Transfer.HeadersDone && slot->Transfer.BodyWanted)
      announced += std::max(slot->Response.contentLength, slot->Transfer.Received);
  }
  if (received == ReportedReceived && announced == ReportedAnnounced) return;
  LastProgress = now;
  ReportedReceived = received;
  ReportedAnnounced = announced;
  Feed.Progress(received, announced);
}

void ParallelRun::Excuse(Clock::duration asked) {
  if (asked < Milliseconds(100)) return;
  for (auto& slot : Slots) slot->Transfer.LastActivity += asked;
}

ParallelRun::Slot* ParallelRun::SlotOf(CURL* easy) {
  for (auto& slot : Slots)
    if (slot->Transfer.Easy == easy) return slot.get();
  return nullptr;
}
