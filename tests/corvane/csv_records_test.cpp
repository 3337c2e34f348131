/*
 * Runs read_csv_records over small texts held in memory and checks the records it hands over and
 * the errors it raises. Both table-driven suites go through records_of, which gathers the
 * callback's records into a list. The first suite compares that list with the expected one, line
 * numbers included. The second expects a CsvLineError to pass out through records_of and checks
 * its line, reason and message.
 */
#include "corvane/import/csv_records.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

struct Record {
  std::size_t line;
  std::vector<std::string> fields;

  bool operator==(const Record&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. The brackets make
// empty fields and outer blanks visible.
void PrintTo(const Record& record, std::ostream* out) {
  *out << "line " << record.line << ":";
  for (const std::string& field : record.fields) *out << " [" << field << "]";
}

// Copies each field into a string of its own, so the list stays usable after the read has ended.
// An exception from the reader passes through and the records gathered so far are lost.
std::vector<Record> records_of(std::string_view text) {
  std::vector<Record> records;
  read_csv_records(text, [&records](const CsvRecord& record) {
    records.push_back({record.line, {record.fields.begin(), record.fields.end()}});
  });
  return records;
}

struct ReadCase {
  std::string name;
  std::string text;
  std::vector<Record> records;
};

class ReadCsvRecords : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadCsvRecords, GivesEachRecordWithTheLineItBeginsOn) {
  EXPECT_EQ(records_of(GetParam().text), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadCsvRecords,
    testing::Values(
        ReadCase{"line_feeds", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        ReadCase{"carriage_returns_and_line_feeds",
                 "a,b\r\nc,d\r\n",
                 {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        ReadCase{"no_line_end_at_the_end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        ReadCase{"byte_order_mark",
                 "\xEF\xBB\xBF"
                 "a,b\n",
                 {{1, {"a", "b"}}}},
        ReadCase{
            "quoted_comma_and_doubled_quote", "\"x, \"\"y\"\"\",z\n", {{1, {"x, \"y\"", "z"}}}},
        ReadCase{"line_breaks_inside_quotes_count_as_lines",
                 "\"one\r\ntwo\",b\r\n\"\nthree\"\r\nc,d\r\n",
                 {{1, {"one\r\ntwo", "b"}}, {3, {"\nthree"}}, {5, {"c", "d"}}}},
        ReadCase{"spaces_belong_to_the_field", " a , b \n", {{1, {" a ", " b "}}}},
        ReadCase{"empty_fields", ",\"\",\n", {{1, {"", "", ""}}}},
        ReadCase{"empty_lines_are_passed_over",
                 "\na,b\n\r\n\nc,d\n",
                 {{2, {"a", "b"}}, {5, {"c", "d"}}}},
        ReadCase{"nothing", "", {}}),
    test_support::CaseName());

struct RefusalCase {
  std::string name;
  std::string text;
  std::size_t line;
  // Only the start of the reason is compared, so the reader may add details after it.
  std::string reason_begins;
};

class RefusedCsv : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedCsv, SaysWhichLineAndWhy) {
  try {
    records_of(GetParam().text);
    // Reached only when the text was read without an error, which would otherwise let the test
    // pass unnoticed.
    ADD_FAILURE() << "read";
  } catch (const CsvLineError& error) {
    EXPECT_EQ(error.line(), GetParam().line);
    EXPECT_TRUE(error.reason().starts_with(GetParam().reason_begins)) << error.reason();
    EXPECT_EQ(error.what(), "line " + std::to_string(GetParam().line) + ": " + error.reason());
  }
}

const std::string MISPLACED_QUOTE = "a quotation mark is out of place";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCsv,
    testing::Values(
        RefusalCase{"quote_inside_an_unquoted_field", "a,b\nc,d\"e\n", 2, MISPLACED_QUOTE},
        RefusalCase{"text_after_a_closing_quote", "a,b\n\"c\"d,e\n", 2, MISPLACED_QUOTE},
        RefusalCase{"after_a_record_of_three_lines", "\"a\n\nb\",c\nd,\"e\" \n", 4,
                    MISPLACED_QUOTE},
        RefusalCase{"quote_never_closed", "a,b\nc,\"d\ne,f\n", 2,
                    "a quoted field is not closed before the end of the file"},
        RefusalCase{"not_utf8", "a,b\r\nc,caf\xE9\r\n", 2, "the text is not UTF-8"}),
    test_support::CaseName());

}  // namespace
}  // namespace corvane
