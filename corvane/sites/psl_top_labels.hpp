#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The right-most label of every rule of a suffix list given as text, lower-cased, sorted and
// each once: what tells a single-label suffix of the list apart from its implicit "*" rule.
std::vector<std::string> top_labels_of(std::string_view rules);

// Labels written one per line, as the build lists the built-in snapshot's top labels.
std::vector<std::string> labels_listed(std::string_view lines);

}  // namespace corvane
