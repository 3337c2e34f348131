/*
 * Holds the project's JSON parsing functions to the results of the library's own Json::parse. Each
 * text goes through parse_json_text, with and without spare room behind the bytes, and through
 * parse_json_message. The results are compared as typed_dump texts, because plain equality would
 * not show a changed number type.
 */
#include "corvane/text/json_parse.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

// Reserving first leaves room for the padding behind the text. The assign then fits into that
// capacity and does not reallocate, and size() is still the length of the text alone.
SecureBytes padded(std::string_view text) {
  SecureBytes bytes;
  bytes.reserve(text.size() + json_parse_padding());
  bytes.assign(text.begin(), text.end());
  return bytes;
}

// The value, its member order and its number types, as one comparable text.
std::string typed_dump(const Json& value) {
  // The library names every number type "number", so a letter is added to tell them apart. For
  // example, {"a":[1]} becomes "object{a:array[numberu=1]}".
  std::string out = value.type_name();
  if (value.is_number()) {
    // Unsigned has to be asked first, since is_number_integer is true for unsigned values too.
    out += value.is_number_unsigned() ? "u" : value.is_number_integer() ? "i" : "f";
  }
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      out += "{" + it.key() + ":" + typed_dump(it.value()) + "}";
    }
  } else if (value.is_array()) {
    for (const Json& element : value) out += "[" + typed_dump(element) + "]";
  } else {
    out += "=" + value.dump();
  }
  return out;
}

struct ParseCase {
  std::string name;
  std::string text;
};

class ParseJsonText : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseJsonText, GivesWhatTheLibraryParserGives) {
  const std::string& text = GetParam().text;
  const Json expected = Json::parse(text);
  for (const bool with_padding : {true, false}) {
    const SecureBytes bytes = with_padding ? padded(text) : SecureBytes(text.begin(), text.end());
    EXPECT_EQ(typed_dump(parse_json_text(bytes)), typed_dump(expected)) << with_padding;
  }
  EXPECT_EQ(typed_dump(parse_json_message(text)), typed_dump(expected));
}

// The numbers sit at the edges of the 64-bit types: 18446744073709551615 is the largest unsigned
// value, and a longer integer becomes a floating-point number. The long message holds 71,680
// letters in one string, and the nested case goes 1,100 arrays deep.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonText,
    testing::Values(
        ParseCase{
            "vault_document",
            R"({"entries":[{"id":"a1","domain":"example.com","password":"p\"w\\\u00e9\ud83d\ude00","collections":[]}],"collections":[{"name":"Work","created":1.5}],"created":17,"updated":-3,"z":{"b":1,"a":2}})"},
        ParseCase{"repeated_name_keeps_first_place_and_last_value",
                  R"({"a":1,"b":2,"a":{"x":[3]}})"},
        ParseCase{
            "number_forms",
            R"([0,1,-1,9223372036854775807,18446744073709551615,-9223372036854775808,1.0,1e-05,-2.5e300])"},
        ParseCase{"integer_beyond_64_bits", R"({"big":123456789012345678901234567890})"},
        ParseCase{"scalars_and_empties", R"([null,true,false,"",{},[],[[]],{"":""}])"},
        ParseCase{"bare_scalar", R"("just text")"},
        ParseCase{"raw_utf8_and_blanks", " {\n\t\"na\xc3\xafve\" : \"\xe2\x82\xac\" } "},
        ParseCase{"nested_deeper_than_the_fast_parser_goes",
                  std::string(1100, '[') + std::string(1100, ']')},
        ParseCase{"message_beyond_the_kept_buffer",
                  R"({"note":")" + std::string(70 * 1024, 'n') + R"(","n":1})"}),
    test_support::CaseName());

// The two functions report bad text differently: parse_json_text throws, while parse_json_message
// returns a discarded value that the caller has to test for.
TEST(ParseJsonTextErrors, InvalidTextRaisesTheLibraryParseErrorOrIsADiscardedMessage) {
  for (const std::string text :
       {"", "{", R"({"a":1,})", "[1 2]", "\"\xff\"", "{\"a\":\"\x01\"}", "nul", "[1] x"}) {
    EXPECT_THROW(parse_json_text(padded(text)), Json::parse_error) << text;
    EXPECT_TRUE(parse_json_message(text).is_discarded()) << text;
  }
}

}  // namespace
}  // namespace corvane
