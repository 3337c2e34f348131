/*
 * Decodes UTF-8 one code point at a time and uses utf8proc's tables to classify, trim, lower-case
 * and count it. Forward walks move on by the length that decode_utf8_at returns, which is at least
 * 1, so a malformed byte cannot stall a loop. Nothing is kept between calls.
 */
#include "corvane/text/unicode_text.hpp"

#include <algorithm>

#include <utf8proc.h>

namespace corvane {
namespace {

bool is_ascii_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t pos) {
  if (const auto byte = static_cast<unsigned char>(text[pos]); byte < 0x80) {
    return {byte, 1, true};
  }
  utf8proc_int32_t cp = -1;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos);
  // Passing only the bytes left after pos makes a sequence cut off at the end fail instead of
  // reading past the text.
  const utf8proc_ssize_t used =
      utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  // The default result is code point 0 with length 1 and valid false, so callers test valid before
  // they use the code point.
  if (used <= 0 || cp < 0) return {};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(used), true};
}

bool is_unicode_space(char32_t cp) {
  if (cp < 0x80) return is_ascii_space(static_cast<unsigned char>(cp));
  // The same set as Python's str.isspace(): space separators and the bidirectional classes
  // of white space, paragraph and segment separators (tab, line feed, U+0085 and the like).
  const auto* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  // U+00A0 passes by its category alone and U+0085 by its bidirectional class alone, so both kinds
  // of test are needed.
  return property->category == UTF8PROC_CATEGORY_ZS ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_WS ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_B ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_S;
}

bool is_unicode_letter(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool is_unicode_decimal_digit(char32_t cp) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ND;
}

bool is_unicode_alphanumeric(char32_t cp) {
  // Wider than the decimal digits: U+00BD, one half, is alphanumeric here but
  // is_unicode_decimal_digit rejects it.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return is_unicode_letter(cp);
  }
}

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// True when the code point that starts at `pos` is white space; its length goes to `length`.
bool space_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    length = 1;
    return is_ascii_space(byte);
  }
  const DecodedCodePoint d = decode_utf8_at(text, pos);
  length = d.length;
  return d.valid && is_unicode_space(d.code_point);
}

}  // namespace

// The result points into the caller's text and lives only as long as that does. Text of white
// space only leaves begin at the size, so the second loop is skipped and the view is empty.
std::string_view trim_view(std::string_view text) {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && space_at(text, begin, length)) begin += length;
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last code point (over UTF-8 continuation bytes).
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The length test keeps a stray continuation byte: in 61 C2 A0 80 the step back lands on C2,
    // whose no-break space ends at 3, not 4, so trimming stops there.
    if (!space_at(text, start, length) || start + length != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) {
  return std::string(trim_view(text));
}

std::string to_lower(std::string_view text) {
  std::string lowered(text);
  if (is_ascii(text)) {
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  lowered.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint d = decode_utf8_at(text, pos);
    if (d.valid) {
      // Four bytes hold the longest UTF-8 sequence. The length can change: U+212A takes three
      // bytes and becomes a one-byte k.
      utf8proc_uint8_t encoded[4];
      const auto lower = utf8proc_tolower(static_cast<utf8proc_int32_t>(d.code_point));
      const utf8proc_ssize_t n = utf8proc_encode_char(lower, encoded);
      lowered.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
    } else {
      lowered += text[pos];
    }
    pos += d.length;
  }
  return lowered;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += decode_utf8_at(text, pos).length;
  return count;
}

}  // namespace corvane
