#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace desktop {

// The last-resort reporters. Failures that escape an event handler on the GUI thread are logged
// and announced with `show_dialog`; failures that escape a thread body are logged only.
using ShowFailureDialog = std::function<void(const std::string& message)>;
void _install_global_exception_hooks(ShowFailureDialog show_dialog);

inline constexpr const char* UNEXPECTED_ERROR_TEXT =
    "An unexpected error occurred. See ui.log for details.";

// The exception being handled, as its type and message. Call only inside a catch block.
std::string describe_current_exception();

// Called from inside a catch block at the event-dispatch boundary of the GUI thread.
void report_gui_failure() noexcept;
// Called from inside a catch block at the top of a thread body.
void report_thread_failure(std::string_view thread_description) noexcept;

// Runs a thread's body, reporting whatever escapes it.
template <class Body>
void run_reporting_failures(std::string_view thread_description, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    report_thread_failure(thread_description);
  }
}

}  // namespace desktop
