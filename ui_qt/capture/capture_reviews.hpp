#pragma once

#include <QString>
#include <functional>
#include <map>
#include <set>

#include "corvane/text/json_text.hpp"
#include "ui_qt/core/hosting/background_runner.hpp"
#include "ui_qt/core/hosting/engine_event.hpp"

class QWidget;

namespace server {
class Engine;
}

namespace desktop {

class ToastManager;

// The desktop's part in capturing typed logins: a short notice for each capture event and, for
// captures handed to the desktop for review, a review dialog per site, or a save in the
// background when confirmation has been switched off.
class CaptureReviews {
 public:
  // A save made here is followed by the engine's own "enqueued" notice; within this window it
  // adds no second toast.
  static constexpr double TOAST_SUPPRESS_SEC = 2.0;

  struct Context {
    server::Engine& engine;
    ToastManager& toasts;
    QWidget& window;  // the dialogs' parent
    std::function<bool()> confirm_enabled;
    std::function<void()> reload_views;
    std::function<void(BgJob, BackgroundRunner::OnOk, BackgroundRunner::OnErr)> run_bg;
    std::function<double()> now;  // Unix seconds
  };

  explicit CaptureReviews(Context context);

  // Acts on "capture" events; every other event is ignored.
  void handle(const EngineEvent& event);

  // Lets the engine offer captures it already handed over again; never fails.
  void _clear_capture_dedupe();

  const std::set<QString>& open_reviews() const { return _cap_review_open; }

 private:
  void on_review_open(const QString& domain, const corvane::Json& evt);
  void show_review(const QString& domain, const corvane::Json& evt);
  void save_in_background(const QString& domain, const corvane::Json& evt);
  void on_enqueued(const QString& domain, bool confirm);
  // Releases the engine's hold on the capture: its fingerprint, or, without one, every review.
  void release(const std::string& fp_key);
  void release_fingerprint(const std::string& fp_key);

  Context context_;
  std::set<QString> _cap_review_open;
  std::map<QString, double> _capture_autosave_toast_suppress;
};

}  // namespace desktop
