#include "corvane/vault/legacy_vault.hpp"

#include <algorithm>
#include <system_error>

#include "corvane/platform/install_dirs.hpp"
#include "corvane/vault/file_ops.hpp"

namespace corvane {
namespace {

constexpr const char* VAULT_FILE_NAME = "vault.enc";

}  // namespace

LegacyVaultSources LegacyVaultSources::for_process(const std::filesystem::path& program_path) {
  // The storage library is part of the program: its own files are the installation's data
  // folder, and a program run from its build folder has none.
  return LegacyVaultSources{program_path, installed_data_dir().value_or(std::filesystem::path()),
                            std::nullopt};
}

std::vector<std::filesystem::path> _legacy_vault_candidates(const LegacyVaultSources& sources) {
  std::vector<std::filesystem::path> candidates;
  const auto add = [&](const std::filesystem::path& dir) {
    if (dir.empty()) return;
    std::filesystem::path candidate = (dir / VAULT_FILE_NAME).lexically_normal();
    if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
      candidates.push_back(std::move(candidate));
    }
  };
  std::error_code error;
  if (auto cwd = std::filesystem::current_path(error); !error) add(cwd);
  if (!sources.program_path.empty()) {
    if (auto program = std::filesystem::absolute(sources.program_path, error); !error) {
      add(program.parent_path());
    }
  }
  if (!sources.library_dir.empty()) {
    if (auto library = std::filesystem::absolute(sources.library_dir, error); !error) {
      library = library.lexically_normal();
      if (!library.has_filename()) library = library.parent_path();  // a trailing separator
      add(library.parent_path());
    }
  }
  if (sources.packaged_executable_dir) add(*sources.packaged_executable_dir);
  return candidates;
}

void _ensure_vault_in_appdata(const std::filesystem::path& vault_file,
                              const std::filesystem::path& bak_file,
                              const LegacyVaultSources& sources) {
  std::error_code error;
  std::filesystem::create_directories(vault_file.parent_path(), error);
  if (std::filesystem::exists(vault_file, error)) return;
  for (const auto& candidate : _legacy_vault_candidates(sources)) {
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    try {
      copy_file_with_metadata(candidate, vault_file);
      copy_file_with_metadata(candidate, bak_file);
    } catch (const std::system_error&) {
      // A failed copy-in leaves the vault missing; the candidate is still there to try again.
    }
    return;
  }
}

}  // namespace corvane
