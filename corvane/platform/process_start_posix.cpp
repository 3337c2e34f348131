// Starting a browser from the engine: a detached grandchild, so nothing is left to reap and the
// browser outlives the application; its standard streams go to /dev/null. A pipe that closes on
// exec tells whether the program started.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "corvane/platform/launcher.hpp"

namespace corvane {

bool program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (directory.empty()) continue;
    const std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return true;
    }
  }
  return false;
}

void start_detached_process(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::invalid_argument("no program to start");
  // Everything the children need is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot start the browser");
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    throw std::runtime_error("cannot start the browser");
  }
  if (child == 0) {
    ::close(status_pipe[0]);
    ::setsid();
    if (::fork() != 0) ::_exit(0);  // the grandchild is adopted by init
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execvp(argv[0], argv.data());
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = ::write(status_pipe[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(status_pipe[1]);
  int exec_errno = 0;
  ssize_t got;
  do {
    got = ::read(status_pipe[0], &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  ::close(status_pipe[0]);
  int ignored;
  while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
  }
  if (got > 0)
    throw std::runtime_error(std::string("cannot start ") + arguments.front() + ": " +
                             std::strerror(exec_errno));
}

}  // namespace corvane
