/*
 * Loads, saves, exports and sets aside the encrypted vault file. A save has two halves: sealing
 * encrypts the document into a numbered image in memory, and writing puts that image on disk
 * through a temporary file and a rename, so a slow disk does not hold up sealing. The image buffer
 * travels with the sealed vault and goes back to the spare slot after the write. A load opens the
 * vault file, normalises the document and saves it again if shifted entries were repaired; if the
 * file does not open, it turns to the backup.
 */
#include "corvane/vault/vaultio.hpp"

#include <exception>
#include <system_error>

#include "corvane/text/json_parse.hpp"
#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/sibling_name.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"

namespace corvane {
namespace {

constexpr mode_t OWNER_READ_WRITE = 0600;

bool exists_or_unknown(const std::filesystem::path& path) {
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  return exists || error;  // a failed look-up must not pass for a missing file
}

}  // namespace

VaultIO::VaultIO(VaultFiles files, const Clock& clock, LegacyVaultSources legacy_sources)
    : files_(std::move(files)), clock_(clock), legacy_sources_(std::move(legacy_sources)) {}

void VaultIO::copy_in_legacy_vault() const {
  _ensure_vault_in_appdata(files_.vault_file, files_.bak_file(), legacy_sources_);
}

Json VaultIO::empty_document() const {
  return new_empty_document(unix_seconds(clock_));
}

Json VaultIO::open_file(const std::filesystem::path& path, ByteView key) const {
  // Opening decrypts inside this buffer, so it holds the plain text until it is freed.
  SecureBytes image = read_file_to_decrypt(path, json_parse_padding());
  return _ensure_shape(open_vault_image(image, key), unix_seconds(clock_));
}

Json VaultIO::load_vault(ByteView key, bool strict) {
  copy_in_legacy_vault();
  const std::string vault_path = files_.vault_file.string();
  // When the look-up itself fails, the load goes on to the read, whose error strict mode reports
  // instead of taking the vault for a new, empty one.
  if (!exists_or_unknown(files_.vault_file)) return empty_document();

  SecureBytes image;
  try {
    image = read_file_to_decrypt(files_.vault_file, json_parse_padding());
  } catch (const std::exception&) {
    // A file that cannot be read ends the load here; the backup is tried only when the bytes were
    // read but did not open.
    if (strict) std::throw_with_nested(VaultLoadError("Failed to read vault file: " + vault_path));
    return empty_document();
  }

  try {
    Json document = _ensure_shape(open_vault_image(image, key), unix_seconds(clock_));
    try {
      if (migrate_swapped_fields(document)) save_vault(document, key);
    } catch (const std::exception&) {
      // The repair is written again by the next save; it never makes the load fail.
    }
    return document;
  } catch (const std::exception&) {
    if (exists_or_unknown(files_.bak_file())) {
      try {
        return open_file(files_.bak_file(), key);
      } catch (const std::exception&) {
        if (strict) {
          // The nested cause is the backup's error, the one being handled here, not the vault
          // file's.
          std::throw_with_nested(
              VaultLoadError("Failed to decrypt vault and backup. vault=" + vault_path +
                             " backup=" + files_.bak_file().string()));
        }
        return empty_document();
      }
    }
    if (strict) std::throw_with_nested(VaultLoadError("Failed to decrypt vault: " + vault_path));
    return empty_document();
  }
}

void VaultIO::save_vault(Json& document, ByteView key) {
  // Must come before sealing, or the image would carry the previous time.
  stamp_updated(document);
  write_sealed(seal_vault(document, key));
}

void VaultIO::stamp_updated(Json& document) const {
  document["updated"] = unix_seconds(clock_);
}

SealedVault VaultIO::seal_vault(const Json& document, ByteView key) {
  const std::lock_guard seal_lock(seal_mutex_);
  SealedVault sealed;
  {
    // Held just for the move, so a writer handing its buffer back never waits for an encryption.
    // If the spare is still out with a writer, the buffer is empty and wrap_v2_into grows a new
    // one.
    const std::lock_guard lock(spare_image_mutex_);
    sealed.image = std::move(spare_image_);
  }
  wrap_v2_into(document, key, sealed.image);
  // Counted only after the encryption succeeded and still under the seal lock, so numbers follow
  // the order of sealing.
  sealed.sequence = ++sealed_count_;
  return sealed;
}

void VaultIO::write_sealed(SealedVault sealed) {
  const std::lock_guard write_lock(write_mutex_);
  // If images 4 and 5 are sealed and 5 is written first, 4 is dropped here, since writing it would
  // bring back the older document. Its buffer is still kept as the spare.
  if (sealed.sequence > written_sequence_) {
    write_image(sealed.image);
    // Set only after write_image returned: a failed write must not make the file count as holding
    // this image.
    written_sequence_ = sealed.sequence;
  }
  const std::lock_guard spare_lock(spare_image_mutex_);
  spare_image_ = std::move(sealed.image);
}

void VaultIO::write_image(const Bytes& image) {
  // On the writer's side: a file system call can wait for the disk, which sealing must not.
  copy_in_legacy_vault();
  const std::filesystem::path directory = files_.vault_file.parent_path();
  try {
    std::filesystem::create_directories(directory);
  } catch (const std::exception&) {
    std::throw_with_nested(
        VaultSaveError("Failed to create vault directory: " + directory.string()));
  }

  const std::filesystem::path tmp = files_.tmp_file();
  try {
    write_file_synced(tmp, image, OWNER_READ_WRITE);
    // The backup has to be made before the rename, which replaces the old vault file.
    if (std::filesystem::exists(files_.vault_file)) {
      try {
        keep_backup_of(files_.vault_file, files_.bak_file());
      } catch (const std::exception&) {
        // The backup is a convenience; the new vault file must still be written.
      }
    }
    std::filesystem::rename(tmp, files_.vault_file);
  } catch (const std::exception&) {
    // The error-code form keeps a failed removal from throwing in place of the save's own error,
    // which is nested below.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    std::throw_with_nested(
        VaultSaveError("Failed to save vault to disk: " + files_.vault_file.string()));
  }

  try {
    fsync_directory(directory);
  } catch (const std::system_error&) {
    // The rename has happened; only its durability across a power cut is uncertain.
  }
}

void VaultIO::export_encrypted_copy(const std::filesystem::path& destination) {
  try {
    copy_in_legacy_vault();
  } catch (const std::exception&) {
    // An older vault that cannot be brought over still leaves this one to export, or none.
  }
  if (!std::filesystem::exists(files_.vault_file)) {
    throw VaultExportError("there is no vault file to export yet");
  }
  try {
    // A bare file name has no parent path, and there is then no folder to create.
    if (destination.has_parent_path()) {
      std::filesystem::create_directories(destination.parent_path());
    }
    copy_file_with_metadata(files_.vault_file, destination);
  } catch (const std::exception& error) {
    throw VaultExportError(error.what());
  }
}

void VaultIO::check_writable() {
  const std::filesystem::path probe = files_.vault_file.parent_path() / ".talvane-write-check";
  try {
    std::filesystem::create_directories(probe.parent_path());
    // Goes through the same synced write as a save, so a folder that refuses new files shows it
    // here.
    write_file_synced(probe, Bytes{0}, 0600);
    std::filesystem::remove(probe);
  } catch (const std::exception& error) {
    throw VaultSaveError(std::string("The vault folder cannot be written: ") + error.what());
  }
}

std::optional<std::filesystem::path> VaultIO::set_aside_unopenable(ByteView key) {
  copy_in_legacy_vault();
  const bool has_vault = exists_or_unknown(files_.vault_file);
  const bool has_bak = exists_or_unknown(files_.bak_file());
  if (!has_vault && !has_bak) return std::nullopt;
  for (const std::filesystem::path& file : {files_.vault_file, files_.bak_file()}) {
    try {
      open_file(file, key);
      return std::nullopt;  // the key opens it: a load will use it
    } catch (const std::exception&) {
      // Missing, unreadable or locked with another key: try the other file.
    }
  }

  // The name is chosen with its ".bak" form free as well, so the backup can move to `aside_bak`
  // without replacing another kept vault.
  const std::filesystem::path aside =
      unused_sibling_name(files_.vault_file, "unopened", unix_seconds(clock_));
  const std::filesystem::path aside_bak = aside.string() + ".bak";
  // A file whose look-up failed counts as present, so its rename either moves it or throws, and
  // the caller does not go on as if nothing were there.
  if (has_vault) std::filesystem::rename(files_.vault_file, aside);
  if (has_bak) std::filesystem::rename(files_.bak_file(), aside_bak);
  try {
    fsync_directory(files_.vault_file.parent_path());
  } catch (const std::system_error&) {
    // The renames have happened; only their durability across a power cut is uncertain.
  }
  return has_vault ? aside : aside_bak;
}

std::optional<std::filesystem::path> VaultIO::keep_copy_aside(std::string_view tag) {
  copy_in_legacy_vault();
  if (!std::filesystem::exists(files_.vault_file)) return std::nullopt;
  const std::filesystem::path copy =
      unused_sibling_name(files_.vault_file, tag, unix_seconds(clock_));
  keep_backup_of(files_.vault_file, copy);
  // Unlike in a save, a failed directory sync reaches the caller, who is told of a copy only once
  // the sync has succeeded.
  fsync_directory(files_.vault_file.parent_path());
  return copy;
}

}  // namespace corvane
