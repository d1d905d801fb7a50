// The tokenizer states of the HTML standard that decide where tags begin
// and end: data, tags and attributes, comments and bogus comments, and the
// raw-text, RCDATA, script-data (with its escaped and double-escaped
// states) and plaintext states. Character references in text are never
// needed and are not decoded; those in attribute values are, once the value
// is whole, which gives what the tokenizer's reference state gives.
#include "text/HtmlTokenizer.h"

#include <algorithm>
#include <cstring>

#include "text/CharacterReferences.h"
#include "text/TextBasics.h"

namespace Html {

// The states in their families, as the standard groups them.
// clang-format off
enum class Tokenizer::State : unsigned char {
  Data, TagOpen, EndTagOpen, TagName,
  BeforeAttributeName, AttributeName, AfterAttributeName, BeforeAttributeValue,
  AttributeValueDouble, AttributeValueSingle, AttributeValueUnquoted, AfterAttributeValueQuoted, SelfClosing,
  BogusComment, MarkupDeclaration, MarkupDeclarationDash,
  CommentStart, CommentStartDash, Comment, CommentEndDash, CommentEnd, CommentEndBang,
  RawText, RawTextLessThan, RawTextEndTagOpen, RawTextEndTagName,
  Script, ScriptLessThan, ScriptEndTagOpen, ScriptEndTagName, ScriptEscapeStart, ScriptEscapeStartDash,
  Escaped, EscapedDash, EscapedDashDash, EscapedLessThan, EscapedEndTagOpen, EscapedEndTagName,
  DoubleEscapeStart, DoubleEscaped, DoubleEscapedDash, DoubleEscapedDashDash, DoubleEscapedLessThan, DoubleEscapeEnd,
  PlainText,
};
// clang-format on

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
using TextBasics::FoldCase;

// A run of a tag's or an attribute's name: in lower case, a NUL as U+FFFD.
void AppendName(std::string& name, const char* from, const char* to) {
  // Fast path: with no NUL in the new run, the run is folded in place. Otherwise the run is
  // rebuilt byte by byte, and each NUL grows to three bytes.
  const std::size_t start = name.size();
  name.append(from, static_cast<std::size_t>(to - from));
  if (name.find('\0', start) == std::string::npos) {
    for (std::size_t i = start; i < name.size(); ++i) name[i] = FoldCase(name[i]);
    return;
  }
  name.resize(start);
  for (; from < to; ++from) {
    if (*from == '\0')
      name += kReplacement;
    else
      name += FoldCase(*from);
  }
}

}  // namespace

// Only the first `count` slots are searched; the slots after them hold storage left over from
// earlier tags.
const std::string* Tag::Find(std::string_view attribute) const {
  for (std::size_t i = 0; i < count; ++i)
    if (std::string_view(attributes[i].name) == attribute) return &attributes[i].value;
  return nullptr;
}

Tokenizer::Tokenizer(Wanted wantedTags, Found onTag, std::size_t longest)
    : wanted(std::move(wantedTags)), found(std::move(onTag)), longestTag(longest), state(State::Data) {}

// tagBytes adds up over the whole tag. Once it passes longestTag, `overlong` stays set until the
// next StartTag, and clearing `keep` stops every further store and the call to `found`.
bool Tokenizer::Grow(std::size_t bytes) {
  tagBytes += bytes;
  if (tagBytes > longestTag) {
    overlong = true;
    keep = false;
  }
  return !overlong;
}

void Tokenizer::StartTag(bool end) {
  // The storage a large tag grew goes with it: what small tags reuse stays small.
  if (tagBytes > kKeptStorage) {
    tag.attributes = std::vector<Attribute>();
    tag.name = std::string();
  }
  tag.name.clear();
  tag.end = end;
  // The count is reset rather than the vector cleared, so the attribute strings keep their
  // capacity for the next tag.
  tag.count = 0;
  keep = false;
  overlong = false;
  tagBytes = 0;
}

// `wanted` is asked once the whole name is known. Until then `keep` is false, yet the name is
// still collected, because Emit needs it to spot the raw-text elements.
void Tokenizer::NameEnded() { keep = !overlong && wanted(tag.name, tag.end); }

void Tokenizer::AppendValue(const char* from, std::size_t length) {
  // Value bytes of a tag that is not kept are neither stored nor counted.
  if (keep && Grow(length)) tag.attributes[tag.count - 1].value.append(from, length);
}

void Tokenizer::StartAttribute() {
  // Each attribute slot is charged sizeof(Attribute) against the bound, so many empty attributes
  // can still make a tag overlong.
  if (!keep || !Grow(sizeof(Attribute))) return;
  if (tag.count == tag.attributes.size()) tag.attributes.emplace_back();
  Attribute& attribute = tag.attributes[tag.count++];
  attribute.name.clear();
  attribute.value.clear();
}

void Tokenizer::EndAttributeValue() {
  if (!keep || tag.count == 0) return;
  std::string& value = tag.attributes[tag.count - 1].value;
  // NULs are replaced before references are decoded, so a decoded reference is never mistaken for
  // a NUL.
  if (value.find('\0') != std::string::npos) {
    std::string replaced;
    for (const char c : value) {
      if (c == '\0')
        replaced += kReplacement;
      else
        replaced += c;
    }
    value = std::move(replaced);
  }
  // Decoding waits until the value is whole, so a reference split across two Feed pieces still
  // decodes. Values without "&" are left untouched.
  if (value.find('&') != std::string::npos) value = CharacterReferences::DecodeAttributeValue(value);
}

void Tokenizer::Emit() {
  // Most tags are none of the raw-text elements, which all begin with one of these letters.
  const bool rawTextCandidate =
      !tag.name.empty() && std::string_view("stxinp").find(tag.name[0]) != std::string_view::npos;
  // Only start tags that are not overlong switch the tokenizer into a text state.
  if (!tag.end && !overlong && rawTextCandidate) {
    // The elements whose contents are text up to their own end tag.
    const std::string_view name = tag.name;
    if (name == "script") {
      // The name stays in rawTextEnd, where MatchEndName and EndNameMatched compare the end tag's
      // letters against it.
      rawTextEnd = name;
      state = State::Script;
    } else if (name == "style" || name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes" ||
               name == "title" || name == "textarea") {
      rawTextEnd = name;
      state = State::RawText;
    } else if (name == "plaintext") {
      // Feed returns at once in PlainText, so only Finish leaves this state.
      state = State::PlainText;
    }
  }
  if (keep && !overlong) found(tag);
  keep = false;
}

void Tokenizer::MatchEndName(char c) {
  // The comparison is letter by letter and ignores case. A wrong or extra letter sets
  // endNameBroken, which stays set until startEndName. For "style", "</STYLEx" matches five
  // letters, and then "x" breaks the match.
  const char lower = FoldCase(c);
  if (!endNameBroken && endNameMatch < rawTextEnd.size() && lower == rawTextEnd[endNameMatch])
    ++endNameMatch;
  else
    endNameBroken = true;
}

// All state lives in members, so a page may be split at any byte, even inside a tag name or a
// reference.
void Tokenizer::Feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  // The end tag of a raw-text element has been read up to `c`: it goes on as a tag.
  const auto endTagOfRawText = [this](char c) {
    // The name comes from rawTextEnd, which is already lower case, and skips Grow. `wanted` is
    // asked here directly because NameEnded is not reached on this path.
    StartTag(true);
    tag.name = rawTextEnd;
    keep = wanted(tag.name, true);
    if (IsSpace(c)) {
      state = State::BeforeAttributeName;
    } else if (c == '/') {
      state = State::SelfClosing;
    } else {
      state = State::Data;
      Emit();
    }
  };
  const auto startEndName = [this] {
    endNameMatch = 0;
    endNameBroken = false;
  };
  while (p < end) {
    const char c = *p;
    switch (state) {
      case State::Data: {
        // Text is skipped by memchr; when the piece holds no "<", the state stays Data for the
        // next piece.
        const void* lt = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (!lt) return;
        p = static_cast<const char*>(lt) + 1;
        state = State::TagOpen;
        // A start tag's name, the common case, begins at once.
        if (p < end && IsAlpha(*p)) {
          StartTag(false);
          state = State::TagName;
        }
        break;
      }
      case State::TagOpen:
        if (c == '!') {
          state = State::MarkupDeclaration;
          ++p;
        } else if (c == '/') {
          state = State::EndTagOpen;
          ++p;
        } else if (IsAlpha(c)) {
          StartTag(false);
          state = State::TagName;
        } else {
          // A "<" not followed by "!", "/", "?" or a letter is text: c is not consumed and is read
          // again in Data.
          state = c == '?' ? State::BogusComment : State::Data;
        }
        break;
      case State::EndTagOpen:
        if (IsAlpha(c)) {
          StartTag(true);
          state = State::TagName;
        } else if (c == '>') {
          state = State::Data;
          ++p;
        } else {
          // "</" followed by anything but a letter or ">" (such as "</1") reads on to the next
          // ">".
          state = State::BogusComment;
        }
        break;
      case State::TagName:
        if (IsSpace(c) || c == '/' || c == '>') {
          NameEnded();
          state = c == '>' ? State::Data : c == '/' ? State::SelfClosing : State::BeforeAttributeName;
          if (c == '>') Emit();
          ++p;
        } else {
          // The rest of the name in this piece at once.
          const char* stop = p + 1;
          while (stop < end && !IsSpace(*stop) && *stop != '/' && *stop != '>') ++stop;
          // A NUL counts as the three bytes of its replacement.
          const auto nuls = static_cast<std::size_t>(std::count(p, stop, '\0'));
          // Each NUL is charged two extra bytes, so "a\0b" counts 3 + 2 = 5, the length AppendName
          // writes.
          if (Grow(static_cast<std::size_t>(stop - p) + 2 * nuls)) AppendName(tag.name, p, stop);
          p = stop;
          // A name ended by a blank goes on to the attributes at once.
          if (p < end && IsSpace(*p)) {
            NameEnded();
            state = State::BeforeAttributeName;
            ++p;
          }
        }
        break;
      // The common "name=value" runs through these two states and into
      // its value without going round the loop for each step.
      case State::BeforeAttributeName:
        while (p < end && IsSpace(*p)) ++p;
        // At the end of the piece the state stays BeforeAttributeName, and the next Feed resumes
        // here.
        if (p == end) break;
        if (*p == '/' || *p == '>') {
          state = State::AfterAttributeName;
          break;
        }
        StartAttribute();
        state = State::AttributeName;
        // An "=" as the first character of an attribute is part of its name, as the standard reads
        // it.
        if (*p == '=') {
          if (keep && Grow(1)) tag.attributes[tag.count - 1].name += '=';
          ++p;
          break;
        }
        // The fall-through is sound because p < end was checked above, so *p is a real byte.
        [[fallthrough]];
      case State::AttributeName:
        if (IsSpace(*p) || *p == '/' || *p == '>') {
          state = State::AfterAttributeName;
        } else if (*p == '=') {
          state = State::BeforeAttributeValue;
          ++p;
        } else {
          // The rest of the name in this piece at once; only a kept tag stores it.
          const char* stop = p + 1;
          while (stop < end && !IsSpace(*stop) && *stop != '/' && *stop != '>' && *stop != '=') ++stop;
          // Name bytes are charged against the bound only when the tag is kept.
          if (keep && Grow(static_cast<std::size_t>(stop - p))) AppendName(tag.attributes[tag.count - 1].name, p, stop);
          p = stop;
          if (p < end && *p == '=') {
            state = State::BeforeAttributeValue;
            ++p;
            // A quote right after "=" is consumed here. A blank or an unquoted value is handled by
            // BeforeAttributeValue on the next pass.
            if (p < end && (*p == '"' || *p == '\'')) {
              state = *p == '"' ? State::AttributeValueDouble : State::AttributeValueSingle;
              ++p;
            }
          }
        }
        break;
      case State::AfterAttributeName:
        if (IsSpace(c)) {
          ++p;
        } else if (c == '/') {
          state = State::SelfClosing;
          ++p;
        } else if (c == '=') {
          state = State::BeforeAttributeValue;
          ++p;
        } else if (c == '>') {
          state = State::Data;
          Emit();
          ++p;
        } else {
          // Another name after a blank starts a new attribute; the previous one keeps an empty
          // value.
          StartAttribute();
          state = State::AttributeName;
        }
        break;
      case State::BeforeAttributeValue:
        if (IsSpace(c)) {
          ++p;
        } else if (c == '"' || c == '\'') {
          state = c == '"' ? State::AttributeValueDouble : State::AttributeValueSingle;
          ++p;
        } else if (c == '>') {
          state = State::Data;
          Emit();
          ++p;
        } else {
          state = State::AttributeValueUnquoted;
        }
        break;
      case State::AttributeValueDouble:
      case State::AttributeValueSingle: {
        const char quote = state == State::AttributeValueDouble ? '"' : '\'';
        const void* closing = std::memchr(p, quote, static_cast<std::size_t>(end - p));
        // Without the closing quote in this piece, the whole rest is appended and the state
        // persists, so the next piece continues the same value.
        const char* stop = closing ? static_cast<const char*>(closing) : end;
        AppendValue(p, static_cast<std::size_t>(stop - p));
        p = stop;
        if (closing) {
          EndAttributeValue();
          ++p;
          // After the quote a blank leads to the next attribute.
          state = p < end && IsSpace(*p) ? State::BeforeAttributeName : State::AfterAttributeValueQuoted;
        }
        break;
      }
      case State::AttributeValueUnquoted:
        if (IsSpace(c)) {
          EndAttributeValue();
          state = State::BeforeAttributeName;
          ++p;
        } else if (c == '>') {
          EndAttributeValue();
          state = State::Data;
          Emit();
          ++p;
        } else {
          const char* stop = p + 1;
          while (stop < end && !IsSpace(*stop) && *stop != '>') ++stop;
          AppendValue(p, static_cast<std::size_t>(stop - p));
          p = stop;
        }
        break;
      case State::AfterAttributeValueQuoted:
        if (IsSpace(c)) {
          state = State::BeforeAttributeName;
          ++p;
        } else if (c == '/') {
          state = State::SelfClosing;
          ++p;
        } else if (c == '>') {
          state = State::Data;
          Emit();
          ++p;
        } else {
          // In `a="x"b` the "b" is read again as the start of a new attribute, with no blank
          // needed.
          state = State::BeforeAttributeName;
        }
        break;
      case State::SelfClosing:
        if (c == '>') {
          state = State::Data;
          Emit();
          ++p;
        } else {
          // A "/" not followed by ">" is ignored; Tag records no self-closing flag.
          state = State::BeforeAttributeName;
        }
        break;
      case State::BogusComment: {
        // A bogus comment ends at the first ">", and nothing inside it is read.
        const void* gt = std::memchr(p, '>', static_cast<std::size_t>(end - p));
        if (!gt) return;
        p = static_cast<const char*>(gt) + 1;
        state = State::Data;
        break;
      }
      // "<!" opens a comment with "--"; anything else (a doctype, "[CDATA["
      // outside foreign content) ends at the next ">" as a bogus comment does.
      case State::MarkupDeclaration:
      case State::MarkupDeclarationDash:
        if (c == '-') {
          // "<!-" followed by anything but a second "-" becomes a bogus comment.
          state = state == State::MarkupDeclaration ? State::MarkupDeclarationDash : State::CommentStart;
          ++p;
        } else {
          state = State::BogusComment;
        }
        break;
      case State::CommentStart:
      case State::CommentStartDash:
        if (c == '-') {
          state = state == State::CommentStart ? State::CommentStartDash : State::CommentEnd;
          ++p;
        } else if (c == '>') {
          state = State::Data;  // "<!-->" and "<!--->" are whole comments
          ++p;
        } else {
          state = State::Comment;
        }
        break;
      case State::Comment: {
        // Only a "-" can begin a comment's end, so the scan jumps from dash to dash.
        const void* dash = std::memchr(p, '-', static_cast<std::size_t>(end - p));
        if (!dash) return;
        p = static_cast<const char*>(dash) + 1;
        state = State::CommentEndDash;
        break;
      }
      case State::CommentEndDash:
        if (c == '-') {
          state = State::CommentEnd;
          ++p;
        } else {
          state = State::Comment;
        }
        break;
      case State::CommentEnd:
        if (c == '>') {
          state = State::Data;
          ++p;
        } else if (c == '!') {
          state = State::CommentEndBang;
          ++p;
        } else if (c == '-') {
          // Extra dashes, as in "--->", keep the comment ready to end.
          ++p;
        } else {
          state = State::Comment;
        }
        break;
      case State::CommentEndBang:
        // "--!" followed by ">" also ends a comment; "--!-" goes back to watching for a second
        // dash.
        if (c == '-') {
          state = State::CommentEndDash;
          ++p;
        } else if (c == '>') {
          state = State::Data;
          ++p;
        } else {
          state = State::Comment;
        }
        break;

      // RAWTEXT and RCDATA: text up to "</name" followed by a space, "/" or ">".
      case State::RawText:
      case State::Script: {
        const void* lt = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (!lt) return;
        p = static_cast<const char*>(lt) + 1;
        // Inside text, only "<" can begin anything.
        state = state == State::RawText ? State::RawTextLessThan : State::ScriptLessThan;
        break;
      }
      case State::RawTextLessThan:
        if (c == '/') {
          startEndName();
          state = State::RawTextEndTagOpen;
          ++p;
        } else {
          state = State::RawText;
        }
        break;
      case State::ScriptLessThan:
        if (c == '/') {
          startEndName();
          state = State::ScriptEndTagOpen;
          ++p;
        } else if (c == '!') {
          state = State::ScriptEscapeStart;
          ++p;
        } else {
          state = State::Script;
        }
        break;
      case State::RawTextEndTagOpen:
        // The letter is not consumed: the EndTagName state reads it and matches it.
        state = IsAlpha(c) ? State::RawTextEndTagName : State::RawText;
        break;
      case State::ScriptEndTagOpen:
        state = IsAlpha(c) ? State::ScriptEndTagName : State::Script;
        break;
      case State::EscapedEndTagOpen:
        state = IsAlpha(c) ? State::EscapedEndTagName : State::Escaped;
        break;
      case State::RawTextEndTagName:
      case State::ScriptEndTagName:
      case State::EscapedEndTagName: {
        const State text = state == State::RawTextEndTagName  ? State::RawText
                           : state == State::ScriptEndTagName ? State::Script
                                                              : State::Escaped;
        if (IsAlpha(c)) {
          MatchEndName(c);
          ++p;
        } else if ((IsSpace(c) || c == '/' || c == '>') && EndNameMatched()) {
          endTagOfRawText(c);
          ++p;
        } else {
          // c is read again in the text state, so a "<" here can begin another end tag.
          state = text;
        }
        break;
      }
      // Script data: "<!--" escapes it, and inside that a "<script" starts a
      // double escape in which a "</script>" does not end the element.
      case State::ScriptEscapeStart:
        if (c == '-') {
          state = State::ScriptEscapeStartDash;
          ++p;
        } else {
          state = State::Script;
        }
        break;
      case State::ScriptEscapeStartDash:
        if (c == '-') {
          // "<!--" goes straight to EscapedDashDash, so "<!-->" returns to script data at its ">".
          state = State::EscapedDashDash;
          ++p;
        } else {
          state = State::Script;
        }
        break;
      case State::Escaped:
      case State::DoubleEscaped: {
        const bool doubled = state == State::DoubleEscaped;
        while (p < end && *p != '-' && *p != '<') ++p;
        if (p == end) return;
        if (*p == '-')
          state = doubled ? State::DoubleEscapedDash : State::EscapedDash;
        else
          state = doubled ? State::DoubleEscapedLessThan : State::EscapedLessThan;
        ++p;
        break;
      }
      case State::EscapedDash:
      case State::EscapedDashDash:
      case State::DoubleEscapedDash:
      case State::DoubleEscapedDashDash: {
        const bool doubled = state == State::DoubleEscapedDash || state == State::DoubleEscapedDashDash;
        if (c == '-')
          state = doubled ? State::DoubleEscapedDashDash : State::EscapedDashDash;
        else if (c == '<')
          state = doubled ? State::DoubleEscapedLessThan : State::EscapedLessThan;
        else if (c == '>' && (state == State::EscapedDashDash || state == State::DoubleEscapedDashDash))
          state = State::Script;
        else
          state = doubled ? State::DoubleEscaped : State::Escaped;
        ++p;
        break;
      }
      case State::EscapedLessThan:
        // The match is reset before both paths, because DoubleEscapeStart also compares its
        // letters against rawTextEnd.
        startEndName();
        if (c == '/') {
          state = State::EscapedEndTagOpen;
          ++p;
        } else {
          // The letter is not consumed; DoubleEscapeStart reads it and matches it.
          state = IsAlpha(c) ? State::DoubleEscapeStart : State::Escaped;
        }
        break;
      case State::DoubleEscapedLessThan:
        if (c == '/') {
          startEndName();
          state = State::DoubleEscapeEnd;
          ++p;
        } else {
          state = State::DoubleEscaped;
        }
        break;
      case State::DoubleEscapeStart:
      case State::DoubleEscapeEnd: {
        const bool starting = state == State::DoubleEscapeStart;
        if (IsAlpha(c)) {
          MatchEndName(c);  // the name compared is "script", the element's own
          ++p;
        } else if (IsSpace(c) || c == '/' || c == '>') {
          const bool script = EndNameMatched();
          // "<script" inside an escape doubles it, and "</script" inside a double escape undoes
          // it. Any other name keeps the state as it was.
          state = starting ? (script ? State::DoubleEscaped : State::Escaped)
                           : (script ? State::Escaped : State::DoubleEscaped);
          ++p;
        } else {
          // A character other than a letter or terminator ends the name unmatched, and is read
          // again in the state returned to.
          state = starting ? State::Escaped : State::DoubleEscaped;
        }
        break;
      }
      case State::PlainText:
        // Everything after a plaintext start tag is text, so the rest of the page is ignored.
        return;
    }
  }
}

// Drops a half-read tag without calling `found`, and leaves any text state, so the tokenizer can
// read a fresh page.
void Tokenizer::Finish() {
  state = State::Data;
  keep = false;
  tag.count = 0;
}

}  // namespace Html
