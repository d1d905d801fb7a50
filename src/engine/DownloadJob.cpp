#include "engine/DownloadJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/LocalPaths.h"
#include "text/StringFunctions.h"
#include "text/SectionFunctions.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace {

// Even a generous limit must not let one row fill the memory.
constexpr std::int64_t kLargestExpansion = static_cast<std::int64_t>(SectionFunctions::kExpansionCeiling);

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Closes the target file whichever way a request ends.
class TargetFile {
 public:
  explicit TargetFile(const std::string& path)
      : Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~TargetFile() { Close(); }
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  bool IsOpen() const { return Descriptor >= 0; }
  int Fd() const { return Descriptor; }
  void Close() {
    if (Descriptor >= 0) ::close(Descriptor);
    Descriptor = -1;
  }

 private:
  int Descriptor;
};

}  // namespace

DownloadJob::DownloadJob(HttpClient& client, DownloadObserver& observer, RunState& state)
    : Client(client), Observer(observer), State(state) {}

bool DownloadJob::PrepareRun(const std::string& emptyListMessage) {
  State.DownloadQueue.clear();
  State.PageLinks.clear();
  Observer.SetLabel(RunLabel::Status, "-");
  Observer.SetLabel(RunLabel::Bytes, "-");
  Observer.SetLabel(RunLabel::Count, "-");
  Observer.SetLabel(RunLabel::Duplicates, "");
  for (int row = 0, rows = Observer.RowCount(); row < rows; ++row)
    if (!Observer.RowItems(row).empty()) Observer.SetRowItems(row, "");
  Observer.ShowMainTab();
  State.StopRequested = false;
  State.SkipRequested = false;

  Settings = Observer.CurrentSettings();
  const std::string& directory = Settings.downloadDirectory;
  if (!IsDirectory(directory)) {
    Observer.ShowError("Bad Output Directory",
                       "The directory \"" + directory + "\" does not exist. Cancelling download.");
    return false;
  }
  if (Observer.RowCount() == 0) {
    Observer.ShowError("Error", emptyListMessage);
    return false;
  }
  State.SaveDir = directory.back() == '/' ? directory : directory + "/";
  Observer.ApplyConnectionSettings();
  return true;
}

std::string DownloadJob::MakeLocalPath(const std::string& url) {
  const std::string path = State.SaveDir + LocalPaths::RelativePathFor(url);
  LocalPaths::CreateParentFolders(path);
  return path;
}

std::string DownloadJob::MakeListedLocalPath(const std::string& url) {
  const std::string path = State.SaveDir + LocalPaths::ListedRelativePathFor(url);
  LocalPaths::CreateParentFolders(path);
  return path;
}

void DownloadJob::SetReferer(const std::string& url) {
  switch (Settings.referer) {
    case RefererMode::Blank: Client.Request().referer.clear(); break;
    case RefererMode::AutoSpoof: Client.Request().referer = UrlFunctions::ExtractUrlDirectory(url); break;
    case RefererMode::Constant: Client.Request().referer = Settings.constantReferer; break;
  }
}

bool DownloadJob::IsWantedFileType(const std::string& extension) const {
  if (Settings.allFileTypes) return true;
  std::string wanted = extension;
  if (!Settings.caseSensitiveTypes) std::transform(wanted.begin(), wanted.end(), wanted.begin(), TextBasics::FoldCase);
  return std::find(Settings.fileTypes.begin(), Settings.fileTypes.end(), wanted) != Settings.fileTypes.end();
}

void DownloadJob::EndLocked(Variant variant) {
  if (variant == Variant::ListedFiles) Client.Disconnect();
  Observer.SetBusy(false);
}

void DownloadJob::DownloadQueued(Variant variant) {
  const bool listed = variant == Variant::ListedFiles;
  const std::size_t count = State.DownloadQueue.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string url = State.DownloadQueue[i];
    SetReferer(url);
    State.SkipRequested = false;
    const std::string path =
        listed ? LocalPaths::WithTextExtension(MakeListedLocalPath(url), url) : MakeLocalPath(url);

    if (Exists(path)) {
      const int action = Settings.fileExistsAction;
      if (action == 2) continue;
      if (action != 0) {  // "Ask me what to do", and any stored value outside the options
        const FileExistsAnswer answer = Observer.FileExistsPrompt(path);
        if (answer == FileExistsAnswer::No) continue;
        if (answer == FileExistsAnswer::Cancel) {
          EndLocked(variant);
          return;
        }
      }
    }
    TargetFile file(path);
    if (!file.IsOpen()) {
      Observer.AddLogLine("Could'nt Access file " + path + " : it may be in use");
      Observer.OnFileFinished(url, false);
      continue;
    }

    Observer.SetLabel(RunLabel::Status, "Downloading: " + url);
    Observer.AddLogLine("Getting " + LocalPaths::MaskPassword(url) + " TO " + path);
    Observer.SetLabel(RunLabel::Count, std::to_string(i + 1) + "/" + std::to_string(count));
    if (listed) Observer.ProcessMessages();

    Client.Request().username = UrlFunctions::ExtractUrlUserName(url);
    Client.Request().password = UrlFunctions::ExtractUrlPassword(url);
    bool ok = true;
    if (listed && !Client.Request().username.empty()) ok = Client.Head(url);
    if (ok) {
      FileSink sink(file.Fd());
      ok = Client.Get(url, sink);
    }

    Observer.OnFileFinished(url, ok && !Client.Response().aborted);
    if (ok) {
      file.Close();
      if (State.StopRequested) {
        EndLocked(variant);
        return;
      }
      if (State.SkipRequested) Client.Disconnect();
      continue;
    }
    const int status = Client.Response().statusCode;
    if (listed) {
      Observer.AddLogLine("****Failed -> " + std::to_string(status));
      Client.Disconnect();
    } else if (status == 404) {
      Observer.AddLogLine("**Error 404 Not Found: " + LocalPaths::MaskPassword(url));
    }
    file.Close();
    if (State.StopRequested) {
      Observer.SetBusy(false);
      return;
    }
  }

  // The end of a run that went through the whole queue.
  if (listed) {
    Observer.SetSkipEnabled(false);
    State.DownloadQueue.clear();
    Client.Disconnect();
    Observer.SetStatusPanel(0, "Disconnected");
  } else {
    State.PageLinks.clear();
    State.DownloadQueue.clear();
  }
  Observer.SetBusy(false);
}

void DownloadJob::DownloadListedFiles() {
  if (!PrepareRun(kNoFilesMessage)) return;

  for (int row = Observer.RowCount() - 1; row >= 0; --row)
    if (!TextBasics::StartsWithNoCase(Observer.RowCaption(row), "http://")) Observer.DeleteRow(row);

  const std::int64_t limit = std::min(Settings.maxExpand, kLargestExpansion);
  for (int row = 0, rows = Observer.RowCount(); row < rows; ++row) {
    const std::string url = Observer.RowCaption(row);
    const std::int64_t size = SectionFunctions::ExpansionCount(url);
    const auto tooLarge = [&] {
      Observer.SetRowItems(row, "Expansion Too Large");
      Observer.SetRowImage(row, 2);
    };
    if (Settings.expandSections && (size > Settings.maxExpand || size < 0 || size > kLargestExpansion)) {
      tooLarge();
    } else if (Settings.expandSections && SectionFunctions::SectionsValid(url)) {
      // The count does not bound the expansion when sections overlap: the
      // limit is checked again as the URLs are made.
      auto urls = SectionFunctions::ExpandUrlSections(url, static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
      if (!urls) {
        tooLarge();
        continue;
      }
      Observer.SetRowItems(row, std::to_string(urls->size()));
      State.DownloadQueue.insert(State.DownloadQueue.end(), std::make_move_iterator(urls->begin()),
                                 std::make_move_iterator(urls->end()));
    } else {
      State.DownloadQueue.push_back(url);
      Observer.SetRowItems(row, "1");
    }
  }

  Observer.SetBusy(true);
  DownloadQueued(Variant::ListedFiles);
}

void DownloadJob::DownloadHyperlinkedFiles() { ScanPages(false); }

void DownloadJob::DownloadEmbeddedImages() { ScanPages(true); }

void DownloadJob::ScanPages(bool images) {
  if (!PrepareRun(kNoPagesMessage)) return;
  std::int64_t duplicates = 0;
  for (int row = 0, rows = Observer.RowCount(); row < rows; ++row) {
    if (State.StopRequested) {
      Observer.SetBusy(false);
      return;
    }
    State.CurrentPageUrl = Observer.RowCaption(row);
    const std::string& page = State.CurrentPageUrl;
    Observer.SetLabel(RunLabel::Status, "Scanning: " + page);
    Observer.ProcessMessages();

    if (images)
      Client.Request().referer = page;  // an image scan presents the page itself
    else
      SetReferer(page);
    Client.Request().username = UrlFunctions::ExtractUrlUserName(page);
    Client.Request().password = UrlFunctions::ExtractUrlPassword(page);

    Client.ClearResponse();
    if (!Client.Head(page)) {
      Observer.SetRowItems(row, "Error: " + std::to_string(Client.Response().statusCode));
      Client.Disconnect();
      continue;
    }
    const std::string contentType = Client.Response().contentType;
    if (TextBasics::FindNoCase(contentType, "text/html") == std::string::npos) {
      Observer.SetRowItems(row, "Error: Wrong content type: " + contentType);
      continue;
    }
    if (images) Client.Disconnect();

    Observer.SetBusy(true);
    if (images) {
      // Once set, these stay for every later request of the session.
      Client.Request().extraHeaders["Cache-Control"] = "no-cache";
      Client.Request().extraHeaders["Pragma"] = "no-cache";
    }
    Client.ClearResponse();
    std::string text;
    if (!Client.GetText(page, text)) {
      Observer.SetRowItems(row, "Error: " + std::to_string(Client.Response().statusCode));
      Client.Disconnect();
      continue;
    }
    text = StringFunctions::CollapseSpaces(StringFunctions::RemoveLineBreaks(text));

    std::vector<std::string> tags = images ? UrlFunctions::FindImageTags(text) : UrlFunctions::FindLinkTags(text);
    // Addresses read, javascript links dropped, the rest resolved and (for
    // hyperlinks) filtered by type; page order is kept.
    std::vector<std::string>& links = State.PageLinks;
    links.clear();
    links.reserve(tags.size());
    for (const std::string& tag : tags) {
      std::string value = images ? UrlFunctions::ExtractSrcValue(tag) : UrlFunctions::ExtractHrefValue(tag);
      if (TextBasics::StartsWithNoCase(value, "javascript:")) continue;
      std::string resolved = UrlFunctions::ResolveRelativeUrl(value, page);
      if (!images && !IsWantedFileType(LocalPaths::LinkExtension(resolved))) continue;
      links.push_back(std::move(resolved));
    }
    Observer.SetRowItems(row, std::to_string(links.size()));
    duplicates += static_cast<std::int64_t>(links.size());
    StringFunctions::RemoveDuplicates(links);
    duplicates -= static_cast<std::int64_t>(links.size());
    State.DownloadQueue.insert(State.DownloadQueue.end(), links.begin(), links.end());
  }
  Observer.SetLabel(RunLabel::Duplicates, std::to_string(duplicates));
  DownloadQueued(Variant::Page);
}
