#pragma once

#include <sys/types.h>
#include <filesystem>
#include <span>

#include "corvane/crypto/secure_bytes.hpp"

namespace corvane {

// POSIX file operations with the durability the vault needs. Every failure throws
// std::system_error carrying the errno of the step that failed.

Bytes read_file(const std::filesystem::path& path);

// A file the user chose: read only when it is a regular file of at most `max_bytes` (checked on
// the opened file, and while reading). Raises std::runtime_error with the reason in the user's
// words, or std::system_error.
Bytes read_chosen_file(const std::filesystem::path& path, std::size_t max_bytes);
// The same, into a buffer that is wiped when freed: for a file that holds secrets in plain text.
SecureBytes read_chosen_secret_file(const std::filesystem::path& path, std::size_t max_bytes);
// The file's bytes in a buffer that is wiped when freed, with room reserved for `spare_capacity`
// more: for a file whose content is decrypted where it lies.
SecureBytes read_file_to_decrypt(const std::filesystem::path& path, std::size_t spare_capacity);

// Creates the file with `mode` when it does not exist (truncates it when it does), writes
// `data`, and forces it to stable storage before closing it.
void write_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                       mode_t mode);

// Copies content, permission bits and access and modification times, as a backup copy should.
// A destination that is an existing directory receives a file of the source's name.
void copy_file_with_metadata(const std::filesystem::path& source,
                             const std::filesystem::path& destination);

// Makes `backup` hold `current` as it stands now, content, permission bits and times. A file
// that is only ever replaced by rename, never written in place, can take a second name for the
// same data instead of a copy; where the file system has no hard links it is copied.
void keep_backup_of(const std::filesystem::path& current, const std::filesystem::path& backup);

// Forces a directory's entries (a rename into it, say) to stable storage.
void fsync_directory(const std::filesystem::path& directory);

}  // namespace corvane
