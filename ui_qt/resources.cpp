/*
 * Finds bundled files in the Qt resource tree by trying relative paths in order of preference:
 * find_asset() takes the first that exists, while _app_icon() also wants a usable image.
 */
#include "ui_qt/resources.hpp"

#include <QDir>
#include <QFileInfo>

namespace desktop {

QString resource_dir() {
  return QStringLiteral(":/");
}

std::optional<QString> find_asset(const QStringList& relative_paths) {
  const QDir directory(resource_dir());
  for (const QString& relative : relative_paths) {
    const QString path = directory.filePath(relative);
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

QStringList app_icon_candidates(corvane::Platform platform) {
  if (platform == corvane::Platform::macOS) {
    return {"assets/app2.icns", "assets/app.icns", "assets/app2.png", "assets/app.png",
            "assets/app2.ico",  "app2.icns",       "app2.png",        "app2.ico"};
  }
  return {"assets/app2.ico", "assets/app2.png", "app2.ico", "app2.png"};
}

QIcon _app_icon() {
  const QDir directory(resource_dir());
  for (const QString& relative : app_icon_candidates()) {
    const QString path = directory.filePath(relative);
    if (!QFileInfo(path).isFile()) continue;
    const QIcon icon(path);
    // A QIcon made from a file that cannot be decoded need not be null, so it must also offer a
    // size; otherwise the next candidate gets its turn.
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
  }
  return {};
}

}  // namespace desktop
