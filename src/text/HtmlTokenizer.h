// The tags of an HTML page as a browser's tokenizer reads them, fed in the
// pieces the page arrives in: tag and attribute names in lower case,
// attribute values quoted or not with their character references decoded,
// comments, doctypes and processing instructions passed over, and the
// contents of script, style, title, textarea and the other raw-text
// elements read as text. Memory holds one tag at a time, bounded: a tag
// whose names and values exceed `longestTag` bytes is dropped whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Html {

struct Attribute {
  std::string name;
  std::string value;
};

struct Tag {
  std::string name;
  bool end = false;
  // The attributes in page order; a repeated name's later values are not
  // the attribute's (Find gives the first, as a browser keeps).
  std::vector<Attribute> attributes;
  std::size_t count = 0;  // attributes[0, count) belong to this tag

  // The value of the first attribute of that name (lower case), or nullptr.
  const std::string* Find(std::string_view attribute) const;
};

class Tokenizer {
 public:
  static constexpr std::size_t kLongestTag = std::size_t{64} << 10;
  // Tags up to this size reuse their storage; a larger one's goes after it.
  static constexpr std::size_t kKeptStorage = std::size_t{4} << 10;
  using Found = std::function<void(const Tag& tag)>;
  // Tells which tags (by lower-case name, and whether an end tag) are handed
  // on; the others are still read, so that the raw-text elements end where they should.
  using Wanted = std::function<bool(std::string_view name, bool end)>;

  Tokenizer(Wanted wanted, Found found, std::size_t longestTag = kLongestTag);

  void Feed(std::string_view piece);
  // The page has ended: an unfinished tag is no tag.
  void Finish();

 private:
  enum class State : unsigned char;
  enum class TextKind : unsigned char { Raw, Script, Plain };

  void StartTag(bool end);
  // The tag's name is whole: whether it is kept.
  void NameEnded();
  void AppendValue(const char* from, std::size_t length);
  void StartAttribute();
  void EndAttributeValue();
  void Emit();
  bool Grow(std::size_t bytes);
  // The text after "</" in a raw-text element: one more letter of the end tag's name.
  void MatchEndName(char c);
  bool EndNameMatched() const { return !endNameBroken && endNameMatch == rawTextEnd.size(); }

  Wanted wanted;
  Found found;
  std::size_t longestTag;
  State state;
  Tag tag;
  bool keep = false;  // the tag is wanted and within its bound
  bool overlong = false;
  std::size_t tagBytes = 0;
  std::string rawTextEnd;  // the element whose end tag ends the raw text ("script")
  std::size_t endNameMatch = 0;
  bool endNameBroken = false;
};

}  // namespace Html
