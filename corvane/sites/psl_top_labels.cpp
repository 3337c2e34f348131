/*
 * Reduces suffix rules to their last labels, and reads such a reduced list back, both through one
 * line splitter.
 */
#include "corvane/sites/psl_top_labels.hpp"

#include <algorithm>

#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

// Calls `take` with each line of `text`, without its line break.
template <class Take>
void for_each_line(std::string_view text, Take take) {
  for (std::size_t start = 0; start < text.size();) {
    // The cap turns npos into the text's end, so a last line without a break is still taken; a
    // final break adds no empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    take(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> top_labels_of(std::string_view rules) {
  std::vector<std::string> labels;
  for_each_line(rules, [&](std::string_view line) {
    line = trim_view(line);
    if (line.empty() || line.starts_with("//")) return;
    line = line.substr(0, line.find_first_of(" \t"));
    labels.push_back(to_lower(line.substr(line.rfind('.') + 1)));
  });
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  return labels;
}

std::vector<std::string> labels_listed(std::string_view lines) {
  std::vector<std::string> labels;
  // Neither trimmed nor sorted here: the labels keep the order of the text.
  for_each_line(lines, [&](std::string_view label) { labels.emplace_back(label); });
  return labels;
}

}  // namespace corvane
