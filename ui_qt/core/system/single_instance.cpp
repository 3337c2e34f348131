#include "ui_qt/core/system/single_instance.hpp"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <system_error>

#if defined(_WIN32)
#include <QLockFile>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace desktop {
namespace {

constexpr QByteArrayView SHOW_REQUEST = "show\n";
// A copy that has just taken the lock listens a moment later; a later start waits this long in
// all for it before giving up on the hand-over (it ends either way).
constexpr int HAND_OVER_ATTEMPTS = 20;
constexpr int CONNECT_WAIT_MS = 250;

// Where the lock and the socket of a data folder live: named after the folder, in this user's
// runtime folder (only the user can reach it, and it leaves nothing in the data folder), or in
// the data folder itself where the system has no runtime folder.
struct CopyNames {
  std::filesystem::path lock_file;
  QString socket;
};

CopyNames names_for(const std::filesystem::path& data_dir) {
  std::error_code unresolved;
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, unresolved);
  if (unresolved) folder = data_dir;
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(folder.string()),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
  const QString name = QStringLiteral("talvane-") + QString::fromLatin1(digest);
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return {data_dir / "talvane.lock", name};
  const QString base = runtime + u'/' + name;
  return {std::filesystem::path((base + QStringLiteral(".lock")).toStdU16String()), base};
}

}  // namespace

// The folder's lock while this copy runs.
class SingleInstance::FolderLock {
 public:
  // None when another copy holds it; throws when the lock file cannot be had.
  static std::unique_ptr<FolderLock> take(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
#if defined(_WIN32)
    auto lock = std::make_unique<FolderLock>(QString::fromStdU16String(path.u16string()));
    if (lock->file_.tryLock(0)) return lock;
    if (lock->file_.error() == QLockFile::LockFailedError) return nullptr;
    throw std::runtime_error("lock file");
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open lock file");
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<FolderLock>(fd);
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    throw std::system_error(error, std::generic_category(), "lock");
#endif
  }

#if defined(_WIN32)
  explicit FolderLock(const QString& path) : file_(path) {}

 private:
  // The system's file lock goes with the process; a lock file a crash left behind is stale.
  QLockFile file_;
#else
  explicit FolderLock(int fd) : fd_(fd) {}
  ~FolderLock() {
    ::close(fd_);
  }

 private:
  int fd_;
#endif
};

void SingleInstance::ask_first_copy_to_show() const {
  for (int attempt = 0; attempt < HAND_OVER_ATTEMPTS; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socket_name_);
    if (!socket.waitForConnected(CONNECT_WAIT_MS)) {
      // Refused at once while the first copy has the lock but is not listening yet.
      QThread::msleep(CONNECT_WAIT_MS);
      continue;
    }
    socket.write(SHOW_REQUEST.data(), SHOW_REQUEST.size());
    socket.waitForBytesWritten(CONNECT_WAIT_MS);
    socket.disconnectFromServer();
    return;
  }
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& data_dir) {
  const CopyNames names = names_for(data_dir);
  const QString& socket_name = names.socket;
  std::unique_ptr<FolderLock> lock;
  try {
    lock = FolderLock::take(names.lock_file);
  } catch (const std::exception&) {
    // No lock to be had: the folder's own failures show when the vault is used.
    return std::unique_ptr<SingleInstance>(new SingleInstance(Role::first, nullptr, QString()));
  }
  const Role role = lock ? Role::first : Role::handed_over;
  return std::unique_ptr<SingleInstance>(new SingleInstance(role, std::move(lock), socket_name));
}

void SingleInstance::connect_to_other_copies() {
  if (role_ == Role::handed_over) {
    ask_first_copy_to_show();
  } else if (lock_) {
    listen();
  }
}

SingleInstance::SingleInstance(Role role, std::unique_ptr<FolderLock> lock, QString socket_name)
    : role_(role), lock_(std::move(lock)), socket_name_(std::move(socket_name)) {}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
}

void SingleInstance::listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Whoever holds the lock owns the name: a socket file left by a copy that crashed is stale.
  QLocalServer::removeServer(socket_name_);
  if (!server_->listen(socket_name_)) return;  // later starts still end; they cannot call us
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* caller = server_->nextPendingConnection()) {
      connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
      connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
        if (caller->readAll().contains('\n')) emit activation_requested();
      });
    }
  });
}

}  // namespace desktop
