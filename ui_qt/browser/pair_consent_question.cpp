/*
 * Turns the engine's pairing events into a message box and sends the user's choice back. A
 * consent_asked event opens a box tied to its request id, and consent_ended with that same id
 * takes it down again. The answer travels on the box's finished signal, so closing the box without
 * a choice of the user means cutting that signal first.
 */
#include "ui_qt/browser/pair_consent_question.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "server/engine/engine.hpp"

namespace desktop {

QString pair_consent_text(const QString& ext_id, const QString& program) {
  // Both values go in through one arg call, which replaces the markers in a single pass, so a "%2"
  // inside the extension ID is shown as it is.
  return QStringLiteral(
             "A browser extension asks to pair with Talvane.\n\n"
             "Extension ID: %1\nProgram: %2\n\n"
             "Allow it only if you have just installed or reset Talvane's extension in your "
             "browser. A paired extension can fill and save your logins.")
      .arg(ext_id, program.isEmpty() ? QStringLiteral("unknown") : program);
}

PairConsentQuestion::PairConsentQuestion(server::Engine& engine, QWidget& window)
    : engine_(engine), window_(window) {}

PairConsentQuestion::~PairConsentQuestion() {
  // The box belongs to the window and its handler uses this object, so it must not stay open any
  // longer than this object lives.
  close_question();
}

void PairConsentQuestion::handle(const EngineEvent& event) {
  if (!event.is(server::EngineEventKind::pair)) return;
  const corvane::Json& evt = event.json();
  const std::string status = corvane::member_text(evt, "status");
  const auto member = evt.find("request_id");
  const std::optional<std::int64_t> number =
      member == evt.end() ? std::nullopt : corvane::as_integer(*member);
  // Zero stands for a missing, non-integer or non-positive id: -3 becomes 0, and a question with
  // id 0 is not asked.
  const std::uint64_t request_id = number && *number > 0 ? static_cast<std::uint64_t>(*number) : 0;
  if (status == "consent_asked" && request_id != 0) {
    ask(request_id, QString::fromStdString(corvane::member_text(evt, "ext_id")),
        QString::fromStdString(corvane::member_text(evt, "program")));
  } else if (status == "consent_ended" && request_id == request_id_) {
    close_question();
  }
}

void PairConsentQuestion::ask(std::uint64_t request_id, const QString& ext_id,
                              const QString& program) {
  close_question();
  request_id_ = request_id;
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Pair browser extension"),
                              pair_consent_text(ext_id, program), QMessageBox::NoButton, &window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
  QPushButton* deny = box->addButton(QStringLiteral("Deny"), QMessageBox::RejectRole);
  box->setDefaultButton(deny);
  // Escape and the close button count as Deny, so anything but a click on Allow answers false.
  box->setEscapeButton(deny);
  QObject::connect(box, &QMessageBox::finished, box, [this, box, allow, request_id] {
    engine_.answer_pair_consent(request_id, box->clickedButton() == allow);
  });
  box_ = box;
  // The claim waits for this answer: the window comes forward so that the user sees it.
  window_.show();
  window_.raise();
  window_.activateWindow();
  // open() returns at once, so a consent_ended event can still reach handle while the box is up.
  box->open();
}

void PairConsentQuestion::close_question() {
  if (!box_) return;
  QMessageBox* box = box_;
  box_ = nullptr;
  // Ended by the engine: there is no answer to give.
  QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
  box->close();
}

}  // namespace desktop
