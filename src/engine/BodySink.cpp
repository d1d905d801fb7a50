#include "engine/BodySink.h"

#include "engine/HttpClient.h"

bool PageReaderSink::Begin(const HttpResponse& response) {
  Reader.CameFrom(response.effectiveUrl);
  return true;
}

#include <cerrno>

#include "settings/SafeFiles.h"

// The buffer grows as data comes, so that a small file costs a small buffer.
FileSink::FileSink(int fd, std::size_t bufferSize) : Descriptor(fd), Capacity(bufferSize) {}

bool FileSink::Write(const char* data, std::size_t size) {
  if (Failed) return false;
  if (Buffer.size() + size > Capacity && !Flush()) return false;
  if (size >= Capacity) {
    // A block larger than the buffer goes straight to the file.
    Buffer.assign(data, size);
    return Flush();
  }
  // Room for a whole buffer at once, once blocks come large enough to fill
  // it soon: growing by doubling would overshoot the capacity by half.
  if (Buffer.capacity() < Capacity && Buffer.size() + size > Capacity / 4) Buffer.reserve(Capacity);
  Buffer.append(data, size);
  return true;
}

bool FileSink::Flush() {
  if (!SafeFiles::WriteAll(Descriptor, Buffer.data(), Buffer.size())) {
    Failed = true;
    Error = errno;
    return false;
  }
  Buffer.clear();
  return true;
}

bool FileSink::Finish() { return !Failed && Flush(); }
