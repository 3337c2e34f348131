#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "corvane/crypto/crypto.hpp"
#include "corvane/crypto/secure_bytes.hpp"
#include "corvane/platform/clock.hpp"
#include "corvane/text/json_text.hpp"
#include "corvane/vault/legacy_vault.hpp"

namespace corvane {

// Typed failures of the vault file layer. Each is thrown nested around its cause
// (std::rethrow_if_nested reaches it); no message carries key material or document content.
class VaultIOError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class VaultLoadError : public VaultIOError {
 public:
  using VaultIOError::VaultIOError;
};
class VaultSaveError : public VaultIOError {
 public:
  using VaultIOError::VaultIOError;
};
// An export that did not happen; the message says why, in words for the user.
class VaultExportError : public VaultIOError {
 public:
  using VaultIOError::VaultIOError;
};

// "vault.enc" with its backup "vault.enc.bak" and the save's temporary "vault.enc.tmp".
struct VaultFiles {
  std::filesystem::path vault_file;

  std::filesystem::path bak_file() const { return vault_file.string() + ".bak"; }
  std::filesystem::path tmp_file() const { return vault_file.string() + ".tmp"; }

  static VaultFiles in(const std::filesystem::path& directory) {
    return VaultFiles{directory / "vault.enc"};
  }
};

// A vault image ready to be written, numbered in the order the document was sealed.
struct SealedVault {
  Bytes image;
  std::uint64_t sequence = 0;
};

// Loads, saves and exports the encrypted vault file. Sealing and writing sealed images are safe
// from any thread; the caller keeps the document unchanged while it is sealed.
class VaultIO {
 public:
  VaultIO(VaultFiles files, const Clock& clock, LegacyVaultSources legacy_sources);

  const VaultFiles& files() const { return files_; }

  // Strict mode raises VaultLoadError rather than hand back an empty document that a later save
  // would write over a vault that the right key might still open. Lenient mode answers an empty
  // document instead. A damaged vault file falls back to the backup in both modes.
  Json load_vault(ByteView key, bool strict = false);

  // Stamps `updated` on the caller's document, then replaces the vault file atomically:
  // seal_vault, then write_sealed. Raises VaultSaveError; a failed save leaves the vault file as
  // it was.
  void save_vault(Json& document, ByteView key);
  // Stamps the time of a change into the document's `updated`.
  void stamp_updated(Json& document) const;
  // Encrypts the document into a new image, numbered after every image sealed before it.
  SealedVault seal_vault(const Json& document, ByteView key);
  // Replaces the vault file with the image: it is written to the temporary file (created 0600)
  // and synced, the current file becomes the backup, the temporary file is renamed over the
  // vault file and the directory is synced. An image sealed before the one the file already
  // holds is not written: the file holds its change already. Raises VaultSaveError; a failed
  // write leaves the vault file as it was.
  void write_sealed(SealedVault sealed);

  // Copies the vault file, still encrypted, to `destination`. Raises VaultExportError.
  void export_encrypted_copy(const std::filesystem::path& destination);

  // When a vault file or backup exists that `key` opens neither of, moves both to a new name
  // beside them ("vault.enc.unopened-…" and its ".bak"), so that a new vault never replaces
  // the only copy of another one. Answers where the vault file went (the backup, when only it
  // existed); nothing when nothing was moved. Raises std::exception when a move fails.
  std::optional<std::filesystem::path> set_aside_unopenable(ByteView key);

  // Copies the vault file, as it lies on disk, to a new name beside it ("vault.enc.<tag>-…")
  // that later saves never touch. Answers the copy; nothing when there is no vault file. Raises
  // std::exception when the copy fails.
  std::optional<std::filesystem::path> keep_copy_aside(std::string_view tag);

  // Makes sure a vault file can be written in its folder (created when missing) before anything
  // is changed that a vault must follow, such as the stored key. Raises VaultSaveError.
  void check_writable();

 private:
  Json open_file(const std::filesystem::path& path, ByteView key) const;
  Json empty_document() const;
  void write_image(const Bytes& image);
  void copy_in_legacy_vault() const;

  VaultFiles files_;
  const Clock& clock_;
  LegacyVaultSources legacy_sources_;
  // The image buffer is kept across saves: a fresh multi-megabyte buffer per save costs more than
  // its disk I/O. It comes back from the writer once its image is on disk. The seal mutex is held
  // while a document is sealed: it keeps the numbering to one seal at a time.
  std::mutex seal_mutex_;
  std::uint64_t sealed_count_ = 0;
  std::mutex spare_image_mutex_;
  Bytes spare_image_;
  // Held while an image is written; the sequence of the image the vault file holds.
  std::mutex write_mutex_;
  std::uint64_t written_sequence_ = 0;
};

}  // namespace corvane
