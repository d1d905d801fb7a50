#include "engine/PageScan.h"

#include "engine/HttpClient.h"
#include "engine/LocalPaths.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

bool IsHtmlType(const std::string& contentType) {
  return TextBasics::FindNoCase(contentType, "text/html") != std::string::npos;
}

PageScan::PageScan(std::string page, Kind kind, WebUrls::Schemes schemes, TypeFilter wanted, bool checkType)
    : Page(std::move(page)),
      Scanned(kind),
      Schemes(schemes),
      Wanted(std::move(wanted)),
      CheckType(checkType),
      Tags(kind == Kind::Images ? UrlFunctions::TagStream::Kind::Images : UrlFunctions::TagStream::Kind::Links,
           [this](std::string&& tag) {
             // Addresses are read, javascript links dropped, the rest
             // resolved and (for hyperlinks) filtered by type.
             const bool images = Scanned == Kind::Images;
             const std::string value = images ? UrlFunctions::ExtractSrcValue(tag) : UrlFunctions::ExtractHrefValue(tag);
             if (TextBasics::StartsWithNoCase(value, "javascript:")) return;
             std::string resolved = WebUrls::ResolveRelativeUrl(value, Page, Schemes);
             if (!images && !Wanted(LocalPaths::LinkExtension(resolved))) return;
             Found.Add(resolved);
           }) {}

bool PageScan::Begin(const HttpResponse& response) {
  Type = response.contentType;
  if (CheckType && !IsHtmlType(Type)) {
    NotHtml = true;
    return false;  // ends the transfer: nothing of it is read
  }
  return true;
}

bool PageScan::Write(const char* data, std::size_t size) {
  Tags.Feed(std::string_view(data, size));
  return true;
}

bool PageScan::Finish() {
  Tags.Finish();
  return true;
}
