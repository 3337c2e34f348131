#include "ui_qt/app/clipboard.hpp"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include "corvane/crypto/secure_bytes.hpp"

namespace desktop {
namespace {

QByteArray fingerprint(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
  corvane::wipe_string(utf8);
  return digest;
}

// A pending clearing: the timer, named so, holding the fingerprint of what it clears.
const QString CLEARING_NAME = QStringLiteral("TalvaneClipboardClearing");
constexpr char FINGERPRINT_PROPERTY[] = "copied_fingerprint";

void clear_if_still_ours(QClipboard& clipboard, const QTimer& clearing) {
  if (fingerprint(clipboard.text()) == clearing.property(FINGERPRINT_PROPERTY).toByteArray()) {
    clipboard.clear();
  }
}

}  // namespace

QPointer<QTimer> copy_then_clear_later(const QString& text, int clear_after_ms) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto* data = new QMimeData;
  data->setText(text);
  data->setData(PASSWORD_MANAGER_HINT_MIME, PASSWORD_MANAGER_HINT_SECRET);
  clipboard->setMimeData(data);

  // Parented to the clipboard, which lives as long as the application, so that closing the
  // window that asked for the copy does not cancel the clearing.
  auto* timer = new QTimer(clipboard);
  timer->setObjectName(CLEARING_NAME);
  timer->setSingleShot(true);
  // Only a fingerprint waits for the timer, so the copied secret is not kept in this process.
  timer->setProperty(FINGERPRINT_PROPERTY, fingerprint(text));
  QObject::connect(timer, &QTimer::timeout, clipboard, [clipboard, timer] {
    clear_if_still_ours(*clipboard, *timer);
    timer->deleteLater();
  });
  timer->start(clear_after_ms);
  return timer;
}

void clear_copied_secrets_now() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (QTimer* clearing :
       clipboard->findChildren<QTimer*>(CLEARING_NAME, Qt::FindDirectChildrenOnly)) {
    clear_if_still_ours(*clipboard, *clearing);
    delete clearing;
  }
}

}  // namespace desktop
