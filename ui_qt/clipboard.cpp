#include "ui_qt/clipboard.hpp"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QTimer>

namespace desktop {
namespace {

QByteArray fingerprint(const QString& text) {
  return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

}  // namespace

void copy_then_clear_later(const QString& text, int clear_after_ms) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  // Only a fingerprint waits for the timer, so the copied secret is not kept in this process.
  QTimer::singleShot(clear_after_ms, clipboard, [clipboard, copied = fingerprint(text)] {
    if (fingerprint(clipboard->text()) == copied) clipboard->clear();
  });
}

}  // namespace desktop
