/*
 * Checks the functions that fill in a vault document's missing members and that read and change
 * two of its settings. _ensure_vault_shape adds defaults in place, the getters cope with odd
 * stored values, and the _mut_ functions return whether they changed the document, which the tests
 * pair with a look at the stored value. Clamping belongs to the font size getter and setter and
 * not to the shape step, so a document may hold a size of 40 that reads as 32.
 */
#include "server/vault/vault_settings.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

#include "corvane/text/json_parse.hpp"
#include "corvane/vault/vault_document.hpp"

namespace server {
namespace {

Json loaded_document() {
  return corvane::new_empty_document(1'700'000'000);
}

// Comparing the text makes the order of the added members count as well. The default font size of
// 11 appears twice, in settings and in ui_prefs.
TEST(EnsureVaultShape, AddsEngineMembersInOrderWithoutTimes) {
  Json vault = Json::object();
  _ensure_vault_shape(vault);
  EXPECT_EQ(
      corvane::to_json_text(vault, corvane::PAYLOAD_FORM),
      R"({"entries":[],"settings":{"ui_font_size":11,"otp_reveal_edit":false,"capture_confirm":false},"collections":[],"last_collection_id":"","ui_prefs":{"font_size":11}})");
}

// The size 40 is above the readable maximum of 32 and still stays. An entry's collections is the
// exception: if it is not a list, like "bad", an empty list replaces it. An entry that is no
// object, like 7, is passed over.
TEST(EnsureVaultShape, NeverChangesPresentValues) {
  Json vault = Json::parse(
      R"({"settings":{"ui_font_size":40,"x":1},"entries":[{"collections":"bad"},{"collections":["c_1"]},7],"last_collection_id":"c_2"})");
  _ensure_vault_shape(vault);
  EXPECT_EQ(vault["settings"]["ui_font_size"], 40);
  EXPECT_EQ(vault["settings"]["x"], 1);
  EXPECT_EQ(vault["entries"][0]["collections"], Json::array());
  EXPECT_EQ(vault["entries"][1]["collections"], Json::array({"c_1"}));
  EXPECT_EQ(vault["entries"][2], 7);
  EXPECT_EQ(vault["last_collection_id"], "c_2");
}

TEST(EnsureVaultShape, LeavesTheEntriesWhereTheyAreInAParsedDocument) {
  // A parsed object has no room to spare: adding members must not copy the whole vault.
  Json vault = corvane::parse_json_message(
      R"({"entries":[{"domain":"a.com","password":"pw"},{"domain":"b.com","collections":null}]})");
  // Moving the entries array or leaving it in place keeps its elements at their addresses, while a
  // copy would put them elsewhere. An unchanged address after the call therefore shows that the
  // array was not copied.
  const Json* first_entry = &vault["entries"][0];
  _ensure_vault_shape(vault);
  EXPECT_EQ(&vault["entries"][0], first_entry);
  EXPECT_EQ(vault["entries"][0]["collections"], Json::array());
  EXPECT_EQ(vault["entries"][1]["collections"], Json::array());
}

TEST(EnsureVaultShape, LeavesNonObjectsAlone) {
  Json vault = Json::array({1});
  _ensure_vault_shape(vault);
  EXPECT_EQ(vault, Json::array({1}));
}

struct FontCase {
  const char* name;
  const char* stored;  // JSON text of settings.ui_font_size
  std::int64_t read;
};

class UiFontSize : public testing::TestWithParam<FontCase> {};

// The fallback of 14 differs from the default 11 and from both limits, 9 and 32, so a row that
// falls back can be told from one that was clamped.
TEST_P(UiFontSize, ReadsClampedIntegerOrFallback) {
  Json vault = loaded_document();
  vault["settings"] = Json{{"ui_font_size", Json::parse(GetParam().stored)}};
  EXPECT_EQ(_get_ui_font_size(vault, 14), GetParam().read);
}

// Values are converted first and then clamped to 9 to 32: -12.9 is cut to -12 and raised to 9.
// Digits too many for 64 bits still give 32, not the fallback. Text must be a whole number, so
// "12.5" falls back although the float 12.9 reads as 12.
INSTANTIATE_TEST_SUITE_P(
    Table, UiFontSize,
    testing::Values(FontCase{"in_range", "12", 12}, FontCase{"too_large", "40", 32},
                    FontCase{"too_small", "-3", 9}, FontCase{"null_falls_back", "null", 14},
                    FontCase{"text", "\" 20 \"", 20}, FontCase{"signed_text", "\"+10\"", 10},
                    FontCase{"non_numeric", "\"big\"", 14},
                    FontCase{"decimal_text", "\"12.5\"", 14},
                    FontCase{"float_truncated", "12.9", 12}, FontCase{"negative_float", "-12.9", 9},
                    FontCase{"huge_text", "\"99999999999999999999999\"", 32},
                    FontCase{"list", "[12]", 14}),
    test_support::CaseName());

// Without a second argument the result is 11, and the document holds that number after the call.
TEST(UiFontSize, MissingSettingReadsDefaultAndIsAdded) {
  Json vault = loaded_document();
  EXPECT_EQ(_get_ui_font_size(vault), 11);
  EXPECT_EQ(vault["settings"]["ui_font_size"], 11);
}

// The new value is clamped before it is compared with the stored one. The first 8 becomes 9 and is
// a change; a second 8, and then 9, equal the stored 9 and report none.
TEST(UiFontSize, SetterClampsAndReportsChange) {
  Json vault = loaded_document();
  EXPECT_TRUE(_mut_set_ui_font_size(vault, 8));
  EXPECT_EQ(vault["settings"]["ui_font_size"], 9);
  EXPECT_FALSE(_mut_set_ui_font_size(vault, 8));
  EXPECT_FALSE(_mut_set_ui_font_size(vault, 9));
  EXPECT_TRUE(_mut_set_ui_font_size(vault, "40"));
  EXPECT_EQ(vault["settings"]["ui_font_size"], 32);
  EXPECT_FALSE(_mut_set_ui_font_size(vault, "not a number"));  // keeps the stored integer
}

// The new value is tried first, then the stored one, then the fallback. Here null and "odd" are
// both unusable, so 13 is written and counts as a change.
TEST(UiFontSize, SetterFallsBackWhenNothingUsableIsStored) {
  Json vault = loaded_document();
  vault["settings"] = Json{{"ui_font_size", "odd"}};
  EXPECT_TRUE(_mut_set_ui_font_size(vault, Json(nullptr), 13));
  EXPECT_EQ(vault["settings"]["ui_font_size"], 13);
}

TEST(CaptureConfirm, GetterAndMutator) {
  Json vault = loaded_document();
  EXPECT_FALSE(_get_capture_confirm(vault));
  EXPECT_FALSE(_mut_set_capture_confirm(vault, false));
  EXPECT_TRUE(_mut_set_capture_confirm(vault, true));
  EXPECT_EQ(vault["settings"]["capture_confirm"], true);
  EXPECT_TRUE(_get_capture_confirm(vault));
  EXPECT_FALSE(_mut_set_capture_confirm(vault, true));
}

// The mutator compares truth and not type: with "yes" stored, setting true changes nothing and
// leaves the text, while setting false writes a real boolean.
TEST(CaptureConfirm, StoredValuesCountByTruth) {
  Json vault = loaded_document();
  vault["settings"] = Json{{"capture_confirm", "yes"}};
  EXPECT_TRUE(_get_capture_confirm(vault));
  EXPECT_FALSE(_mut_set_capture_confirm(vault, true));
  EXPECT_EQ(vault["settings"]["capture_confirm"], "yes");
  EXPECT_TRUE(_mut_set_capture_confirm(vault, false));
  EXPECT_EQ(vault["settings"]["capture_confirm"], false);
}

// Text in place of the settings object reads as false. Writing replaces it with a new object that
// holds just this member; the other defaults are not added here.
TEST(CaptureConfirm, MutatorRepairsASettingsMemberThatIsNotAnObject) {
  Json vault = loaded_document();
  vault["settings"] = "broken";
  EXPECT_FALSE(_get_capture_confirm(vault));
  EXPECT_TRUE(_mut_set_capture_confirm(vault, true));
  EXPECT_EQ(vault["settings"], Json({{"capture_confirm", true}}));
}

}  // namespace
}  // namespace server
