#include "corvane/import/csv_records.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <csv.h>
#include <openssl/crypto.h>

#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// libcsv gathers the field it reads in one buffer that it grows with realloc and lets go of with
// free. The field may be a password, so every block it lets go of is wiped first; each block
// starts with its capacity, which free() alone would not tell.
constexpr std::size_t BLOCK_HEADER = alignof(std::max_align_t);

std::size_t capacity_of(void* block) {
  std::size_t capacity = 0;
  std::memcpy(&capacity, static_cast<unsigned char*>(block) - BLOCK_HEADER, sizeof capacity);
  return capacity;
}

void wiping_free(void* block) {
  if (block == nullptr) return;
  unsigned char* start = static_cast<unsigned char*>(block) - BLOCK_HEADER;
  OPENSSL_cleanse(start, BLOCK_HEADER + capacity_of(block));
  std::free(start);
}

void* wiping_realloc(void* block, std::size_t size) {
  const std::size_t capacity = block != nullptr ? capacity_of(block) : 0;
  if (size <= capacity) return block;
  // libcsv asks for a little more each time; a block that doubles keeps a long field from being
  // copied over and over.
  std::size_t grown = std::max(size, capacity * 2);
  auto* start = grown <= SIZE_MAX - BLOCK_HEADER
                    ? static_cast<unsigned char*>(std::malloc(BLOCK_HEADER + grown))
                    : nullptr;
  if (start == nullptr && size <= SIZE_MAX - BLOCK_HEADER) {
    grown = size;
    start = static_cast<unsigned char*>(std::malloc(BLOCK_HEADER + grown));
  }
  if (start == nullptr) return nullptr;
  std::memcpy(start, &grown, sizeof grown);
  if (block != nullptr) {
    std::memcpy(start + BLOCK_HEADER, block, capacity);
    wiping_free(block);
  }
  return start + BLOCK_HEADER;
}

// RFC 4180 keeps spaces as part of a field; libcsv would otherwise trim unquoted ones.
int no_spaces(unsigned char /*c*/) {
  return 0;
}

class Parser {
 public:
  Parser() {
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser_, no_spaces);
    csv_set_realloc_func(&parser_, wiping_realloc);
    csv_set_free_func(&parser_, wiping_free);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() { csv_free(&parser_); }

  csv_parser* get() { return &parser_; }

 private:
  csv_parser parser_{};
};

// What the parser's callbacks build. They run inside libcsv's C code, which nothing may be thrown
// through: a failure is kept and raised once the parser has returned.
struct Collector {
  std::size_t line = 0;  // the physical line being fed
  bool record_begun = false;
  CsvRecord current;
  std::vector<CsvRecord> finished;
  std::exception_ptr failure;

  void begin_record() {
    if (record_begun) return;
    current.line = line;
    record_begun = true;
  }
};

void on_field(void* text, std::size_t length, void* data) {
  auto& collector = *static_cast<Collector*>(data);
  if (collector.failure) return;
  try {
    collector.begin_record();
    // Made in place, so that no short field is left behind in a temporary on the stack. An
    // empty field may come before libcsv has any buffer to point at.
    CsvFields& fields = collector.current.fields;
    if (length == 0) {
      fields.emplace_back();
    } else {
      fields.emplace_back(static_cast<const char*>(text), length);
    }
  } catch (...) {
    collector.failure = std::current_exception();
  }
}

void on_record_end(int /*terminator*/, void* data) {
  auto& collector = *static_cast<Collector*>(data);
  if (collector.failure) return;
  try {
    collector.begin_record();
    collector.finished.push_back(std::move(collector.current));
    collector.current = CsvRecord{};
    collector.record_begun = false;
  } catch (...) {
    collector.failure = std::current_exception();
  }
}

void hand_over(Collector& collector, const std::function<void(const CsvRecord&)>& take) {
  if (collector.failure) std::rethrow_exception(collector.failure);
  std::vector<CsvRecord> finished = std::move(collector.finished);
  collector.finished.clear();
  for (const CsvRecord& record : finished) take(record);
}

bool holds_only_line_ends(std::string_view line) {
  return line.find_first_not_of("\r\n") == std::string_view::npos;
}

void require_utf8(std::string_view line, std::size_t number) {
  for (std::size_t pos = 0; pos < line.size();) {
    const DecodedCodePoint decoded = decode_utf8_at(line, pos);
    if (!decoded.valid) throw CsvLineError(number, "the text is not UTF-8");
    pos += decoded.length;
  }
}

std::string parse_failure(int status) {
  if (status == CSV_EPARSE) {
    return "a quotation mark is out of place (a quoted field begins and ends with one, and a "
           "quotation mark inside it is written twice)";
  }
  return "a field is too large to read";
}

}  // namespace

CsvLineError::CsvLineError(std::size_t line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason),
      line_(line),
      reason_(reason) {}

void read_csv_records(std::string_view text, const std::function<void(const CsvRecord&)>& take) {
  if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
  Parser parser;
  Collector collector;
  // Fed one physical line at a time, so that each record and each failure knows its line.
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t newline = text.find('\n', begin);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::string_view line = text.substr(begin, end - begin);
    begin = end;
    ++collector.line;
    require_utf8(line, collector.line);
    // A record begins on the first line that holds anything of it, even when its first field
    // (quoted, with line breaks) ends lines later.
    if (!holds_only_line_ends(line)) collector.begin_record();
    if (csv_parse(parser.get(), line.data(), line.size(), on_field, on_record_end, &collector) !=
        line.size()) {
      throw CsvLineError(collector.line, parse_failure(csv_error(parser.get())));
    }
    hand_over(collector, take);
  }
  if (csv_fini(parser.get(), on_field, on_record_end, &collector) != 0) {
    throw CsvLineError(collector.current.line,
                       "a quoted field is not closed before the end of the file");
  }
  hand_over(collector, take);
}

}  // namespace corvane
