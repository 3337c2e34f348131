/*
 * Keeps the deadlines, request counts and account choices that decide whether a login may be
 * handed out. A window is opened, tested, charged through count_request and finally cleared.
 * Counting does not look at deadlines, so callers must test the window first. Both kinds of window
 * share one counter per domain, and opening either kind sets it back to zero.
 */
#include "server/login/login_windows.hpp"

#include "server/login/site_identity.hpp"

namespace server {

void LoginWindows::open_login_window(const std::string& domain, double now) {
  const std::lock_guard lock(mutex_);
  // There is a single slot, so opening a login window for a second site replaces the first.
  LAST_LOGIN_DOMAIN = domain;
  LAST_LOGIN_DEADLINE = now + GETCREDS_WINDOW_SEC;
  GETCREDS_COUNT[domain] = 0;
}

LoginWindows::LoginTest LoginWindows::test_login_window(const std::string& domain, double now) {
  const std::lock_guard lock(mutex_);
  if (domain.empty() || LAST_LOGIN_DOMAIN != domain) return {};
  // The deadline itself still counts as open: opened at 1000, the window admits 1015 and is
  // expired at 1015.5. The test changes nothing; closing is left to the caller.
  if (now > LAST_LOGIN_DEADLINE) return {false, true};
  return {true, false};
}

std::optional<std::string> LoginWindows::login_window_domain() const {
  const std::lock_guard lock(mutex_);
  return LAST_LOGIN_DOMAIN;
}

std::optional<std::string> LoginWindows::clear_login_window() {
  const std::lock_guard lock(mutex_);
  std::optional<std::string> domain = std::move(LAST_LOGIN_DOMAIN);
  // A moved-from optional still holds a value, so without the reset the slot would look occupied.
  LAST_LOGIN_DOMAIN.reset();
  LAST_LOGIN_DEADLINE = 0.0;
  if (domain) GETCREDS_COUNT.erase(*domain);
  return domain;
}

void LoginWindows::open_manual_window(const std::string& domain, double now, double seconds) {
  const std::lock_guard lock(mutex_);
  MANUAL_WINDOWS[domain] = now + seconds;
  GETCREDS_COUNT[domain] = 0;
}

bool LoginWindows::in_manual_window_for(const std::string& domain, double now) {
  const std::lock_guard lock(mutex_);
  const auto window = MANUAL_WINDOWS.find(domain);
  if (domain.empty() || window == MANUAL_WINDOWS.end() || window->second == 0.0) return false;
  if (now <= window->second) return true;
  forget_manual(domain);
  return false;
}

void LoginWindows::select(const std::string& domain, ManualSelection selection) {
  const std::lock_guard lock(mutex_);
  MANUAL_SELECTION[_norm(domain)] = std::move(selection);
}

std::optional<ManualSelection> LoginWindows::selection_for(const std::string& domain) const {
  const std::lock_guard lock(mutex_);
  const auto found = MANUAL_SELECTION.find(_norm(domain));
  if (found == MANUAL_SELECTION.end()) return std::nullopt;
  return found->second;
}

int LoginWindows::count_request(const std::string& domain, bool& allowed) {
  const std::lock_guard lock(mutex_);
  int& count = GETCREDS_COUNT[domain];
  const int before = count;
  allowed = before < MAX_GETCREDS_PER_WINDOW;
  if (allowed) ++count;
  return before;
}

void LoginWindows::clear_all_windows_for(const std::string& domain) {
  const std::lock_guard lock(mutex_);
  forget_manual(domain);
  // A login window that belongs to another site stays open.
  if (LAST_LOGIN_DOMAIN == domain) {
    LAST_LOGIN_DOMAIN.reset();
    LAST_LOGIN_DEADLINE = 0.0;
  }
}

// The caller must already hold mutex_, which is not recursive; locking it here would deadlock.
void LoginWindows::forget_manual(const std::string& domain) {
  MANUAL_WINDOWS.erase(domain);
  GETCREDS_COUNT.erase(domain);
  MANUAL_SELECTION.erase(_norm(domain));
}

}  // namespace server
