#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/crypto/secure_bytes.hpp"

namespace corvane {

// The fields of one CSV record. Exports of passwords are read into these: every field's text is
// in a wiped buffer, and so are the field objects themselves, which hold short texts inline.
using CsvFields = std::vector<SecureString, ZeroizingAllocator<SecureString>>;

struct CsvRecord {
  std::size_t line = 0;  // the physical line of the file, from 1, on which the record begins
  CsvFields fields;
};

// A CSV file that cannot be taken, and the physical line (from 1) where that shows.
class CsvLineError : public std::runtime_error {
 public:
  CsvLineError(std::size_t line, const std::string& reason);
  std::size_t line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  std::size_t line_;
  std::string reason_;
};

// Reads `text` as RFC 4180 CSV: fields separated by commas, records ended by CRLF or LF, a field
// in double quotes may hold commas, line breaks and quotes (written twice), and spaces belong to
// the field. A UTF-8 byte-order mark at the start is skipped; empty lines are passed over.
// Hands each record to `take` in file order. Text that is not UTF-8 or breaks the quoting rules
// raises CsvLineError; the records before it have been handed over by then.
void read_csv_records(std::string_view text, const std::function<void(const CsvRecord&)>& take);

}  // namespace corvane
