// Where a response body goes: a file written in large blocks, or a text in
// memory. A sink that fails a write ends the transfer.
#pragma once

#include <string>

#include "text/PageReader.h"

struct HttpResponse;

class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once, before the first block of a wanted (2xx) body, with the
  // response's status and headers; false ends the transfer.
  virtual bool Begin(const HttpResponse& /*response*/) { return true; }
  virtual bool Write(const char* data, std::size_t size) = 0;
  // Called once the transfer ends, whatever its outcome.
  virtual bool Finish() { return true; }
  // The system's reason (an errno value) for the write that failed; 0 when
  // none failed or the refusal was the sink's own.
  virtual int WriteError() const { return 0; }
};

class StringSink : public BodySink {
 public:
  explicit StringSink(std::string& text) : Text(text) {}
  bool Write(const char* data, std::size_t size) override {
    Text.append(data, size);
    return true;
  }

 private:
  std::string& Text;
};

// Hands a page's body to a page reader as it arrives, so that the page is
// never held whole, with where its redirects ended.
class PageReaderSink : public BodySink {
 public:
  explicit PageReaderSink(PageReader& reader) : Reader(reader) {}
  bool Begin(const HttpResponse& response) override;
  bool Write(const char* data, std::size_t size) override {
    Reader.Feed(std::string_view(data, size));
    return true;
  }
  bool Finish() override {
    Reader.Finish();
    return true;
  }

 private:
  PageReader& Reader;
};

// Writes into an open file descriptor, through a buffer of a fixed size so
// that memory stays constant whatever the file's size. Does not own the descriptor.
class FileSink : public BodySink {
 public:
  explicit FileSink(int fd, std::size_t bufferSize = std::size_t{1} << 20);
  bool Write(const char* data, std::size_t size) override;
  bool Finish() override;
  int WriteError() const override { return Error; }

 private:
  bool Flush();
  int Descriptor;
  std::string Buffer;
  std::size_t Capacity;
  bool Failed = false;
  int Error = 0;
};
