#pragma once

#include <filesystem>
#include <span>
#include <sys/types.h>

#include "corvane/secure_bytes.hpp"

namespace corvane {

// POSIX file operations with the durability the vault needs. Every failure throws
// std::system_error carrying the errno of the step that failed.

Bytes read_file(const std::filesystem::path& path);

// Creates the file with `mode` when it does not exist (truncates it when it does), writes
// `data`, and forces it to stable storage before closing it.
void write_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                       mode_t mode);

// Copies content, permission bits and access and modification times, as a backup copy should.
// A destination that is an existing directory receives a file of the source's name.
void copy_file_with_metadata(const std::filesystem::path& source,
                             const std::filesystem::path& destination);

// Forces a directory's entries (a rename into it, say) to stable storage.
void fsync_directory(const std::filesystem::path& directory);

}  // namespace corvane
