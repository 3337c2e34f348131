/*
 * Reacts to the engine's capture events with toasts, a review dialog or a direct save, chosen by
 * the event's status and by whether confirmation is on. A review-open event leads to show_review
 * or save_in_background, which also release the engine's hold on the capture. _cap_review_open
 * holds the sites with a dialog on screen. A successful save made here stores its time per site,
 * and on_enqueued reads it to avoid announcing the save twice. Callbacks of dialogs and jobs use
 * this object, so it has to outlive them.
 */
#include "ui_qt/capture/capture_reviews.hpp"

#include "server/engine/engine.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/app/vault_change.hpp"
#include "ui_qt/capture/capture_review_dialog.hpp"
#include "ui_qt/core/changes/capture_mutators.hpp"
#include "ui_qt/core/changes/secret_text.hpp"

namespace desktop {
namespace {

QString text(const corvane::Json& evt, const char* key) {
  const auto member = evt.find(key);
  return member != evt.end() && member->is_string()
             ? QString::fromStdString(member->get<std::string>())
             : QString();
}

// The password as sent, in a buffer that wipes itself; never in a log.
corvane::SecureString password_of(const corvane::Json& evt) {
  const auto member = evt.find("password");
  if (member == evt.end() || !member->is_string()) return {};
  const std::string& sent = member->get_ref<const std::string&>();
  return corvane::SecureString(sent.begin(), sent.end());
}

// "drop-empty" → "Drop Empty".
QString title_case(const QString& status) {
  QStringList words = status.split(u'-');
  for (QString& word : words) {
    // split keeps empty parts, as in "a--b", and word[0] needs at least one character.
    if (!word.isEmpty()) word[0] = word[0].toUpper();
  }
  return words.join(u' ');
}

}  // namespace

CaptureReviews::CaptureReviews(Context context) : context_(std::move(context)) {}

void CaptureReviews::handle(const EngineEvent& event) {
  if (!event.is(server::EngineEventKind::capture)) return;
  const corvane::Json& evt = event.json();
  // The status is compared in lower case. The domain is only trimmed, and in that form it is the
  // key of both containers.
  const QString status = text(evt, "status").trimmed().toLower();
  const QString domain = text(evt, "domain").trimmed();
  const bool confirm = context_.confirm_enabled();
  ToastManager& toasts = context_.toasts;
  if (status == QStringLiteral("review-open")) {
    if (!domain.isEmpty()) on_review_open(domain, evt);
  } else if (status == QStringLiteral("review-sent")) {
    if (confirm) {
      toasts.push(QStringLiteral("Confirm in browser: %1").arg(domain), ToastKind::info, 2400);
    }
  } else if (status == QStringLiteral("review-send-failed")) {
    if (confirm && !domain.isEmpty()) {
      toasts.push(QStringLiteral("Couldn’t open the browser confirm overlay. Is the extension "
                                 "connected?"),
                  ToastKind::error, 2600);
    }
  } else if (status == QStringLiteral("enqueued")) {
    if (!domain.isEmpty()) on_enqueued(domain, confirm);
  } else if (status == QStringLiteral("drop-empty") || status == QStringLiteral("no-change") ||
             status == QStringLiteral("drop-self")) {
    if (confirm)
      toasts.push(QStringLiteral("%1 for %2.").arg(title_case(status), domain), ToastKind::info,
                  1600);
  }
}

void CaptureReviews::on_enqueued(const QString& domain, bool confirm) {
  const auto saved_here = _capture_autosave_toast_suppress.find(domain);
  // After a save here at 100.0, a notice at 101.5 adds no toast and keeps the record; one at 102.0
  // is no longer under 2.0 seconds, so it shows the toast and erases the record.
  if (saved_here != _capture_autosave_toast_suppress.end() &&
      context_.now() - saved_here->second < TOAST_SUPPRESS_SEC) {
    context_.reload_views();
    return;
  }
  context_.toasts.push(confirm ? QStringLiteral("Saved for %1.").arg(domain)
                               : QStringLiteral("Auto-saved %1.").arg(domain),
                       ToastKind::success, 1800);
  if (saved_here != _capture_autosave_toast_suppress.end()) {
    _capture_autosave_toast_suppress.erase(saved_here);
  }
  context_.reload_views();
}

void CaptureReviews::on_review_open(const QString& domain, const corvane::Json& evt) {
  if (context_.confirm_enabled()) {
    show_review(domain, evt);
  } else {
    save_in_background(domain, evt);
  }
}

void CaptureReviews::show_review(const QString& domain, const corvane::Json& evt) {
  if (_cap_review_open.contains(domain)) return;  // one dialog per site; the engine holds on
  // Marked before the dialog exists and unmarked if creating it throws; a mark left behind would
  // block later reviews of this site.
  _cap_review_open.insert(domain);
  try {
    auto* dialog = new CaptureReviewDialog(domain, text(evt, "username").trimmed(),
                                           password_of(evt), text(evt, "login_url").trimmed(),
                                           context_.engine, &context_.window);
    QObject::connect(dialog, &CaptureReviewDialog::saved, dialog, [this](const QString& site) {
      context_.toasts.push(QStringLiteral("Saved for %1.").arg(site), ToastKind::success, 1800);
      // The dialog has already changed the vault at this point; the time is noted for the enqueued
      // notice that follows.
      _capture_autosave_toast_suppress[site] = context_.now();
      context_.reload_views();
    });
    QObject::connect(dialog, &CaptureReviewDialog::dismissed, dialog, [this](const QString& site) {
      context_.toasts.push(QStringLiteral("Capture dismissed for %1.").arg(site), ToastKind::info,
                           1600);
      // Dismissing one review releases without a fingerprint, which covers every review and not
      // just this one.
      _clear_capture_dedupe();
    });
    // However it ends (Save, Cancel, the timer, Escape, the close button) the site may be
    // offered again.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, domain] {
      _cap_review_open.erase(domain);
      // The signal comes from inside the dialog's own code, so deletion waits for the event loop.
      // Without it, closed dialogs would pile up as children of the window.
      dialog->deleteLater();
    });
    dialog->show();
  } catch (const std::exception&) {
    _cap_review_open.erase(domain);
  }
  // Done as soon as the dialog is up, or has failed, and not when the user answers; from then on
  // _cap_review_open is what keeps a second dialog for the site away.
  release(text(evt, "fp_key").toStdString());
}

void CaptureReviews::save_in_background(const QString& domain, const corvane::Json& evt) {
  // Copied out of the event because the callbacks may run after handle has returned.
  const std::string fp_key = text(evt, "fp_key").toStdString();
  server::Mutator mutator =
      auto_save_mutator(domain.toStdString(), text(evt, "username").trimmed().toStdString(),
                        password_of(evt), normalised_login_url(text(evt, "login_url"), domain));
  server::Engine& engine = context_.engine;
  // The job owns the only copy of the password, inside the mutator; both go when it is done.
  auto job = [&engine, mutator = std::move(mutator)]() mutable {
    // The mutator is moved out of the lambda, which is why it is mutable and can do its work only
    // once.
    const VaultChangeResult result =
        apply_vault_change(engine, "qt-auto-from-review-open", std::move(mutator),
                           QStringLiteral("Failed to save captured login."));
    // The failure travels as a plain string; an empty one means that the save succeeded.
    return QVariant::fromValue(result.failure.value_or(QString()));
  };
  context_.run_bg(
      std::move(job),
      [this, domain, fp_key](const QVariant& failure) {
        // Released whether the save worked or not, so that a failed one does not keep the capture
        // held.
        release_fingerprint(fp_key);
        if (const QString text = failure.toString(); !text.isEmpty()) {
          context_.toasts.push(text, ToastKind::error, 2500);
          return;
        }
        context_.toasts.push(QStringLiteral("Saved to vault: %1").arg(domain), ToastKind::success,
                             1600);
        _capture_autosave_toast_suppress[domain] = context_.now();
        context_.reload_views();
      },
      [this, fp_key](const QString&) {
        release_fingerprint(fp_key);
        context_.toasts.push(QStringLiteral("Failed to save captured login."), ToastKind::error,
                             2500);
      });
}

void CaptureReviews::release(const std::string& fp_key) {
  if (fp_key.empty()) {
    _clear_capture_dedupe();
  } else {
    release_fingerprint(fp_key);
  }
}

void CaptureReviews::release_fingerprint(const std::string& fp_key) {
  // Unlike release, this does nothing without a fingerprint, so a background save that has none
  // releases nothing.
  if (fp_key.empty()) return;
  try {
    context_.engine.capture_review_done(fp_key);
  } catch (...) {
    // The engine forgets its reviews on its own; a failed release only delays a new offer.
  }
}

void CaptureReviews::_clear_capture_dedupe() {
  try {
    context_.engine.clear_capture_reviews();
  } catch (...) {
    // As above.
  }
}

}  // namespace desktop
