// The anchor and image tag finders and their attribute readers. Tags are
// found by a linear scan that yields exactly the leftmost, non-overlapping
// matches of the two fixed tag patterns; HTML is never parsed.
#include <array>

#include "text/TagStream.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace UrlFunctions {

using TextBasics::FindNoCase;
using TextBasics::Trim;

namespace {

// Letters, digits, space, and  @ # ~ % ( ) _ - : ; / . = ! ? , & \ " '
constexpr std::array<bool, 256> MakeTagBodySet() {
  std::array<bool, 256> set{};
  for (int c = 'a'; c <= 'z'; ++c) set[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) set[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) set[static_cast<std::size_t>(c)] = true;
  for (char c : std::string_view(" @#~%()_-:;/.=!?,&\\\"'")) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr std::array<bool, 256> kTagBody = MakeTagBodySet();

bool InTagBody(char c) { return kTagBody[static_cast<unsigned char>(c)]; }

// One position of a tag name: the pattern's class [x|X] admits the two
// letter cases and the bar.
bool NameCharMatches(char c, char lower) {
  return c == lower || c == static_cast<char>(lower - 'a' + 'A') || c == '|';
}

// Finds every match of "<" name " " body+ ">" from left to right. A match
// runs from a "<" to the first ">" after it, since neither belongs to the
// body; a failed candidate can therefore only be followed by one at a later
// "<", and every byte is looked at a bounded number of times.
template <typename Keep>
std::vector<std::string> FindTags(const std::string& page, std::string_view name, Keep keep) {
  std::vector<std::string> tags;
  const std::size_t size = page.size();
  std::size_t at = page.find('<');
  while (at != std::string::npos) {
    std::size_t next = at + 1;
    std::size_t cursor = at + 1;
    bool nameMatches = cursor + name.size() < size;
    for (std::size_t i = 0; nameMatches && i < name.size(); ++i)
      nameMatches = NameCharMatches(page[cursor + i], name[i]);
    if (nameMatches && page[cursor + name.size()] == ' ') {
      cursor += name.size() + 1;
      const std::size_t bodyStart = cursor;
      while (cursor < size && InTagBody(page[cursor])) ++cursor;
      if (cursor > bodyStart && cursor < size && page[cursor] == '>') {
        std::string tag = page.substr(at, cursor - at + 1);
        if (keep(tag)) tags.push_back(std::move(tag));
        next = cursor + 1;
      } else {
        next = cursor;  // nothing between here and the stop can start a match
      }
    }
    at = page.find('<', next);
  }
  return tags;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Takes a quoted text apart the way the list's dequoting does: the text
// after the opening quote up to the next single quote, a doubled quote
// standing for one. Unquoted text and an empty quoted part stay as they are.
std::string Dequote(const std::string& text, char quote) {
  if (text.empty() || text.front() != quote) return text;
  std::string inner;
  bool closed = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != quote) {
      inner += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == quote) {
      inner += quote;
      ++i;
    } else {
      closed = true;
      break;
    }
  }
  if (!closed && !inner.empty()) inner.pop_back();
  return inner.empty() ? text : inner;
}

}  // namespace

TagStream::TagStream(Kind which, Found onTag, std::size_t longest)
    : kind(which), found(std::move(onTag)), longestTag(longest) {}

void TagStream::Feed(std::string_view piece) {
  pending.reserve(pending.size() + piece.size());
  for (const char c : piece) {
    // The whole page's normalisation: line breaks removed, leading blanks
    // trimmed, runs of spaces made one (trailing blanks never end a tag).
    if (c == '\r' || c == '\n') continue;
    if (!started) {
      if (TextBasics::IsBlank(c)) continue;
      started = true;
    }
    if (c == ' ' && lastWasSpace) continue;
    lastWasSpace = c == ' ';
    if (dropping) {
      if (InTagBody(c)) continue;
      dropping = false;
      if (c == '>') continue;  // the end of the tag that was too long
    }
    pending += c;
  }
  Scan();
}

void TagStream::Finish() {
  pending.clear();
  dropping = false;
}

// FindTags over the pending text, holding back a candidate that the text's
// end leaves undecided.
void TagStream::Scan() {
  const std::string_view name = kind == Kind::Links ? "a" : "img";
  const std::size_t size = pending.size();
  std::size_t at = pending.find('<');
  std::size_t undecided = std::string::npos;
  bool inBody = false;
  while (at != std::string::npos) {
    std::size_t next = at + 1;
    std::size_t cursor = at + 1;
    std::size_t matched = 0;
    while (matched < name.size() && cursor + matched < size && NameCharMatches(pending[cursor + matched], name[matched]))
      ++matched;
    if (matched < name.size() && cursor + matched >= size) {
      undecided = at;  // the name runs past the text so far
      break;
    }
    if (matched == name.size()) {
      if (cursor + name.size() >= size) {
        undecided = at;
        break;
      }
      if (pending[cursor + name.size()] == ' ') {
        cursor += name.size() + 1;
        const std::size_t bodyStart = cursor;
        while (cursor < size && InTagBody(pending[cursor])) ++cursor;
        if (cursor >= size) {
          undecided = at;
          inBody = true;
          break;
        }
        if (cursor > bodyStart && pending[cursor] == '>') {
          std::string tag = pending.substr(at, cursor - at + 1);
          if (kind == Kind::Images || FindNoCase(tag, "href") != std::string::npos) found(std::move(tag));
          next = cursor + 1;
        } else {
          next = cursor;
        }
      }
    }
    at = pending.find('<', next);
  }
  if (undecided == std::string::npos) {
    pending.clear();
    return;
  }
  pending.erase(0, undecided);
  if (inBody && pending.size() > longestTag) {
    pending.clear();
    dropping = true;  // the rest of this tag's body goes unseen
  }
}

std::vector<std::string> FindLinkTags(const std::string& page) {
  return FindTags(page, "a", [](const std::string& tag) { return FindNoCase(tag, "href") != std::string::npos; });
}

std::vector<std::string> FindImageTags(const std::string& page) {
  return FindTags(page, "img", [](const std::string&) { return true; });
}

std::string ExtractHrefValue(const std::string& tag) {
  const std::size_t href = FindNoCase(tag, "href");
  if (href == std::string::npos) return std::string();

  std::string value = Trim(std::string_view(tag).substr(href + 4));
  if (!value.empty()) value.pop_back();  // the ">"
  value = Trim(value);
  if (!value.empty() && value.front() == '=') value = Trim(std::string_view(value).substr(1));
  if (value.empty() || (value.size() >= 2 && IsQuote(value[0]) && IsQuote(value[1]))) return std::string();

  // The leading strip: k moves on while each removal takes the first
  // character and trims again, which is how "p=2.html" loses its "p".
  // Removing from the front only moves the start, so a view keeps it linear.
  std::string_view rest = value;
  const auto dropFirstAndTrim = [&rest] {
    rest.remove_prefix(1);
    while (!rest.empty() && TextBasics::IsBlank(rest.front())) rest.remove_prefix(1);
  };
  const auto strippable = [](char c) { return c == '=' || c == ' ' || IsQuote(c); };
  for (std::size_t k = 0; k < rest.size() && strippable(rest[k]); ++k) {
    dropFirstAndTrim();
    if (k < rest.size() && IsQuote(rest[k])) break;
  }

  const std::string result = Trim(rest.substr(0, rest.find_first_of(" \"'")));
  return result.size() == 1 ? std::string() : result;
}

std::string ExtractSrcValue(const std::string& tag) {
  const std::size_t src = FindNoCase(tag, "src");
  if (src == std::string::npos) return std::string();

  std::string value = tag.substr(src + 3);
  if (!value.empty()) value.pop_back();  // the ">"
  value = Trim(value);

  // The leading strip removes the first character while a position k, counted
  // on the shrinking text, points at "=", a space or a quote. After r
  // removals position k = r + 1 of the text is byte 2r of the original.
  const auto strippable = [](char c) { return c == '=' || c == ' ' || IsQuote(c); };
  std::size_t removed = 0;
  while (removed + 1 < value.size() - removed && strippable(value[2 * removed])) ++removed;
  value.erase(0, removed);

  return Dequote(Dequote(value, '"'), '\'');
}

}  // namespace UrlFunctions
