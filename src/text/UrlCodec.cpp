// The URL encoder and decoder of the Misc tab: the encoder splits a URL into
// host, path, document and parameters and escapes each with its own set; the
// decoder turns every "%xx" back into its byte.
#include <string_view>

#include "text/UrlFunctions.h"

namespace UrlFunctions {

namespace {

bool EscapedInPath(unsigned char c) {
  return c < 32 || c >= 128 || c == ' ' || c == '#' || c == '%' || c == '*' || c == '+' || c == '<' || c == '>';
}

// The parameters keep "+" and byte 128, and escape the space, "[" and "]".
bool EscapedInParams(unsigned char c) {
  return c <= 32 || c >= 129 || c == '#' || c == '%' || c == '*' || c == '<' || c == '>' || c == '[' || c == ']';
}

template <typename Escaped>
void AppendEscaped(std::string& out, std::string_view text, Escaped escaped) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (escaped(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> EncodeUrl(const std::string& line) {
  std::string text = line;
  for (char& c : text)
    if (c == '\\') c = '/';

  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) return std::nullopt;
  const std::string_view scheme = std::string_view(text).substr(0, schemeEnd);
  std::string_view rest = std::string_view(text).substr(schemeEnd + 3);

  std::string_view hostPart = rest.substr(0, rest.find('/'));
  rest.remove_prefix(hostPart.size());
  if (const std::size_t at = hostPart.find('@'); at != std::string_view::npos) hostPart.remove_prefix(at + 1);
  std::string_view host = hostPart, port;
  if (const std::size_t colon = hostPart.find(':'); colon != std::string_view::npos) {
    host = hostPart.substr(0, colon);
    port = hostPart.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;

  std::size_t paramsStart = rest.find('?');
  if (paramsStart == std::string_view::npos) paramsStart = rest.find('=');
  std::string_view pathAndDocument = rest.substr(0, paramsStart);
  std::string_view params = paramsStart == std::string_view::npos ? std::string_view() : rest.substr(paramsStart);
  const std::size_t lastSlash = pathAndDocument.rfind('/');
  std::string_view path = lastSlash == std::string_view::npos ? std::string_view() : pathAndDocument.substr(0, lastSlash + 1);
  std::string_view document = pathAndDocument.substr(path.size());
  // The fragment is dropped: from the document, or from the parameters when
  // the document has none.
  if (const std::size_t hash = document.find('#'); hash != std::string_view::npos)
    document = document.substr(0, hash);
  else
    params = params.substr(0, params.find('#'));

  std::string encoded;
  encoded.reserve(line.size() + 16);
  encoded.append(scheme).append("://").append(host);
  if (!port.empty()) encoded.append(":").append(port);
  if (path.empty()) encoded += '/';
  AppendEscaped(encoded, path, EscapedInPath);
  AppendEscaped(encoded, document, EscapedInPath);
  AppendEscaped(encoded, params, EscapedInParams);
  return encoded;
}

std::string DecodeUrl(const std::string& line) {
  std::string decoded;
  decoded.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      decoded += line[i];
      continue;
    }
    // "%" and up to two following characters go; a hexadecimal value from 1
    // to 255 comes back as its byte, anything else leaves nothing.
    const std::size_t digits = std::min<std::size_t>(2, line.size() - i - 1);
    int value = digits ? 0 : -1;
    for (std::size_t d = 1; d <= digits && value >= 0; ++d) {
      const int hex = HexValue(line[i + d]);
      value = hex < 0 ? -1 : value * 16 + hex;
    }
    if (value >= 1 && value <= 255) decoded += static_cast<char>(value);
    i += digits;
  }
  return decoded;
}

}  // namespace UrlFunctions
