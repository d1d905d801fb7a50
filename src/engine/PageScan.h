// One page of a links or images run, read as it arrives: the addresses of
// its links (filtered by type) or of its images, resolved against the page,
// in page order, with memory holding one piece and at most one unfinished tag.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/BodySink.h"
#include "text/PageReader.h"
#include "text/TextList.h"
#include "text/WebUrls.h"

class PageScan final : public BodySink {
 public:
  enum class Kind { Links, Images };
  using TypeFilter = std::function<bool(const std::string& extension)>;

  // `checkType`: the page was not judged by a HEAD first, so its GET's
  // Content-Type decides, and a body that is not HTML is abandoned at once.
  // `rules`: how the page is read (the fixed patterns, or as a browser does).
  PageScan(std::string page, Kind kind, WebUrls::Schemes schemes, TypeFilter wanted, bool checkType = false,
           PageReader::Rules rules = PageReader::Rules::Patterns);

  bool Begin(const HttpResponse& response) override;
  bool Write(const char* data, std::size_t size) override;
  bool Finish() override;

  // The body was no HTML page; its Content-Type says what it was.
  bool WrongType() const { return NotHtml; }
  const std::string& ContentType() const { return Type; }
  // Addresses were dropped past the bound a page's addresses may reach.
  bool Truncated() const { return Reader.Truncated(); }
  // The addresses found, duplicates included, once the body has ended.
  TextList& Links() { return Found; }

 private:
  Kind Scanned;
  TypeFilter Wanted;
  bool CheckType;
  bool NotHtml = false;
  std::string Type;
  TextList Found;
  PageReader Reader;
};

// Whether a Content-Type names an HTML page.
bool IsHtmlType(const std::string& contentType);
