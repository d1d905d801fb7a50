/*
 * Feeds a page's body, piece by piece, to a PageReader whose callback puts each address it reports
 * into Found. Begin must come first: it records the Content-Type, may refuse a body that is not
 * HTML, and sets the address that relative links resolve against. Write passes each piece on, and
 * Finish lets the reader end its last unfinished tag.
 */
#include "engine/PageScan.h"

#include "engine/HttpClient.h"
#include "engine/LocalPaths.h"
#include "text/TextBasics.h"

// A case-insensitive substring test, so "text/html; charset=utf-8" counts too.
bool IsHtmlType(const std::string& contentType) {
  return TextBasics::FindNoCase(contentType, "text/html") != std::string::npos;
}

PageScan::PageScan(std::string page, Kind kind, WebUrls::Schemes schemes, TypeFilter wanted, bool checkType,
                   PageReader::Rules rules)
    : Scanned(kind),
      Wanted(std::move(wanted)),
      CheckType(checkType),
      Reader(rules, kind == Kind::Images ? PageReader::Kind::Images : PageReader::Kind::Links, std::move(page), schemes,
             [this](std::string&& address) {
               // Hyperlinks are filtered by type; images are all taken.
               if (Scanned == Kind::Links && !Wanted(LocalPaths::LinkExtension(address))) return;
               Found.Add(address);
             }) {}

bool PageScan::Begin(const HttpResponse& response) {
  Type = response.contentType;
  if (CheckType && !IsHtmlType(Type)) {
    NotHtml = true;
    return false;  // ends the transfer: nothing of it is read
  }
  Reader.CameFrom(response.effectiveUrl);
  return true;
}

bool PageScan::Write(const char* data, std::size_t size) {
  Reader.Feed(std::string_view(data, size));
  return true;
}

bool PageScan::Finish() {
  Reader.Finish();
  return true;
}
