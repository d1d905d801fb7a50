// Scheme-aware URL rules for when secure connections are allowed: which
// texts are web URLs, and how a link resolves against an https page. The
// plain-http functions of UrlFunctions keep their own results beside these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace WebUrls {

enum class Schemes { HttpOnly, HttpAndHttps };

// What a refusal of an https URL adds, while secure connections are off.
inline constexpr const char* kSecureConnectionsHint =
    "To use https:// URLs, turn on \"Secure connections (https://)\" on the Connection Settings tab.";

// Why a redirect to an https URL was not followed while secure connections are off.
inline constexpr const char* kSecureRedirectRefused = "redirect to https:// refused: secure connections are off";

constexpr Schemes SchemesFor(bool secureConnections) {
  return secureConnections ? Schemes::HttpAndHttps : Schemes::HttpOnly;
}

// "https://" at the start, in any case.
bool IsSecureUrl(std::string_view text);
// The length of the scheme and its "://": 8 for an https URL, otherwise 7
// (the length of "http://", which the plain rules assume of every URL).
std::size_t SchemeLength(std::string_view url);

// The schemes as a message names them: "http://", or "http:// or https://".
const char* SchemesText(Schemes schemes);
// Starts with a scheme the setting accepts ("http://", and "https://" when
// allowed), in any case.
bool HasAcceptedScheme(std::string_view text, Schemes schemes);
// Starts with a scheme the setting accepts, in any case, and has more after it.
bool IsWebUrl(const std::string& text, Schemes schemes);
// As above, and holds no space and no backslash.
bool IsValidAbsoluteUrl(const std::string& text, Schemes schemes);

// A link found on a page, made absolute. With https allowed, absolute
// https links stand as written and relative links on an https page keep
// its scheme and port; otherwise this is UrlFunctions::ResolveRelativeUrl.
std::string ResolveRelativeUrl(const std::string& link, const std::string& page, Schemes schemes);

// "https://rest" becomes "http://rest", so that a plain rule that counts
// seven characters of scheme can read the rest; other text is unchanged.
std::string AsPlainHttp(const std::string& url);
// Gives a URL made by a plain rule from AsPlainHttp(original) the scheme of
// `original` back.
std::string WithSchemeOf(const std::string& original, const std::string& url);

}  // namespace WebUrls
