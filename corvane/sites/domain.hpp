#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct psl_ctx_st;

namespace corvane {

// The Public Suffix List, ICANN and PRIVATE sections, matched offline from a snapshot.
class PublicSuffixList {
 public:
  // From the snapshot file when it exists and loads; otherwise from the snapshot built into the
  // program. `file` of nullopt means: use the built-in snapshot.
  static std::unique_ptr<PublicSuffixList> load(const std::optional<std::filesystem::path>& file);
  ~PublicSuffixList();
  PublicSuffixList(const PublicSuffixList&) = delete;
  PublicSuffixList& operator=(const PublicSuffixList&) = delete;

  // The public suffix of a lower-case host by the list's prevailing rule, or empty when no
  // explicit rule matches (IP literals, "localhost", intranet names).
  // The view points into `host`.
  std::string_view public_suffix(const std::string& host) const;

  // psl=<resolved path> (exists=True|False), or psl=builtin when no path could be resolved.
  const std::string& description() const { return description_; }

 private:
  PublicSuffixList(psl_ctx_st* context, std::vector<std::string> top_labels,
                   std::string description);
  static std::unique_ptr<PublicSuffixList> built_in(std::string description);
  bool has_explicit_rule_for_label(std::string_view label) const;

  psl_ctx_st* context_;
  std::vector<std::string> explicit_top_labels_;  // sorted
  std::string description_;
};

// The snapshot chosen at first use: $TALVANE_PSL_PATH when set and non-empty, else
// "psl_snapshot.dat" in the installed data folder when the program runs from an installation,
// else the built-in snapshot; built once for the process.
const PublicSuffixList& default_suffix_list();

// The bare host of a URL or host: after "://" up to the first "/", cut at the first ":",
// trimmed and lower-cased.
std::string _host_from(std::string_view url_or_host);

// The registrable domain (eTLD+1), lower case. A host that is itself a public suffix gives "."
// and the suffix; a host under no explicit rule comes back unchanged.
std::string etld1(std::string_view url_or_host);
std::string etld1(const PublicSuffixList& list, std::string_view url_or_host);

// The site that a login for this address belongs to: its registrable domain. Empty when the
// text names no site a login could belong to: no host, or a public suffix alone (".co.uk").
std::string login_site(std::string_view url_or_host);

// The snapshot in use, for diagnosis.
std::string psl_info();

}  // namespace corvane
