#include "corvane/sites/domain.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <libpsl.h>

#include "corvane/platform/install_dirs.hpp"
#include "corvane/platform/platform.hpp"
#include "corvane/sites/psl_top_labels.hpp"
#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace embedded {
extern const std::string_view psl_snapshot;
// The same snapshot as libpsl's compact automaton, made at build time: libpsl takes it in well
// under a millisecond, where reading the rules as text (encoding every internationalised rule
// and sorting them all) took about 20 ms of every start.
extern const std::string_view psl_automaton;
// The snapshot's top labels (see top_labels_of), listed at build time for the same reason.
extern const std::string_view psl_top_labels;
}  // namespace embedded

namespace {

// libpsl reads a list, as text or as its automaton, from a stream only.
psl_ctx_t* load_from_memory(std::string_view list) {
  if (list.empty()) return nullptr;
  // The buffer is only read ("r" mode), so handing libpsl a non-const pointer is safe.
  FILE* stream = ::fmemopen(const_cast<char*>(list.data()), list.size(), "r");
  if (stream == nullptr) return nullptr;
  psl_ctx_t* context = psl_load_fp(stream);
  std::fclose(stream);
  return context;
}

// Loads rules given as text; nullptr when libpsl cannot use them.
psl_ctx_t* load_rules(std::string_view rules) {
  psl_ctx_t* context = load_from_memory(rules);
  if (context != nullptr && psl_suffix_count(context) <= 0) {
    psl_free(context);
    return nullptr;
  }
  return context;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (!in && !in.eof()) return std::nullopt;
  return content.str();
}

}  // namespace

PublicSuffixList::PublicSuffixList(psl_ctx_t* context, std::vector<std::string> top_labels,
                                   std::string description)
    : context_(context),
      explicit_top_labels_(std::move(top_labels)),
      description_(std::move(description)) {}

PublicSuffixList::~PublicSuffixList() {
  psl_free(context_);
}

std::unique_ptr<PublicSuffixList> PublicSuffixList::load(
    const std::optional<std::filesystem::path>& file) {
  std::string description = "psl=builtin";
  if (file) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(*file, error);
    if (error) resolved = std::filesystem::absolute(*file, error);
    const bool exists = std::filesystem::is_regular_file(resolved, error);
    description = "psl=" + resolved.string() + (exists ? " (exists=True)" : " (exists=False)");
    if (exists) {
      const auto rules = read_text_file(resolved);
      // An installation carries the built-in snapshot until a newer one replaces it; the same
      // rules come faster from the built-in automaton.
      if (rules && *rules != embedded::psl_snapshot) {
        if (psl_ctx_t* context = load_rules(*rules)) {
          return std::unique_ptr<PublicSuffixList>(
              new PublicSuffixList(context, top_labels_of(*rules), std::move(description)));
        }
      }
    }
  }
  return built_in(std::move(description));
}

std::unique_ptr<PublicSuffixList> PublicSuffixList::built_in(std::string description) {
  psl_ctx_t* builtin = load_from_memory(embedded::psl_automaton);
  if (builtin == nullptr) throw std::logic_error("The built-in suffix list does not load");
  return std::unique_ptr<PublicSuffixList>(new PublicSuffixList(
      builtin, labels_listed(embedded::psl_top_labels), std::move(description)));
}

bool PublicSuffixList::has_explicit_rule_for_label(std::string_view label) const {
  if (label.starts_with("xn--")) {
    // Rules are written in Unicode; ask the matcher for the encoded form.
    const std::string key(label);
    return psl_is_public_suffix2(context_, key.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
  }
  return std::binary_search(explicit_top_labels_.begin(), explicit_top_labels_.end(), label,
                            std::less<>());
}

std::string_view PublicSuffixList::public_suffix(const std::string& host) const {
  if (host.empty()) return {};
  const char* suffix = psl_unregistrable_domain(context_, host.c_str());
  if (suffix == nullptr) return {};
  const std::string_view found =
      std::string_view(host).substr(static_cast<std::size_t>(suffix - host.c_str()));
  // The list's implicit "*" rule makes any unknown top label a suffix of one label.
  if (found.find('.') == std::string_view::npos && !has_explicit_rule_for_label(found)) {
    return {};
  }
  return found;
}

const PublicSuffixList& default_suffix_list() {
  static const std::unique_ptr<PublicSuffixList> list = [] {
    const auto configured = process_env("TALVANE_PSL_PATH");
    if (configured && !configured->empty()) return PublicSuffixList::load(*configured);
    // An installation may carry a newer list than the one built in.
    const auto installed = installed_data_dir();
    return PublicSuffixList::load(installed ? std::optional(*installed / "psl_snapshot.dat")
                                            : std::nullopt);
  }();
  return *list;
}

std::string _host_from(std::string_view url_or_host) {
  std::string_view rest = url_or_host;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
  }
  rest = rest.substr(0, rest.find('/'));
  rest = rest.substr(0, rest.find(':'));
  return to_lower(trim_view(rest));
}

std::string etld1(const PublicSuffixList& list, std::string_view url_or_host) {
  std::string host = _host_from(url_or_host);
  const std::string_view suffix = list.public_suffix(host);
  if (suffix.empty()) return host;
  if (suffix.size() == host.size()) return "." + host;
  // The registrable domain, the suffix and the one label before it, is the end of the host: it
  // is cut out in place rather than assembled in a new string.
  const std::size_t dot_before_suffix = host.size() - suffix.size() - 1;
  const std::size_t dot_before_label =
      dot_before_suffix == 0 ? std::string::npos : host.rfind('.', dot_before_suffix - 1);
  host.erase(0, dot_before_label == std::string::npos ? 0 : dot_before_label + 1);
  return host;
}

std::string etld1(std::string_view url_or_host) {
  return etld1(default_suffix_list(), url_or_host);
}

std::string login_site(std::string_view url_or_host) {
  std::string site;
  try {
    site = etld1(url_or_host);
  } catch (const std::exception&) {
    return {};
  }
  if (site.starts_with('.')) return {};
  return site;
}

std::string psl_info() {
  return default_suffix_list().description();
}

}  // namespace corvane
