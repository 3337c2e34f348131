/*
 * Turns the exception being handled into one log line and, on the GUI thread's path, a dialog.
 * Both reporters rely on describe_current_exception for the type and message, and swallow whatever
 * fails along the way because they are noexcept. The dialog callback is shared state guarded by
 * hooks_mutex; until one is installed, failures are just logged.
 */
#include "ui_qt/core/system/failure_reporting.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "ui_qt/core/system/ui_log.hpp"

namespace desktop {
namespace {

std::mutex hooks_mutex;
ShowFailureDialog installed_dialog;

std::string current_exception_type() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "unknown exception";
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : type->name();
}

// Returns a copy so that the lock is released before the callback runs; a callback that installs
// another one then does not deadlock on hooks_mutex.
ShowFailureDialog dialog() {
  const std::lock_guard lock(hooks_mutex);
  return installed_dialog;
}

}  // namespace

void _install_global_exception_hooks(ShowFailureDialog show_dialog) {
  const std::lock_guard lock(hooks_mutex);
  installed_dialog = std::move(show_dialog);
}

std::string describe_current_exception() {
  std::string description = current_exception_type();
  try {
    // Rethrowing gives access to the message; with no exception being handled this would call
    // std::terminate.
    throw;
  } catch (const std::exception& error) {
    description += std::string(": ") + error.what();
  } catch (...) {
    // A thrown value that is not an exception carries no message.
  }
  return description;
}

void report_gui_failure() noexcept {
  try {
    ui_logger().error("Unhandled exception: " + describe_current_exception());
    if (const ShowFailureDialog show = dialog()) show(UNEXPECTED_ERROR_TEXT);
  } catch (...) {
    // A reporter that fails has nothing left to report to.
  }
}

void report_thread_failure(std::string_view thread_description) noexcept {
  try {
    ui_logger().error("Unhandled thread exception (" + std::string(thread_description) +
                      "): " + describe_current_exception());
  } catch (...) {
    // As above.
  }
}

}  // namespace desktop
