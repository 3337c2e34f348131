#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace server {

inline constexpr double GETCREDS_WINDOW_SEC = 15.0;
inline constexpr double MANUAL_WINDOW_SEC_DEFAULT = 8.0;
inline constexpr int MAX_GETCREDS_PER_WINDOW = 3;

// The account that an "authorize_fill" chose for a site.
struct ManualSelection {
  std::string username;  // normalised
  std::string record_id;
};

// The windows in which the engine hands out a stored login: the one login window opened by a
// one-click login on the desktop, and a manual window per site opened by the extension's account
// picker, with the requests counted per site. The GUI thread opens login windows while the loop
// serves requests, so every method holds one mutex for its reads and writes only; the caller
// raises the events afterwards, never under the lock. Times are Unix seconds.
class LoginWindows {
 public:
  // What a test of the login window found.
  struct LoginTest {
    bool open = false;
    bool expired = false;  // it ran out and has been cleared
  };

  void open_login_window(const std::string& domain, double now);
  LoginTest test_login_window(const std::string& domain, double now);
  // The domain of the login window, whether or not it has run out.
  std::optional<std::string> login_window_domain() const;
  // Closes the login window; the domain it was open for, if any.
  std::optional<std::string> clear_login_window();

  void open_manual_window(const std::string& domain, double now,
                          double seconds = MANUAL_WINDOW_SEC_DEFAULT);
  bool in_manual_window_for(const std::string& domain, double now);
  void select(const std::string& domain, ManualSelection selection);
  std::optional<ManualSelection> selection_for(const std::string& domain) const;

  // Counts a request if the domain's window has budget left; the count before it.
  int count_request(const std::string& domain, bool& allowed);
  void clear_all_windows_for(const std::string& domain);

 private:
  void forget_manual(const std::string& domain);

  mutable std::mutex mutex_;
  std::optional<std::string> LAST_LOGIN_DOMAIN;
  double LAST_LOGIN_DEADLINE = 0.0;
  std::map<std::string, double> MANUAL_WINDOWS;
  std::map<std::string, int> GETCREDS_COUNT;
  std::map<std::string, ManualSelection> MANUAL_SELECTION;  // by normalised domain
};

}  // namespace server
