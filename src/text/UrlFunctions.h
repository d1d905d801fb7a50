// Text operations on URLs shared by the download modes and the tools:
// validation, splitting, credentials, link resolution, the tag finders and
// attribute readers, and the URL codec. Pure functions on byte strings.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace UrlFunctions {

std::string ResolveRelativeUrl(const std::string& link, const std::string& page);
std::string ExtractUrlDirectory(const std::string& url);
std::string ExtractUrlFileName(const std::string& url);
std::string ExtractParentDirectory(const std::string& dir);
std::string ExtractUrlRoot(const std::string& url);
int CountCharOccurrences(const std::string& text, const std::string& ch);
std::string StripUrlParams(const std::string& url);
bool IsValidAbsoluteUrl(const std::string& text);
bool IsHttpUrl(const std::string& text);
std::string ExtractUrlFileExt(const std::string& url);
std::string ExtractUrlUserName(const std::string& url);
std::string ExtractUrlPassword(const std::string& url);
std::string RemoveUrlCredentials(const std::string& url);

// Every match of the anchor-tag pattern that mentions "href", in page order.
std::vector<std::string> FindLinkTags(const std::string& page);
// Every match of the image-tag pattern, in page order.
std::vector<std::string> FindImageTags(const std::string& page);
std::string ExtractHrefValue(const std::string& tag);
std::string ExtractSrcValue(const std::string& tag);

// "quarw://rest" (any case) becomes "http://rest"; other text is unchanged.
std::string TranslateQuarwUrl(const std::string& text);

std::optional<std::string> EncodeUrl(const std::string& line);  // nullopt: encoding fails, the line stays
std::string DecodeUrl(const std::string& line);

}  // namespace UrlFunctions
