#include "server/channel/canonical_json.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <variant>
#include <vector>

#include "corvane/text/json_text.hpp"

namespace server {
namespace {

// A received value, kept as the canonical form needs it. Objects are std::map: byte order of
// UTF-8 keys is code point order, and assigning a repeated key keeps its last value.
struct Node;
using Members = std::map<std::string, Node>;
using Items = std::vector<Node>;
struct Node {
  // Scalars other than strings are kept as their canonical text.
  struct Literal {
    std::string text;
  };
  struct Text {
    std::string value;
  };
  std::variant<Literal, Text, Items, Members> value;
};

template <class Integer>
std::string integer_text(Integer value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

bool is_integer_text(const std::string& text) {
  return text.find_first_of(".eE") == std::string::npos;
}

// Builds the tree from the parser's events.
class TreeBuilder final : public nlohmann::json_sax<corvane::Json> {
 public:
  bool null() override { return put(Node{Node::Literal{"null"}}); }
  bool boolean(bool value) override { return put(Node{Node::Literal{value ? "true" : "false"}}); }
  bool number_integer(number_integer_t value) override {
    return put(Node{Node::Literal{integer_text(value)}});
  }
  bool number_unsigned(number_unsigned_t value) override {
    return put(Node{Node::Literal{integer_text(value)}});
  }
  bool number_float(number_float_t value, const string_t& written) override {
    // An integer beyond 64 bits reaches here as a double; its digits are kept as written.
    if (is_integer_text(written)) return put(Node{Node::Literal{written}});
    std::string text;
    corvane::append_json_double(text, value);  // refuses infinity
    return put(Node{Node::Literal{std::move(text)}});
  }
  bool string(string_t& value) override { return put(Node{Node::Text{std::move(value)}}); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Node{Members{}}); }
  bool key(string_t& name) override {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Node{Items{}}); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  std::optional<Node>& root() { return root_; }

 private:
  // Places a value into the container being built, or makes it the root.
  Node* place(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return &*root_;
    }
    Node& parent = *open_.back();
    if (auto* items = std::get_if<Items>(&parent.value)) {
      items->push_back(std::move(node));
      return &items->back();
    }
    Node& slot = std::get<Members>(parent.value)[pending_key_];
    slot = std::move(node);
    return &slot;
  }
  bool put(Node node) {
    place(std::move(node));
    return true;
  }
  bool open(Node container) {
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::optional<Node> root_;
  std::vector<Node*> open_;
  std::string pending_key_;
};

void write(std::string& out, const Node& node) {
  if (const auto* literal = std::get_if<Node::Literal>(&node.value)) {
    out += literal->text;
  } else if (const auto* text = std::get_if<Node::Text>(&node.value)) {
    corvane::append_json_string(out, text->value, false);
  } else if (const auto* items = std::get_if<Items>(&node.value)) {
    out += '[';
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (i > 0) out += ',';
      write(out, (*items)[i]);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : std::get<Members>(node.value)) {
      if (!first) out += ',';
      first = false;
      corvane::append_json_string(out, name, false);
      out += ':';
      write(out, value);
    }
    out += '}';
  }
}

}  // namespace

std::optional<std::string> canonical_without_sig(std::string_view received) {
  TreeBuilder builder;
  try {
    // Rejects invalid UTF-8 and lone surrogate escapes, which have no UTF-8 form.
    if (!corvane::Json::sax_parse(received, &builder) || !builder.root()) return std::nullopt;
    auto* members = std::get_if<Members>(&builder.root()->value);
    if (members == nullptr) return std::nullopt;
    members->erase("sig");
    std::string out;
    write(out, *builder.root());
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// True when some run of decimal digits is 19 or more long. Cheaper than parsing; digits inside
// strings only cost the slower path.
bool may_hold_wide_integer(std::string_view text) {
  std::size_t run = 0;
  for (const char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run >= 19) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> canonical_of_received(const corvane::Json& parsed,
                                                 std::string_view received) {
  if (!parsed.is_object()) return std::nullopt;
  if (may_hold_wide_integer(received)) return canonical_without_sig(received);
  try {
    // The parser kept the last value of a repeated key; only the top level loses "sig".
    std::vector<const std::string*> names;
    names.reserve(parsed.size());
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
      if (it.key() != "sig") names.push_back(&it.key());
    }
    std::sort(names.begin(), names.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    std::string out = "{";
    out.reserve(received.size());
    for (const std::string* name : names) {
      if (out.size() > 1) out += ',';
      corvane::append_json_string(out, *name, false);
      out += ':';
      corvane::append_json_text(out, parsed.at(*name), corvane::CANONICAL_FORM);
    }
    out += '}';
    return out;
  } catch (const std::exception&) {
    return std::nullopt;  // a value the form cannot express
  }
}

}  // namespace server
