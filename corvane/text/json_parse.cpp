#include "corvane/text/json_parse.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include <openssl/crypto.h>
#include <simdjson.h>

namespace corvane {
namespace {

namespace dom = simdjson::dom;

// Turns the fast parser's document into a Json value and remembers the stretch of the parser's
// string buffer that the document's strings occupy, so that it can wipe them when it ends.
class TreeBuilder {
 public:
  TreeBuilder() = default;
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;
  ~TreeBuilder() { wipe_strings(); }

  Json build(dom::element element) {
    switch (element.type()) {
      case dom::element_type::ARRAY:
        return build_array(element.get_array().value_unsafe());
      case dom::element_type::OBJECT:
        return build_object(element.get_object().value_unsafe());
      case dom::element_type::STRING:
        return Json(std::string(seen(element.get_string().value_unsafe())));
      case dom::element_type::INT64: {
        const std::int64_t value = element.get_int64().value_unsafe();
        // Json::parse keeps every non-negative integer as an unsigned number.
        return value >= 0 ? Json(static_cast<std::uint64_t>(value)) : Json(value);
      }
      case dom::element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
      case dom::element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
      case dom::element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
      case dom::element_type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
  }

 private:
  // Every string the document holds lies in one buffer of the parser, so the stretch from the
  // lowest to the highest string seen covers them all (and their terminating zeros).
  void wipe_strings() const {
    if (strings_begin_ != nullptr) OPENSSL_cleanse(strings_begin_, strings_end_ - strings_begin_);
  }

  Json build_array(dom::array array) {
    Json out = Json::array();
    auto& elements = out.get_ref<Json::array_t&>();
    elements.reserve(array.size());
    for (const dom::element element : array) elements.push_back(build(element));
    return out;
  }

  Json build_object(dom::object object) {
    Json out = Json::object();
    // Reserved in advance: the ordered map's vector of (const name, value) pairs copies every
    // value, subtree and all, whenever it grows.
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(object.size());
    for (const dom::key_value_pair member : object) {
      const std::string_view name = seen(member.key);
      Json value = build(member.value);
      const auto same_name = std::find_if(members.begin(), members.end(),
                                          [&](const auto& kept) { return kept.first == name; });
      if (same_name != members.end()) {
        same_name->second = std::move(value);
      } else {
        members.emplace_back(std::string(name), std::move(value));
      }
    }
    return out;
  }

  std::string_view seen(std::string_view text) {
    auto* begin = const_cast<char*>(text.data());
    char* end = begin + text.size() + 1;
    if (strings_begin_ == nullptr || std::less<>()(begin, strings_begin_)) strings_begin_ = begin;
    if (strings_end_ == nullptr || std::less<>()(strings_end_, end)) strings_end_ = end;
    return text;
  }

  char* strings_begin_ = nullptr;
  char* strings_end_ = nullptr;
};

// The fast parser's value of the padded text, or nothing when it refuses the text.
std::optional<Json> parse_fast(dom::parser& parser, const std::uint8_t* text, std::size_t size) {
  dom::element root;
  if (parser.parse(text, size, /*realloc_if_needed=*/false).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  TreeBuilder builder;
  return builder.build(root);
}

// Messages up to this size are parsed with a parser and a padded copy that each thread keeps, so
// that a stream of small messages costs no allocation beyond their values'; larger ones are rare
// and would keep their memory for good.
constexpr std::size_t KEPT_MESSAGE_CAPACITY = 64 * 1024;

struct WipedOnExit {
  SecureBytes& bytes;
  ~WipedOnExit() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct MessageParsing {
  dom::parser parser;
  SecureBytes padded;
};

}  // namespace

std::size_t json_parse_padding() {
  return simdjson::SIMDJSON_PADDING;
}

Json parse_json_text(const SecureBytes& text) {
  if (text.capacity() >= text.size() + simdjson::SIMDJSON_PADDING) {
    dom::parser parser;
    if (auto value = parse_fast(parser, text.data(), text.size())) return std::move(*value);
  }
  return Json::parse(text.begin(), text.end());
}

Json parse_json_message(std::string_view text) {
  if (text.size() <= KEPT_MESSAGE_CAPACITY) {
    thread_local MessageParsing kept;
    kept.padded.reserve(KEPT_MESSAGE_CAPACITY + simdjson::SIMDJSON_PADDING);
    kept.padded.assign(text.begin(), text.end());
    const WipedOnExit wiped{kept.padded};
    if (auto value = parse_fast(kept.parser, kept.padded.data(), kept.padded.size())) {
      return std::move(*value);
    }
  }
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace corvane
