// Where one queued file's body goes on its way to its target. A new file is
// written to a private temporary file beside the target (a name no URL can
// map to) and renamed over the target only when the transfer completed, so
// a target is always a whole copy of what a server sent. An interrupted
// transfer keeps what arrived as "<target>.part", with the response's
// validator (strong entity tag, or Last-Modified) in an extended attribute;
// the next run continues that file with a Range request guarded by If-Range.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BodySink.h"
#include "engine/ResumeRules.h"

struct HttpResponse;

class TargetWriter {
 public:
  // Prepares the landing for `target`: resumes "<target>.part" when it
  // exists with a validator and the target does not, else creates a fresh
  // temporary file. Folders the target needs are created; those created
  // here are removed again by Discard() when they stay empty. False when
  // nothing could be created (the reason in `error`). `partialPossible`
  // false spares the look for a partial file where none can be (a folder
  // this run made and has left no partial file in).
  bool Open(const std::string& target, bool targetExists, bool partialPossible, std::string& error);
  // The folders Open made, outermost first.
  const std::vector<std::string>& CreatedFolders() const { return createdFolders; }
  // `bufferSize`: the most the file's writes are gathered into before they go to disk.
  explicit TargetWriter(std::size_t writeBuffer = kDefaultBuffer);
  ~TargetWriter();
  static constexpr std::size_t kDefaultBuffer = std::size_t{1} << 20;
  TargetWriter(const TargetWriter&) = delete;
  TargetWriter& operator=(const TargetWriter&) = delete;

  // The byte to ask from and the validator to send, when resuming.
  std::int64_t ResumeFrom() const { return resumeFrom; }
  const std::string& Validator() const { return validator; }
  BodySink& Sink();
  // Bytes this transfer added to the file.
  std::int64_t BytesWritten() const;

  // A 416 whose Content-Range ("bytes */TOTAL") says the resource is as
  // long as the partial file: it holds the whole file already.
  bool HoldsWhole(const HttpResponse& response) const;
  // The partial file takes the target's name as it is.
  bool CompleteAsHeld();
  // Whether what the transfer wrote makes the whole file: false for a
  // continued file whose part ended before the resource's end.
  bool Whole() const;
  // The transfer completed: the file replaces the target. False when it
  // cannot (a folder of that name, no permission).
  bool Complete() { return CompleteAs(targetPath, true); }
  // As Complete, under another name in the target's folder (the name the
  // server's answer gave). Without `replace`, a file of that name (one that
  // another transfer landed meanwhile) is never replaced: false, with errno EEXIST.
  bool CompleteAs(const std::string& target, bool replace);
  // The transfer was cut after data arrived: keep it as "<target>.part" with
  // the validator of `response`. The size the partial file holds; nothing
  // when it could not be kept (a name with no room for ".part"; a file of
  // that name that is not Quarrow's: then ForeignPartial(); no byte written
  // to disk: then NothingHeld()).
  std::optional<std::int64_t> KeepPartial(const HttpResponse& response);
  // Nothing usable arrived: the temporary file and the folders made for it
  // go; a partial file being resumed stays as it was.
  void Discard();
  // The partial file being resumed cannot be continued (the server refused
  // its range): it goes, so that the next run starts afresh.
  void DropPartial();
  bool Resuming() const { return resuming; }
  bool ForeignPartial() const { return foreignPartial; }
  // KeepPartial found no byte of the transfer on disk.
  bool NothingHeld() const { return nothingHeld; }

  // Why the body was refused at its start, when it was: a part of the
  // resource that nobody asked for, one starting elsewhere than the
  // partial file ends, or one of another version than the partial file's.
  // Or the answer names the file anew and a file of that name is to be kept
  // (RefuseBodyWhen).
  enum class Refusal { None, UnaskedPart, RangeElsewhere, OtherVersion, NameTaken };
  Refusal Refused() const { return refusal; }
  // Asked when the body begins: true ends the transfer before a byte is
  // written, as Refusal::NameTaken.
  void RefuseBodyWhen(std::function<bool(const HttpResponse&)> test) { refuseBody = std::move(test); }

  static std::string PartialName(const std::string& target) { return target + ".part"; }
  // The validator stored with a partial file of ours (empty when the server
  // offered none); nothing when the file is not ours or absent. It lives in
  // an extended attribute, or where the filesystem keeps none, in a hidden
  // sidecar file beside the partial file (SidecarName).
  static std::optional<std::string> StoredValidator(const std::string& partialFile);
  // The attribute of an open file (a temporary file: no sidecar).
  static std::optional<std::string> StoredValidator(int fd);
  static std::string SidecarName(const std::string& partialFile);
  // Keeps a temporary file's name within the 255 bytes a name may have.
  static constexpr std::size_t kLongestTemporaryStem = 180;
  // The validator a response offers: a strong entity tag, else Last-Modified.
  static std::string ValidatorOf(const HttpResponse& response);

 private:
  class ResumableSink;
  void RemoveCreatedFolders();
  // The file being written carries `value` as its validator: false when
  // neither the attribute nor the sidecar could be written.
  bool Mark(const std::string& value);
  void MarkTemporary(const std::string& value);
  void Unmark();

  std::string targetPath;
  std::string writingPath;  // the temporary file, or the partial file when resuming
  std::vector<std::string> createdFolders;  // deepest last
  int fd = -1;
  int temporarySlot = -1;  // where a second Ctrl+C finds the temporary file
  bool temporaryMarked = false;  // the temporary file carries a validator
  bool resuming = false;
  bool ourPartialExists = false;
  std::int64_t resumeFrom = 0;
  std::string validator;
  std::unique_ptr<ResumableSink> sink;
  std::size_t bufferSize;
  bool finished = false;
  bool foreignPartial = false;
  bool nothingHeld = false;
  Refusal refusal = Refusal::None;
  std::function<bool(const HttpResponse&)> refuseBody;
  bool partContinues = false;   // a 206 continues the partial file
  ResumeRules::ContentRange part;  // its Content-Range
};
