/*
 * Extends the plain-http rules of UrlFunctions to https. IsWebUrl and IsValidAbsoluteUrl test the
 * https prefix themselves and otherwise defer to UrlFunctions. ResolveRelativeUrl hands the page
 * to the plain resolver as http through AsPlainHttp, then gives the result the page's own scheme
 * back with WithSchemeOf. Every scheme test ignores letter case.
 */
#include "text/WebUrls.h"

#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace WebUrls {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

}  // namespace

bool IsSecureUrl(std::string_view text) { return TextBasics::StartsWithNoCase(text, kHttps); }

std::size_t SchemeLength(std::string_view url) { return IsSecureUrl(url) ? kHttps.size() : kHttp.size(); }

const char* SchemesText(Schemes schemes) {
  return schemes == Schemes::HttpAndHttps ? "http:// or https://" : "http://";
}

bool HasAcceptedScheme(std::string_view text, Schemes schemes) {
  return TextBasics::StartsWithNoCase(text, kHttp) || (schemes == Schemes::HttpAndHttps && IsSecureUrl(text));
}

bool IsWebUrl(const std::string& text, Schemes schemes) {
  if (schemes == Schemes::HttpAndHttps && IsSecureUrl(text)) return text.size() > kHttps.size();
  return UrlFunctions::IsHttpUrl(text);
}

bool IsValidAbsoluteUrl(const std::string& text, Schemes schemes) {
  return IsWebUrl(text, schemes) && text.find_first_of(" \\") == std::string::npos;
}

std::string AsPlainHttp(const std::string& url) {
  return IsSecureUrl(url) ? std::string(kHttp) + url.substr(kHttps.size()) : url;
}

std::string WithSchemeOf(const std::string& original, const std::string& url) {
  if (!IsSecureUrl(original) || !TextBasics::StartsWithNoCase(url, kHttp)) return url;
  return original.substr(0, kHttps.size()) + url.substr(kHttp.size());
}

std::string ResolveRelativeUrl(const std::string& link, const std::string& page, Schemes schemes) {
  if (schemes == Schemes::HttpOnly) return UrlFunctions::ResolveRelativeUrl(link, page);
  // Absolute https links are kept whole, never resolved.
  if (IsSecureUrl(link)) return link;
  // An absolute http link stays what it is; anything else is resolved
  // against the page read as http, and gets the page's scheme back.
  std::string resolved = UrlFunctions::ResolveRelativeUrl(link, AsPlainHttp(page));
  // An absolute http link resolves to itself, so the page's scheme must not replace its own.
  if (TextBasics::StartsWithNoCase(link, kHttp)) return resolved;
  return WithSchemeOf(page, resolved);
}

}  // namespace WebUrls
