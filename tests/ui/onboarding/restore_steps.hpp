#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>

#include "ui/modal_answers.hpp"
#include "ui/named_child.hpp"
#include "ui_qt/onboarding/seed_dialog.hpp"

namespace test_support {

// A step that picks `path` in a file dialog.
inline ModalAnswers::Step choose_file(const std::filesystem::path& path) {
  return {[](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
          [path](QWidget& dialog) {
            // Typed as a user would: selectFile() does not leave the start folder before it
            // has been read.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path.string()));
            static_cast<QDialog&>(dialog).accept();
          }};
}

// A step that types `typed` into the phrase dialog and presses OK.
inline ModalAnswers::Step type_phrase(const QString& typed) {
  return {[](QWidget& dialog) { return qobject_cast<desktop::SeedDialog*>(&dialog) != nullptr; },
          [typed](QWidget& dialog) {
            child<QPlainTextEdit>(dialog, "SeedText").setPlainText(typed);
            button_named(dialog, QStringLiteral("OK"))->click();
          }};
}

// A step that closes the file dialog as its Cancel would.
inline ModalAnswers::Step cancel_file_choice() {
  return {[](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
          [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); }};
}

}  // namespace test_support
