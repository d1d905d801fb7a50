#include "engine/FileLanding.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "engine/Leftovers.h"
#include "engine/LocalPaths.h"
#include "engine/TargetWriter.h"

namespace {

enum class Existing { Nothing, File, Folder, Link };

// What is at a path: one look, at the name itself.
Existing WhatExists(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Existing::Nothing;
  if (S_ISLNK(info.st_mode)) return Existing::Link;
  return S_ISDIR(info.st_mode) ? Existing::Folder : Existing::File;
}

bool IsWholeFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file was skipped because something of the name `at` exists: kept on
// disk only where that is a file (a dangling link, a pipe or a device is none).
void SkippedAsExisting(FileResult& result, const std::string& at) {
  result.outcome = FileOutcome::Skipped;
  result.reason = "the file exists";
  result.path = at;
  result.onDisk = IsWholeFile(at);
}

}  // namespace

void FileLanding::Start(FileExistsChoice choice, bool serverNames) {
  Choice = choice;
  ServerNames = serverNames;
  FoldersMade.clear();
  PartialsKept.clear();
  FoldersSwept.clear();
}

void FileLanding::SweepOnce(const std::string& folder) {
  // A folder this run made holds nothing of an earlier one.
  if (FoldersMade.count(folder) || !FoldersSwept.insert(folder).second) return;
  const Leftovers::Sweep sweep = Leftovers::SweepFolder(folder);
  for (const std::string& partial : sweep.adopted)
    Observer.AddLogLine("Partial file " + partial + " taken over from a run that ended without finishing it");
  for (const std::string& file : sweep.removed)
    Observer.AddLogLine("Removed " + file + ", left by a run that ended without finishing it");
}

FileLanding::Preparation FileLanding::Prepare(const QueuedFile& file, TargetWriter& writer) {
  const std::string& path = file.path;
  SweepOnce(path.substr(0, path.rfind('/')));
  const auto cannotAccess = [&](const std::string& reason) {
    Observer.AddLogLine("Could'nt Access file " + path + " : it may be in use");
    Tally.Record(file.row, {file.url, FileOutcome::Failed, -1, reason, 0, path});
  };

  // A folder of that name (or a URL that names a folder) can never be replaced by the file.
  const Existing existing = path.back() == '/' ? Existing::Folder : WhatExists(path);
  if (existing == Existing::Folder) {
    cannotAccess("not requested: a folder of that name is in the way");
    return Preparation::Handled;
  }
  // A file is never written, nor renamed, through a link: whatever it
  // points at (a file outside the folder, say) stays as it is, and so does
  // the link. Where the file would be skipped anyway, it is skipped as before.
  const auto linkInTheWay = [&] {
    Observer.AddLogLine("****" + path + " is a symbolic link and stays as it is");
    Tally.Record(file.row, {file.url, FileOutcome::Failed, -1, "not requested: a symbolic link of that name is in the way", 0, path});
    return Preparation::Handled;
  };
  if (existing == Existing::Link && Choice == FileExistsChoice::Overwrite) return linkInTheWay();
  if (existing != Existing::Nothing && Choice != FileExistsChoice::Overwrite) {
    const auto skip = [&] {
      FileResult result{file.url, FileOutcome::Skipped, -1, "", 0, path};
      SkippedAsExisting(result, path);
      Tally.Record(file.row, result);
    };
    if (Choice == FileExistsChoice::Skip) {
      skip();
      return Preparation::Handled;
    }
    // The status line names the file asked about, not a transfer before it.
    Observer.SetLabel(RunLabel::Status, "File Already Exists: " + path);
    const FileExistsAnswer answer = Observer.FileExistsPrompt(path);
    if (answer == FileExistsAnswer::No) {
      skip();
      return Preparation::Handled;
    }
    if (answer == FileExistsAnswer::Cancel) return Preparation::Cancel;
    if (existing == Existing::Link) return linkInTheWay();
  }
  std::string error;
  const bool partialPossible = !FoldersMade.count(path.substr(0, path.rfind('/'))) || PartialsKept.count(path);
  if (!writer.Open(path, existing != Existing::Nothing, partialPossible, error)) {
    cannotAccess("not requested: " + error);
    return Preparation::Handled;
  }
  FoldersMade.insert(writer.CreatedFolders().begin(), writer.CreatedFolders().end());
  // Where files are skipped, one the answer names anew is skipped before its body when that name is taken.
  if (ServerNames && Choice == FileExistsChoice::Skip)
    writer.RefuseBodyWhen([this, file](const HttpResponse& response) {
      const std::string landing = LandingPath(file, response);
      return landing != file.path && WhatExists(landing) != Existing::Nothing;
    });
  return Preparation::Request;
}

void FileLanding::LogGetting(const QueuedFile& file, const TargetWriter& writer) {
  Observer.AddLogLine("Getting " + LocalPaths::MaskPassword(file.url) + " TO " + file.path);
  if (writer.ResumeFrom() > 0)
    Observer.AddLogLine("Partial file " + TargetWriter::PartialName(file.path) + ": resuming at " +
                        std::to_string(writer.ResumeFrom()) + " bytes");
}

bool FileLanding::SetAside(const QueuedFile& file, TargetWriter& writer, const HttpResponse& response) {
  if (writer.BytesWritten() > 0 && response.statusCode >= 200 && response.statusCode < 300) {
    if (writer.KeepPartial(response)) {
      PartialsKept.insert(file.path);
      return true;
    }
    if (writer.ForeignPartial()) LogForeignPartial(file.path);
  }
  writer.Discard();
  // A partial file it was continuing stays as it was.
  return writer.Resuming();
}

void FileLanding::RecordSetAside(const QueuedFile& file, bool partialKept, bool skippedByUser) {
  FileResult result{file.url, FileOutcome::Failed, -1, "stopped while waiting to try again", 0, file.path};
  if (skippedByUser) {
    result.outcome = FileOutcome::Skipped;
    result.byUser = true;
    result.reason = "skipped";
  } else if (partialKept) {
    result.outcome = FileOutcome::Partial;
  }
  if (partialKept) result.path = TargetWriter::PartialName(file.path);
  Tally.Record(file.row, result);
}

bool FileLanding::StartOver(const QueuedFile& file, TargetWriter& writer) {
  const TargetWriter::Refusal refusal = writer.Refused();
  if (refusal != TargetWriter::Refusal::RangeElsewhere && refusal != TargetWriter::Refusal::OtherVersion) return false;
  writer.DropPartial();
  Observer.AddLogLine(TargetWriter::PartialName(file.path) +
                      (refusal == TargetWriter::Refusal::RangeElsewhere
                           ? ": the server does not honour ranges (its part starts elsewhere); starting over"
                           : ": the server's part is of another version; starting over"));
  return true;
}

void FileLanding::LogForeignPartial(const std::string& path) {
  Observer.AddLogLine("****" + TargetWriter::PartialName(path) + " is not Quarrow's and stays as it is; what arrived for " +
                      path + " was dropped");
}

std::string FileLanding::LandingPath(const QueuedFile& file, const HttpResponse& response) const {
  if (!ServerNames) return file.path;
  const std::string name =
      LocalPaths::NameFromAnswer(response.effectiveUrl, response.redirects > 0, response.Header("Content-Disposition"), file.listed);
  if (name.empty()) return file.path;
  return file.path.substr(0, file.path.rfind('/') + 1) + name;
}

bool FileLanding::MayLandAs(const std::string& landing, FileResult& result, bool& replace) {
  const Existing existing = WhatExists(landing);
  // Nothing there: nothing is replaced either, should another transfer land there first.
  replace = Choice == FileExistsChoice::Overwrite;
  if (existing == Existing::Nothing) return true;
  result.path = landing;
  if (existing == Existing::Folder || existing == Existing::Link) {
    result.reason = existing == Existing::Folder ? "the file could not take its name: a folder of that name is in the way"
                                                 : "the file could not take its name: a symbolic link of that name is in the way";
    Observer.AddLogLine("****" + landing + (existing == Existing::Folder ? " is a folder" : " is a symbolic link") +
                        " and stays as it is; what arrived was dropped");
    return false;
  }
  if (Choice == FileExistsChoice::Ask) {
    Observer.SetLabel(RunLabel::Status, "File Already Exists: " + landing);
    replace = Observer.FileExistsPrompt(landing) == FileExistsAnswer::Yes;  // Cancel keeps the file, as No does
  }
  if (replace) return true;
  SkippedAsExisting(result, landing);
  return false;
}

FileOutcome FileLanding::Settle(const QueuedFile& file, TargetWriter& writer, const HttpResponse& response, bool ok,
                                bool stopped) {
  const std::string& path = file.path;
  // Only a whole body takes the target's name; a cut one is kept aside.
  FileResult result{file.url, FileOutcome::Failed, response.statusCode, response.errorText, writer.BytesWritten(), path};
  result.secureRefused = response.secureRedirectRefused;
  if (writer.Refused() == TargetWriter::Refusal::NameTaken) {
    // Skipped at the answer's headers: the name it gives is taken.
    writer.Discard();
    SkippedAsExisting(result, LandingPath(file, response));
    Tally.Record(file.row, result);
    return result.outcome;
  }
  // A continued file whose part ended before the resource's end is cut, not whole.
  const bool shortPart = ok && !response.aborted && !writer.Whole();
  if (shortPart) result.reason = "the server sent less than the rest of the file";
  if (writer.Refused() == TargetWriter::Refusal::UnaskedPart)
    result.reason = "the server sent a part of the file nobody asked for";
  const bool cut = !ok || response.aborted || shortPart;
  // A transfer broken off while the run goes on was the user's Skip: the
  // file is skipped, not failed, and keeps what came as a partial file.
  const bool skippedByUser = response.aborted && !stopped;
  if (skippedByUser) {
    result.outcome = FileOutcome::Skipped;
    result.byUser = true;
    result.reason = "skipped";
    if (writer.BytesWritten() > 0 && response.statusCode >= 200 && response.statusCode < 300) {
      if (const std::optional<std::int64_t> kept = writer.KeepPartial(response)) {
        result.path = TargetWriter::PartialName(path);
        PartialsKept.insert(path);
        Observer.AddLogLine("Partial file kept: " + result.path + " holds " + std::to_string(*kept) + " bytes");
      } else if (writer.ForeignPartial()) {
        LogForeignPartial(path);
      }
    } else {
      writer.Discard();
    }
  } else if (!cut) {
    const std::string landing = LandingPath(file, response);
    bool replace = true;
    if (landing != path && !MayLandAs(landing, result, replace)) {
      writer.Discard();
    } else if (writer.CompleteAs(landing, replace)) {
      result.outcome = FileOutcome::Arrived;
      result.onDisk = true;
      result.path = landing;
      if (landing != path) Observer.AddLogLine("Saved as " + landing + ", the name the server gave");
    } else if (landing != path && errno == EEXIST) {
      // Another transfer of this run landed a file of that name first.
      SkippedAsExisting(result, landing);
    } else {
      Observer.AddLogLine("Could'nt Access file " + path + " : it may be in use");
      result.reason = "the file could not take its name";
    }
  } else if (writer.BytesWritten() > 0 && response.statusCode >= 200 && response.statusCode < 300) {
    if (result.reason.empty()) result.reason = "the transfer was cut off";
    if (const std::optional<std::int64_t> kept = writer.KeepPartial(response)) {
      result.outcome = FileOutcome::Partial;
      result.path = TargetWriter::PartialName(path);
      PartialsKept.insert(path);
      Observer.AddLogLine("Partial file kept: " + result.path + " holds " + std::to_string(*kept) + " bytes");
    } else if (writer.ForeignPartial()) {
      LogForeignPartial(path);
      result.reason += "; " + TargetWriter::PartialName(path) + " is not Quarrow's, so what arrived was dropped";
    } else if (!writer.NothingHeld()) {
      result.reason += "; what arrived could not be kept under a longer name";
    }
  } else if (writer.Resuming() && response.statusCode == 416 && writer.HoldsWhole(response)) {
    // Nothing is left to continue: the partial file is the whole resource.
    if (writer.CompleteAsHeld()) {
      result.outcome = FileOutcome::Arrived;
      result.onDisk = true;
      result.reason.clear();
    }
  } else if (writer.Resuming() && response.statusCode == 416) {
    // The server will not continue this partial file: it goes, and the next run starts afresh.
    writer.DropPartial();
    result.reason = "HTTP status 416: the partial file could not be continued and was removed";
  } else {
    writer.Discard();
    if (result.reason.empty()) result.reason = "HTTP status " + std::to_string(response.statusCode);
  }
  // A Stop that came before any data leaves nothing to report for the file.
  if (!(response.aborted && stopped && result.bytes == 0)) Tally.Record(file.row, result);
  return result.outcome;
}
