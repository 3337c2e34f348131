/*
 * Checks how JSON values are written as text. The three forms differ in separators, member order
 * and escaping, and the same parsed value is written in each of them. Further tests cover the
 * notation of floating-point numbers, refusal of what JSON can't hold, and writing by appending or
 * in pieces, both of which must give the text that to_json_text gives. The last ones cover
 * as_text, which makes plain text of a value, and add_member_if_missing, which must leave present
 * members in place.
 */
#include "corvane/text/json_text.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

struct DoubleCase {
  const char* name;
  double value;
  const char* text;
};

class DoubleNotation : public testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleNotation, WritesShortestRoundTripInPythonNotation) {
  std::string text;
  append_json_double(text, GetParam().value);
  EXPECT_EQ(text, GetParam().text);
}

// Fixed notation runs from 0.0001 up to 1e15, and outside that an exponent of at least two digits
// is used: 0.00001 becomes "1e-05" and 1e16 becomes "1e+16". Whole numbers in fixed notation keep
// ".0", so they read back as floating point. In the last case doubles lie 0.25 apart, so the
// stored value is 1234567890123456.75, written with a final 8.
INSTANTIATE_TEST_SUITE_P(
    Table, DoubleNotation,
    testing::Values(
        DoubleCase{"one", 1.0, "1.0"}, DoubleCase{"half", 0.5, "0.5"},
        DoubleCase{"zero", 0.0, "0.0"}, DoubleCase{"negative_zero", -0.0, "-0.0"},
        DoubleCase{"small_fixed", 0.0001, "0.0001"}, DoubleCase{"small_exponent", 0.00001, "1e-05"},
        DoubleCase{"large_fixed", 1e15, "1000000000000000.0"},
        DoubleCase{"large_exponent", 1e16, "1e+16"},
        DoubleCase{"fraction_digits", 123.456, "123.456"}, DoubleCase{"tenth", 0.1, "0.1"},
        DoubleCase{"sum", 0.1 + 0.2, "0.30000000000000004"},
        DoubleCase{"huge", 1.5e300, "1.5e+300"}, DoubleCase{"tiny_denormal", 5e-324, "5e-324"},
        DoubleCase{"max", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        DoubleCase{"negative", -2.5e-7, "-2.5e-07"},
        DoubleCase{"sixteen_digits", 1234567890123456.7, "1234567890123456.8"}),
    test_support::CaseName());

// JSON has no notation for NaN or the infinities, so writing them throws instead of giving text
// that no parser would take.
TEST(JsonText, NonFiniteNumbersAreRefused) {
  for (const double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(to_json_text(Json(v), PAYLOAD_FORM), std::domain_error);
  }
}

// One input and its text in each form. Payload has no blanks and message has one after each comma
// and colon; both keep the member order and escape all but ASCII. Canonical has no blanks, sorts
// the members and leaves other characters as UTF-8.
struct FormCase {
  const char* name;
  const char* input;  // JSON text, parsed first
  const char* payload;
  const char* message;
  const char* canonical;
};

class Forms : public testing::TestWithParam<FormCase> {};

TEST_P(Forms, EachFormWritesAsSpecified) {
  const Json value = Json::parse(GetParam().input);
  EXPECT_EQ(to_json_text(value, PAYLOAD_FORM), GetParam().payload);
  EXPECT_EQ(to_json_text(value, MESSAGE_FORM), GetParam().message);
  EXPECT_EQ(to_json_text(value, CANONICAL_FORM), GetParam().canonical);
}

// Sorting goes by code point, not by alphabet: "Z" (5A) comes before "z" (7A), then "é" (E9), then
// the emoji. Canonical sorting reaches objects inside arrays, but the arrays keep their order.
// Byte 7F is escaped in payload and message and stands as it is in canonical. A repeated name has
// already been merged by the parser, at its first place with its last value.
INSTANTIATE_TEST_SUITE_P(
    Table, Forms,
    testing::Values(
        FormCase{"separators_and_order", R"({"b": 1, "a": [true, null, 2.0]})",
                 R"({"b":1,"a":[true,null,2.0]})", R"({"b": 1, "a": [true, null, 2.0]})",
                 R"({"a":[true,null,2.0],"b":1})"},
        FormCase{"sorted_at_every_depth", R"({"z": {"y": 1, "x": [{"d": 0, "c": 0}]}, "a": 0})",
                 R"({"z":{"y":1,"x":[{"d":0,"c":0}]},"a":0})",
                 R"({"z": {"y": 1, "x": [{"d": 0, "c": 0}]}, "a": 0})",
                 R"({"a":0,"z":{"x":[{"c":0,"d":0}],"y":1}})"},
        FormCase{"sorted_by_code_point", R"({"é": 1, "z": 2, "Z": 3, "😀": 4})",
                 R"({"\u00e9":1,"z":2,"Z":3,"\ud83d\ude00":4})",
                 R"({"\u00e9": 1, "z": 2, "Z": 3, "\ud83d\ude00": 4})",
                 "{\"Z\":3,\"z\":2,\"\xc3\xa9\":1,\"\xf0\x9f\x98\x80\":4}"},
        FormCase{"escapes", R"(["q\"b\\n\n r\r t\t b\b f\f \u0001 \u001f \u007f"])",
                 R"(["q\"b\\n\n r\r t\t b\b f\f \u0001 \u001f \u007f"])",
                 R"(["q\"b\\n\n r\r t\t b\b f\f \u0001 \u001f \u007f"])",
                 "[\"q\\\"b\\\\n\\n r\\r t\\t b\\b f\\f \\u0001 \\u001f \x7f\"]"},
        FormCase{"integers_exact",
                 R"([9223372036854775807, -9223372036854775808, 18446744073709551615, 0])",
                 R"([9223372036854775807,-9223372036854775808,18446744073709551615,0])",
                 R"([9223372036854775807, -9223372036854775808, 18446744073709551615, 0])",
                 R"([9223372036854775807,-9223372036854775808,18446744073709551615,0])"},
        FormCase{"duplicate_key_keeps_last_value_first_place", R"({"a": 1, "b": 2, "a": 3})",
                 R"({"a":3,"b":2})", R"({"a": 3, "b": 2})", R"({"a":3,"b":2})"},
        FormCase{"empty_containers", R"({"o": {}, "l": []})", R"({"o":{},"l":[]})",
                 R"({"o": {}, "l": []})", R"({"l":[],"o":{}})"}),
    test_support::CaseName());

TEST(JsonText, InvalidUtf8IsRefusedInEveryForm) {
  Json value = Json::object();
  // Set directly, because Json::parse would already refuse this byte and the writer would never
  // see it.
  value["k"] = std::string("bad \xff byte");
  for (const auto& form : {PAYLOAD_FORM, MESSAGE_FORM, CANONICAL_FORM}) {
    EXPECT_THROW(to_json_text(value, form), std::invalid_argument);
  }
}

// Plain runs are scanned eight bytes at a time: a byte that needs care is found at every place
// of a word and across word ends. The library's own writer escapes the same way.
TEST(JsonText, EscapesFoundAtEveryPlaceOfAScannedWord) {
  for (const std::string special : {"\"", "\\", "\n", "\x1f", "\x7f", "\xc3\xa9", " ", "~"}) {
    // With 0 to 17 letters before it, the special character falls on every place of the first two
    // words and on the start of a third. The nine letters after it make sure that plain text
    // follows for more than a word. Blank and "~" need no escape and must pass unchanged.
    for (std::size_t before = 0; before <= 17; ++before) {
      const Json value(std::string(before, 'a') + special + std::string(9, 'b'));
      EXPECT_EQ(to_json_text(value, PAYLOAD_FORM), value.dump(-1, ' ', true)) << before;
      EXPECT_EQ(to_json_text(value, CANONICAL_FORM), value.dump(-1, ' ', false)) << before;
    }
  }
}

TEST(JsonText, AppendsToAReusedSecureBuffer) {
  const Json value = Json::parse(R"({"password": "s3cr\u00e9t", "n": 1.5})");
  SecureString buffer = "kept:";
  // Appending must leave what the buffer already holds, here "kept:", in front of the new text.
  append_json_text(buffer, value, PAYLOAD_FORM);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "kept:" + to_json_text(value, PAYLOAD_FORM));
}

// Pieces are full but for the last, and joined they are the whole text, whatever their size,
// even where a piece ends inside an escape.
TEST(JsonText, WrittenInPiecesJoinsToTheWholeText) {
  const Json value = Json::parse(
      R"({"entries": [{"password": "s3cr\u00e9t\ud83d\ude00", "note": "a\"b\\c\nd"}], "n": 1.5})");
  const std::string whole = to_json_text(value, PAYLOAD_FORM);
  // Size 1 cuts every escape apart, whole.size() lets the text fill one piece exactly, and 65536
  // is larger than the whole text.
  for (const std::size_t piece_size :
       {std::size_t{1}, std::size_t{7}, std::size_t{64}, whole.size(), std::size_t{65536}}) {
    std::string joined;
    std::vector<std::size_t> sizes;
    write_json_text_in_pieces(value, PAYLOAD_FORM, piece_size, [&](std::string_view piece) {
      joined.append(piece);
      sizes.push_back(piece.size());
    });
    EXPECT_EQ(joined, whole) << "pieces of " << piece_size;
    ASSERT_FALSE(sizes.empty());
    // The last piece may be shorter, so it is taken out before the others are checked for full
    // size. The assertion above keeps pop_back from running on an empty list.
    sizes.pop_back();
    for (const std::size_t size : sizes) EXPECT_EQ(size, piece_size);
  }
}

struct TextCase {
  const char* name;
  const char* input;
  const char* text;
};

class AsText : public testing::TestWithParam<TextCase> {};

TEST_P(AsText, TurnsValuesIntoText) {
  EXPECT_EQ(as_text(Json::parse(GetParam().input)), GetParam().text);
}

// Null, false, zero and the empty string all become empty text. Strings keep their blanks and get
// no quotes, true is written "True", and a list is written as JSON with a blank after the comma.
INSTANTIATE_TEST_SUITE_P(
    Table, AsText,
    testing::Values(TextCase{"null", "null", ""}, TextCase{"false", "false", ""},
                    TextCase{"zero", "0", ""}, TextCase{"zero_float", "0.0", ""},
                    TextCase{"empty", R"("")", ""}, TextCase{"string", R"(" a ")", " a "},
                    TextCase{"true", "true", "True"}, TextCase{"integer", "42", "42"},
                    TextCase{"float", "2.5", "2.5"}, TextCase{"list", "[1, 2]", "[1, 2]"}),
    test_support::CaseName());

TEST(JsonText, MissingValueIsEmptyText) {
  EXPECT_EQ(as_text(nullptr), "");
}

// A member that holds null counts as present, so "a" stays null. "b" keeps its value 1, and only
// "c" is added, behind the others.
TEST(AddMemberIfMissing, AddsAtTheEndAndKeepsWhatIsThere) {
  Json object = Json::parse(R"({"b":1,"a":null})");
  add_member_if_missing(object, "a", 2);
  add_member_if_missing(object, "c", "new");
  add_member_if_missing(object, "b", 3);
  EXPECT_EQ(to_json_text(object, PAYLOAD_FORM), R"({"b":1,"a":null,"c":"new"})");
}

TEST(AddMemberIfMissing, MovesTheMembersOfAFullObjectInsteadOfCopyingThem) {
  Json object = Json::object();
  object["entries"] = Json::array({Json{{"password", "secret"}}});
  // A reference to the object's own member storage, which has a capacity like a vector, so the
  // test can bring it to the point where the next member forces it to grow.
  Json::object_t& members = object.get_ref<Json::object_t&>();
  members.shrink_to_fit();
  // shrink_to_fit is only a request, so this makes sure the storage really is full. With room to
  // spare, the first addition would move nothing and the test would prove nothing.
  ASSERT_EQ(members.size(), members.capacity());
  // The entry lives in the array's own heap storage. Moving the array hands that storage over and
  // the address stays the same, while a copy would put the entry at a new address.
  const Json* entry = &object["entries"][0];
  for (const char* name : {"one", "two", "three", "four", "five"}) {
    add_member_if_missing(object, name, Json::array());
    EXPECT_EQ(&object["entries"][0], entry) << name;
  }
  EXPECT_EQ(object["entries"][0]["password"], "secret");
}

}  // namespace
}  // namespace corvane
