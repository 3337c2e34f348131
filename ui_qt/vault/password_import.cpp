/*
 * Imports logins from a CSV file the user picks, in two phases. The first reads the file off the
 * GUI thread and works out a plan against the current vault, changing nothing. The plan serves to
 * ask the user; after consent, the second phase hands the parsed logins to a vault change. The
 * count shown at the end comes from that change and not from the plan.
 */
#include "ui_qt/vault/password_import.hpp"

#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string_view>

#include "corvane/import/login_import_plan.hpp"
#include "corvane/vault/file_ops.hpp"
#include "server/engine/engine.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/app/vault_change.hpp"
#include "ui_qt/core/changes/login_import_mutator.hpp"
#include "ui_qt/core/hosting/off_gui_thread.hpp"

namespace desktop {
namespace {

const QString TITLE = QStringLiteral("Import passwords");
const QString CSV_FILTER = QStringLiteral("CSV files (*.csv)");
// An export of a hundred thousand logins is a few dozen MiB; a file far larger is not one, and
// is not read into memory.
constexpr std::size_t MAX_CSV_BYTES = std::size_t{64} << 20;
// Conflicts listed by name in the summary; the rest are counted.
constexpr std::size_t LISTED_CONFLICTS = 10;

// The two parts have different uses: the plan feeds the question to the user, and the logins feed
// the vault change.
struct PreparedImport {
  corvane::CsvLogins csv;
  corvane::LoginImportPlan plan;
};

// Off the GUI thread: the file, its logins, and what importing them into the vault would do.
PreparedImport prepare(server::Engine& engine, const std::filesystem::path& file) {
  const corvane::SecureBytes text = corvane::read_chosen_secret_file(file, MAX_CSV_BYTES);
  // The view points into the bytes of text, which must stay alive while the logins are parsed.
  PreparedImport prepared{corvane::read_csv_logins(std::string_view(
                              reinterpret_cast<const char*>(text.data()), text.size())),
                          {}};
  // A null vault is planned against as an empty Json value. The callback fills prepared by
  // reference, so it has to run before the return below.
  engine.read_vault([&prepared](const corvane::Json* vault) {
    prepared.plan =
        corvane::plan_login_import(vault != nullptr ? *vault : corvane::Json(), prepared.csv);
  });
  return prepared;
}

QString account_name(const corvane::SiteAccount& account) {
  const QString site = QString::fromStdString(account.site);
  return account.username.empty()
             ? site + QStringLiteral(" (no user name)")
             : site + QStringLiteral(" – ") + QString::fromStdString(account.username);
}

QString logins(std::size_t count) {
  // Only exactly one is singular; zero reads "0 logins".
  return count == 1 ? QStringLiteral("1 login") : QStringLiteral("%1 logins").arg(count);
}

QString summary_text(const corvane::LoginImportPlan& plan) {
  QStringList lines{
      QStringLiteral("New: %1").arg(logins(plan.new_logins.size())),
      QStringLiteral("Already saved: %1").arg(logins(plan.already_saved)),
      QStringLiteral("Conflicting: %1 (saved with another password, which stays)")
          .arg(logins(plan.conflicts.size())),
  };
  // With 13 conflicts, ten are named and the line "and 3 more" follows; with exactly ten, that
  // line is left out.
  for (std::size_t i = 0; i < plan.conflicts.size() && i < LISTED_CONFLICTS; ++i) {
    lines << QStringLiteral("    ") + account_name(plan.conflicts[i]);
  }
  if (plan.conflicts.size() > LISTED_CONFLICTS) {
    lines << QStringLiteral("    and %1 more").arg(plan.conflicts.size() - LISTED_CONFLICTS);
  }
  lines << QStringLiteral("Skipped: %1 (no site, no password, or not a login)")
               .arg(logins(plan.skipped));
  // The empty string becomes a blank line when the lines are joined.
  lines << QString()
        << QStringLiteral(
               "The CSV file holds your passwords in plain text. Talvane does not copy or keep "
               "it; you may want to delete it once the import is done.");
  return lines.join(QLatin1Char('\n'));
}

bool user_confirms(QWidget& window, const corvane::LoginImportPlan& plan) {
  QMessageBox box(QMessageBox::Question, TITLE, summary_text(plan), QMessageBox::NoButton, &window);
  QPushButton* import_button = box.addButton(QStringLiteral("Import"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(import_button);
  box.exec();
  // Cancelling or closing the box yields another button or none, so neither counts as consent. The
  // box owns the button, so the comparison is made while the box still exists.
  return box.clickedButton() == import_button;
}

}  // namespace

void import_passwords(server::Engine& engine, QWidget& window, ToastManager& toasts) {
  const QString path = QFileDialog::getOpenFileName(&window, TITLE, QString(), CSV_FILTER);
  // The path is empty when the user cancels the file dialog.
  if (path.isEmpty()) return;
  PreparedImport prepared;
  try {
    // Going through UTF-16 keeps characters in the file name that a narrow encoding might lose.
    // The path is captured by value, while the engine is captured by reference and must outlive
    // the work.
    prepared = run_off_gui_thread([&engine, file = std::filesystem::path(path.toStdU16String())] {
      return prepare(engine, file);
    });
  } catch (const corvane::CsvLineError& error) {
    // A malformed line has its own handler ahead of the general one, so that the user learns the
    // line number and the reason.
    QMessageBox::warning(&window, TITLE,
                         QStringLiteral("Nothing was imported. Line %1: %2.")
                             .arg(error.line())
                             .arg(QString::fromStdString(error.reason())));
    return;
  } catch (const std::exception& error) {
    QMessageBox::critical(
        &window, TITLE, QStringLiteral("Couldn't read file:\n") + QString::fromUtf8(error.what()));
    return;
  }
  // Up to this point the vault has only been read, so declining leaves nothing to undo.
  if (!user_confirms(window, prepared.plan)) return;

  // The counter is shared with the mutator, which may hold on to it, and is atomic so that it can
  // be written on another thread.
  const auto added = std::make_shared<std::atomic<std::size_t>>(0);
  const VaultChangeResult result = apply_vault_change(
      engine, "qt-import-csv",
      login_import_mutator(std::move(prepared.csv), QDateTime::currentSecsSinceEpoch(), added),
      QStringLiteral("Failed to import passwords."));
  if (result.failure) {
    toasts.push(*result.failure, ToastKind::error);
    return;
  }
  toasts.push(QStringLiteral("Imported %1.").arg(logins(added->load())), ToastKind::success);
}

}  // namespace desktop
