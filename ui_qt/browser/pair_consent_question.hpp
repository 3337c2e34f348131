#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "ui_qt/core/hosting/engine_event.hpp"

class QMessageBox;
class QWidget;

namespace server {
class Engine;
}

namespace desktop {

// Asks the user whether a new browser extension may pair, while the engine holds its claim: any
// program of the user can name an extension's ID, so only the user can tell that the claim comes
// from the extension they just installed. One question at a time (the engine asks no second one
// meanwhile), Deny by default, closed when the engine ends it (time up, connection gone).
class PairConsentQuestion {
 public:
  PairConsentQuestion(server::Engine& engine, QWidget& window);
  ~PairConsentQuestion();
  PairConsentQuestion(const PairConsentQuestion&) = delete;
  PairConsentQuestion& operator=(const PairConsentQuestion&) = delete;

  // Takes every engine event; acts on the "pair" events that open and end a question.
  void handle(const EngineEvent& event);

 private:
  void ask(std::uint64_t request_id, const QString& ext_id, const QString& program);
  void close_question();

  server::Engine& engine_;
  QWidget& window_;
  QPointer<QMessageBox> box_;
  std::uint64_t request_id_ = 0;
};

// The question's text for an extension ID and the program that owns its connection (empty when
// the system could not say).
QString pair_consent_text(const QString& ext_id, const QString& program);

}  // namespace desktop
