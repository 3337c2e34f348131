/*
 * Reads, writes, copies and syncs files through POSIX calls, turning their failures into
 * exceptions. Reads go through read_all and writes through write_all, which repeat until the work
 * is done; user-chosen files pass a type and size check first. FileDescriptor closes the file on
 * every way out, and writers call close themselves to learn of a late error. Syncing a file does
 * not sync its directory entry, so a durable replacement also needs fsync_directory after the
 * rename.
 */
#include "corvane/vault/file_ops.hpp"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

// errno must still be that of the failed step, so this is called before anything else can change
// it.
[[noreturn]] void throw_errno(const char* step, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), std::string(step) + " " + path.string());
}

// Owns a file descriptor; close() reports the error that a deferred write may surface there.
class FileDescriptor {
 public:
  FileDescriptor(const std::filesystem::path& path, int flags, mode_t mode = 0)
      : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {
    if (fd_ < 0) throw_errno("open", path_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  void close() {
    const int fd = fd_;
    // Cleared before the call so that the destructor cannot close the number again when this
    // throws; by then it may belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) throw_errno("close", path_);
  }

 private:
  std::filesystem::path path_;
  int fd_;
};

void write_all(const FileDescriptor& file, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked: if it takes 60 of 100, the next round sends the other
    // 40. EINTR means nothing was taken, so the same range is tried again.
    const ssize_t n = ::write(file.get(), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("write", file.path());
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void fsync_or_throw(const FileDescriptor& file) {
  if (::fsync(file.get()) != 0) throw_errno("fsync", file.path());
}

template <class Buffer>
Buffer read_all(const FileDescriptor& file, std::size_t spare_capacity = 0) {
  Buffer content;
  struct stat info {};
  // The size only guides the reservation; the loop below reads until the end of the file. A
  // 1000-byte file with 16 spare bytes reserves 1016, so adding those later needs no new buffer.
  if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size) + spare_capacity);
  }
  std::array<std::uint8_t, 64 * 1024> chunk;
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("read", file.path());
    }
    if (n == 0) break;
    content.insert(content.end(), chunk.begin(), chunk.begin() + n);
  }
  // The chunk may have held the end of a file of secrets.
  OPENSSL_cleanse(chunk.data(), chunk.size());
  return content;
}

template <class Buffer>
Buffer read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking, so that a named pipe or a device cannot hold the open.
  const FileDescriptor file(path, O_RDONLY | O_NONBLOCK);
  struct stat info {};
  // Asked of the open descriptor, so the answer holds for the file that is read even when the path
  // is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) throw_errno("stat", path);
  if (!S_ISREG(info.st_mode)) throw std::runtime_error("This is not a regular file.");
  const auto too_large = [max_bytes] {
    return std::runtime_error("The file is larger than " + std::to_string(max_bytes >> 20) +
                              " MiB.");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) throw too_large();
  Buffer content = read_all<Buffer>(file);
  // A file that grew while it was read is refused as well.
  if (content.size() > max_bytes) throw too_large();
  return content;
}

}  // namespace

Bytes read_file(const std::filesystem::path& path) {
  const FileDescriptor file(path, O_RDONLY);
  return read_all<Bytes>(file);
}

Bytes read_chosen_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_regular_file<Bytes>(path, max_bytes);
}

SecureBytes read_chosen_secret_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_regular_file<SecureBytes>(path, max_bytes);
}

SecureBytes read_file_to_decrypt(const std::filesystem::path& path, std::size_t spare_capacity) {
  const FileDescriptor file(path, O_RDONLY);
  return read_all<SecureBytes>(file, spare_capacity);
}

void write_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                       mode_t mode) {
  // The old content is gone once this succeeds, so a later failure can leave a partial file. The
  // mode counts only for a new file and is reduced by the umask.
  FileDescriptor file(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
  write_all(file, data.data(), data.size());
  fsync_or_throw(file);
  file.close();
}

void copy_file_with_metadata(const std::filesystem::path& source,
                             const std::filesystem::path& destination) {
  std::filesystem::path target = destination;
  if (std::filesystem::is_directory(target)) target /= source.filename();
  // Opening the destination truncates it: copying a file onto itself would empty it.
  std::error_code not_found;
  if (std::filesystem::equivalent(source, target, not_found)) {
    errno = EINVAL;
    throw_errno("copy onto itself", target);
  }

  struct stat info {};
  // Taken before the copy, because reading the source may change its access time.
  if (::stat(source.c_str(), &info) != 0) throw_errno("stat", source);
  // The content moves inside the kernel where the system allows it.
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  // The mask drops the file type bits: 0100644 becomes 0644.
  std::filesystem::permissions(target, std::filesystem::perms(info.st_mode & 07777));
#if defined(__APPLE__)
  const std::array<timespec, 2> times{info.st_atimespec, info.st_mtimespec};
#else
  const std::array<timespec, 2> times{info.st_atim, info.st_mtim};
#endif
  // Comes after the copy, because writing the content sets a new modification time.
  if (::utimensat(AT_FDCWD, target.c_str(), times.data(), 0) != 0) throw_errno("utimens", target);
}

void keep_backup_of(const std::filesystem::path& current, const std::filesystem::path& backup) {
  std::error_code ignored;
  // link fails when the name exists, so the old backup goes first. If it cannot be removed, the
  // link fails too and the copy overwrites it.
  std::filesystem::remove(backup, ignored);
  if (::link(current.c_str(), backup.c_str()) == 0) return;
  copy_file_with_metadata(current, backup);
}

void fsync_directory(const std::filesystem::path& directory) {
  // O_DIRECTORY makes the open fail for anything but a directory.
  FileDescriptor dir(directory, O_RDONLY | O_DIRECTORY);
  fsync_or_throw(dir);
  dir.close();
}

}  // namespace corvane
