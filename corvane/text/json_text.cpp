#include "corvane/text/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Bytes that end a run of printable ASCII copied as it is: controls, quote, backslash, DEL and
// every byte of a multi-byte sequence.
constexpr std::array<bool, 256> ENDS_PLAIN_RUN = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x7F || c == '"' || c == '\\';
  return table;
}();

// Whether any of the eight bytes in `word` ends a plain run: each test leaves a byte's top bit
// set where it matches (below 0x20, 0x80 and above, DEL, quote, backslash).
constexpr bool word_ends_plain_run(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t TOP_BITS = 0x8080808080808080;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - ONES) & ~v & TOP_BITS; };
  const std::uint64_t below_space = (word - ONES * 0x20) & ~word & TOP_BITS;
  return (below_space | (word & TOP_BITS) | has_zero_byte(word ^ (ONES * 0x7F)) |
          has_zero_byte(word ^ (ONES * '"')) | has_zero_byte(word ^ (ONES * '\\'))) != 0;
}

// The position from `pos` of the first byte that ends a plain run, or the text's end; eight
// bytes at a time while none does.
std::size_t end_of_plain_run(std::string_view text, std::size_t pos) {
  while (pos + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (word_ends_plain_run(word)) break;
    pos += 8;
  }
  while (pos < text.size() && !ENDS_PLAIN_RUN[static_cast<unsigned char>(text[pos])]) ++pos;
  return pos;
}

// Writes into the string's own buffer through a cursor, growing it ahead of need and trimming it
// to what was written at the end: appending piece by piece through the string's interface paid a
// capacity check and a call for every few bytes, most of the time of writing a large vault. The
// common case, room enough, is a compare and a copy; growing is kept out of line.
template <class String>
class TextSink {
 public:
  explicit TextSink(String& out)
      : out_(out), start_(out.size()), cursor_(out.data() + start_), end_(cursor_) {}
  ~TextSink() { out_.resize(used()); }
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void put(char c) {
    if (cursor_ == end_) grow(1);
    *cursor_++ = c;
  }
  void put(std::string_view text) {
    if (text.empty()) return;
    if (static_cast<std::size_t>(end_ - cursor_) < text.size()) grow(text.size());
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
  }

 private:
  std::size_t used() const { return static_cast<std::size_t>(cursor_ - out_.data()); }

  // Grows by what this sink has written so far (the string's earlier content may be large, and
  // every byte that resize adds is zeroed first).
  [[gnu::noinline]] void grow(std::size_t more) {
    const std::size_t used_now = used();
    out_.resize(used_now + std::max(more, used_now - start_ + 256));
    cursor_ = out_.data() + used_now;
    end_ = out_.data() + out_.size();
  }

  String& out_;
  const std::size_t start_;
  char* cursor_;
  char* end_;
};

// Appends through the string itself, for one string written on its own: the sink's growing and
// trimming would cost more than it saves.
template <class String>
struct DirectAppend {
  String& out;
  void put(char c) { out += c; }
  void put(std::string_view text) { out.append(text.data(), text.size()); }
};

// Collects the text in one buffer of `piece_size` bytes and hands it on each time it is full. The
// buffer is wiped when the sink ends: the text may carry secrets.
class PieceSink {
 public:
  PieceSink(std::size_t piece_size, const PieceTaker& take)
      : buffer_(std::max<std::size_t>(piece_size, 1), '\0'),
        cursor_(buffer_.data()),
        end_(buffer_.data() + buffer_.size()),
        take_(take) {}
  PieceSink(const PieceSink&) = delete;
  PieceSink& operator=(const PieceSink&) = delete;

  void put(char c) {
    if (cursor_ == end_) flush();
    *cursor_++ = c;
  }
  void put(std::string_view text) {
    while (static_cast<std::size_t>(end_ - cursor_) < text.size()) {
      const std::size_t part = static_cast<std::size_t>(end_ - cursor_);
      std::memcpy(cursor_, text.data(), part);
      cursor_ = end_;
      text.remove_prefix(part);
      flush();
    }
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
  }
  [[gnu::noinline]] void flush() {
    if (cursor_ == buffer_.data()) return;
    take_(std::string_view(buffer_.data(), static_cast<std::size_t>(cursor_ - buffer_.data())));
    cursor_ = buffer_.data();
  }

 private:
  SecureString buffer_;
  char* cursor_;
  char* end_;
  const PieceTaker& take_;
};

template <class Sink>
void put_u_escape(Sink& out, std::uint32_t unit) {
  const char escape[] = {'\\',
                         'u',
                         HEX_DIGITS[(unit >> 12) & 0xF],
                         HEX_DIGITS[(unit >> 8) & 0xF],
                         HEX_DIGITS[(unit >> 4) & 0xF],
                         HEX_DIGITS[unit & 0xF]};
  out.put(std::string_view(escape, sizeof escape));
}

template <class Sink>
void put_escaped_code_point(Sink& out, char32_t cp) {
  if (cp >= 0x10000) {
    const std::uint32_t v = static_cast<std::uint32_t>(cp) - 0x10000;
    put_u_escape(out, 0xD800 + (v >> 10));
    put_u_escape(out, 0xDC00 + (v & 0x3FF));
  } else {
    put_u_escape(out, static_cast<std::uint32_t>(cp));
  }
}

template <class Sink>
void put_json_string(Sink& out, std::string_view utf8, bool ascii_only) {
  out.put('"');
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Copy the longest run of printable ASCII that needs no escape in one step.
    const std::size_t run = end_of_plain_run(utf8, pos);
    out.put(utf8.substr(pos, run - pos));
    pos = run;
    if (pos == utf8.size()) break;

    const auto decoded = decode_utf8_at(utf8, pos);
    if (!decoded.valid) throw std::invalid_argument("JSON text must be valid UTF-8");
    const char32_t cp = decoded.code_point;
    switch (cp) {
      case U'"':
        out.put("\\\"");
        break;
      case U'\\':
        out.put("\\\\");
        break;
      case U'\n':
        out.put("\\n");
        break;
      case U'\r':
        out.put("\\r");
        break;
      case U'\t':
        out.put("\\t");
        break;
      case U'\b':
        out.put("\\b");
        break;
      case U'\f':
        out.put("\\f");
        break;
      default:
        if (cp < 0x20 || (ascii_only && cp >= 0x7F)) {
          put_escaped_code_point(out, cp);
        } else {
          out.put(utf8.substr(pos, decoded.length));
        }
    }
    pos += decoded.length;
  }
  out.put('"');
}

template <class Sink>
class Writer {
 public:
  Writer(Sink& out, const JsonTextOptions& options)
      : out_(out),
        options_(options),
        item_separator_(options.spaced_separators ? ", " : ","),
        name_separator_(options.spaced_separators ? ": " : ":") {}

  void write(const Json& value) {
    using Type = Json::value_t;
    switch (value.type()) {
      case Type::null:
        out_.put("null");
        break;
      case Type::boolean:
        out_.put(value.get<bool>() ? "true" : "false");
        break;
      case Type::number_integer:
        put_integer(value.get<std::int64_t>());
        break;
      case Type::number_unsigned:
        put_integer(value.get<std::uint64_t>());
        break;
      case Type::number_float: {
        std::string text;
        append_json_double(text, value.get<double>());
        out_.put(text);
        break;
      }
      case Type::string:
        put_json_string(out_, value.get_ref<const std::string&>(), options_.ascii_only);
        break;
      case Type::array:
        write_array(value);
        break;
      case Type::object:
        write_object(value);
        break;
      case Type::binary:
      case Type::discarded:
        throw std::invalid_argument("JSON text cannot hold binary values");
    }
  }

 private:
  template <class Integer>
  void put_integer(Integer v) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.put(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
  }

  // Arrays and objects are walked over their containers rather than through the library's
  // iterators, whose every step and end test dispatches on the value's type again: most of the
  // walk over a large vault.
  void write_array(const Json& array) {
    out_.put('[');
    bool first = true;
    for (const Json& element : array.get_ref<const Json::array_t&>()) {
      if (!first) out_.put(item_separator_);
      first = false;
      write(element);
    }
    out_.put(']');
  }

  void write_member(const std::string& name, const Json& value) {
    put_json_string(out_, name, options_.ascii_only);
    out_.put(name_separator_);
    write(value);
  }

  void write_object(const Json& object) {
    const Json::object_t& members = object.get_ref<const Json::object_t&>();
    out_.put('{');
    if (options_.sort_keys) {
      // UTF-8 byte order is code point order, so a plain byte comparison sorts as required.
      std::vector<const Json::object_t::value_type*> sorted;
      sorted.reserve(members.size());
      for (const auto& member : members) sorted.push_back(&member);
      std::sort(sorted.begin(), sorted.end(),
                [](const auto* a, const auto* b) { return a->first < b->first; });
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) out_.put(item_separator_);
        write_member(sorted[i]->first, sorted[i]->second);
      }
    } else {
      bool first = true;
      for (const auto& [name, value] : members) {
        if (!first) out_.put(item_separator_);
        first = false;
        write_member(name, value);
      }
    }
    out_.put('}');
  }

  Sink& out_;
  const JsonTextOptions& options_;
  const std::string_view item_separator_;
  const std::string_view name_separator_;
};

}  // namespace

template <class String>
void append_json_string(String& out, std::string_view utf8, bool ascii_only) {
  DirectAppend<String> direct{out};
  put_json_string(direct, utf8, ascii_only);
}

template <class String>
void append_json_double(String& out, double value) {
  if (!std::isfinite(value)) throw std::domain_error("JSON text cannot hold NaN or infinity");
  // Shortest round-trip digits, laid out as Python's repr() lays out a float.
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits(1, text[0]);
  if (e > 1) digits.append(text.substr(2, e - 2));
  int exponent = 0;
  const std::string_view exponent_text = text.substr(e + 1);
  std::from_chars(exponent_text.data() + (exponent_text[0] == '+' ? 1 : 0),
                  exponent_text.data() + exponent_text.size(), exponent);
  const int point = exponent + 1;  // digits d1d2... stand for 0.d1d2... x 10^point
  const int count = static_cast<int>(digits.size());
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (point >= count) {
      out += digits;
      out.append(static_cast<std::size_t>(point - count), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

template void append_json_string(std::string&, std::string_view, bool);
template void append_json_string(SecureString&, std::string_view, bool);
template void append_json_double(std::string&, double);
template void append_json_double(SecureString&, double);

template <class String>
void append_json_text(String& out, const Json& value, const JsonTextOptions& options) {
  TextSink<String> sink(out);
  Writer<TextSink<String>>(sink, options).write(value);
}

template void append_json_text(std::string&, const Json&, const JsonTextOptions&);
template void append_json_text(SecureString&, const Json&, const JsonTextOptions&);

void write_json_text_in_pieces(const Json& value, const JsonTextOptions& options,
                               std::size_t piece_size, const PieceTaker& take) {
  PieceSink sink(piece_size, take);
  Writer<PieceSink>(sink, options).write(value);
  sink.flush();
}

std::string to_json_text(const Json& value, const JsonTextOptions& options) {
  std::string out;
  append_json_text(out, value, options);
  return out;
}

std::optional<std::int64_t> as_integer(const Json& value) {
  constexpr auto HIGHEST = std::numeric_limits<std::int64_t>::max();
  constexpr auto LOWEST = std::numeric_limits<std::int64_t>::min();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), HIGHEST));
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double truncated = std::trunc(value.get<double>());
    if (!std::isfinite(truncated)) return std::nullopt;
    if (truncated >= static_cast<double>(HIGHEST)) return HIGHEST;
    if (truncated <= static_cast<double>(LOWEST)) return LOWEST;
    return static_cast<std::int64_t>(truncated);
  }
  if (!value.is_string()) return std::nullopt;
  std::string_view text = trim_view(value.get_ref<const std::string&>());
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::int64_t magnitude = 0;
  for (const char digit : text) {
    if (magnitude > (HIGHEST - (digit - '0')) / 10) return negative ? LOWEST : HIGHEST;
    magnitude = magnitude * 10 + (digit - '0');
  }
  return negative ? -magnitude : magnitude;
}

bool truthy(const Json& value) {
  using Type = Json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      return false;
    case Type::boolean:
      return value.get<bool>();
    case Type::number_integer:
      return value.get<std::int64_t>() != 0;
    case Type::number_unsigned:
      return value.get<std::uint64_t>() != 0;
    case Type::number_float:
      return value.get<double>() != 0.0;
    case Type::string:
      return !value.get_ref<const std::string&>().empty();
    case Type::binary:
      return !value.get_binary().empty();
    case Type::array:
    case Type::object:
      return !value.empty();
  }
  return false;
}

const Json* member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

void add_member_if_missing(Json& object, const char* name, Json value) {
  if (object.contains(name)) return;
  Json::object_t& members = object.get_ref<Json::object_t&>();
  if (members.size() == members.capacity()) {
    Json::object_t grown;
    grown.reserve(2 * members.size() + 1);
    for (auto& [member_name, member_value] : members) {
      grown.emplace_back(member_name, std::move(member_value));
    }
    members.swap(grown);
  }
  members.emplace_back(name, std::move(value));
}

std::string as_text(const Json* value) {
  if (value == nullptr || !truthy(*value)) return {};
  using Type = Json::value_t;
  switch (value->type()) {
    case Type::string:
      return value->get<std::string>();
    case Type::boolean:
      return "True";
    case Type::number_float: {
      std::string text;
      append_json_double(text, value->get<double>());
      return text;
    }
    default:
      return to_json_text(*value, MESSAGE_FORM);
  }
}

}  // namespace corvane
