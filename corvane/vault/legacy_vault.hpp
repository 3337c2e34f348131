#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace corvane {

// Places where earlier versions of the program kept "vault.enc", and the one-time copy-in from
// them. The copy-in only ever reads a candidate; it never moves or changes it.
struct LegacyVaultSources {
  std::filesystem::path program_path;  // the path by which the program was started (argv[0])
  // The directory that holds the storage library's own data files (the installation's data
  // folder; empty when the program does not run from an installation); its parent is a
  // candidate.
  std::filesystem::path library_dir;
  // The running executable's directory, in a packaged build only.
  std::optional<std::filesystem::path> packaged_executable_dir;

  // The sources of this process; `program_path` as the host received it.
  static LegacyVaultSources for_process(const std::filesystem::path& program_path);
};

// Candidate files in order: the current working directory, the program's directory, the parent
// of the library's directory and, packaged only, the executable's directory. Paths that cannot
// be worked out are skipped; duplicates keep their first place.
std::vector<std::filesystem::path> _legacy_vault_candidates(const LegacyVaultSources& sources);

// Creates the vault's directory (a failure is ignored) and, while `vault_file` does not exist,
// copies the first existing candidate to `vault_file` and then to `bak_file`, keeping
// permission bits and times. Stops after that candidate whatever the copies do.
void _ensure_vault_in_appdata(const std::filesystem::path& vault_file,
                              const std::filesystem::path& bak_file,
                              const LegacyVaultSources& sources);

}  // namespace corvane
