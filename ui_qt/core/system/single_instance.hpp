#pragma once

#include <QObject>
#include <filesystem>
#include <memory>

class QLocalServer;

namespace desktop {

// One running copy per data folder: two copies would overwrite each other's saves. The first
// copy holds an advisory lock on a file named after the folder, which the system lets go with the
// process, so a crash never leaves the folder locked; a later start asks it, over a local socket
// named after the folder, to show its window, and ends.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role {
    first,        // this copy runs; it listens for later starts
    handed_over,  // another copy runs on this folder and was asked to come forward
  };

  // Claims `data_dir`; needs no application object yet. A folder that
  // cannot be locked at all (made, opened) is run without the guard rather than not at all:
  // Role::first.
  static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& data_dir);
  ~SingleInstance() override;

  Role role() const { return role_; }

  // Once the application object exists. The first copy: listens for later starts. A later
  // start: asks the first copy to show its window, waiting a bounded time for it to listen.
  void connect_to_other_copies();

 signals:
  // A later start on the same folder asked this copy to show its window.
  void activation_requested();

 private:
  class FolderLock;
  SingleInstance(Role role, std::unique_ptr<FolderLock> lock, QString socket_name);
  void listen();
  void ask_first_copy_to_show() const;

  Role role_;
  std::unique_ptr<FolderLock> lock_;
  QString socket_name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace desktop
