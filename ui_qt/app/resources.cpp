#include "ui_qt/app/resources.hpp"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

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

namespace {

// The icon in the resource file `relative` when it loads as a non-empty icon.
std::optional<QIcon> loaded_icon(const QString& relative) {
  const QString path = QDir(resource_dir()).filePath(relative);
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QIcon icon(path);
  if (icon.isNull() || icon.availableSizes().isEmpty()) return std::nullopt;
  return icon;
}

}  // namespace

QIcon _app_icon() {
  for (const QString& relative : app_icon_candidates()) {
    if (auto icon = loaded_icon(relative)) return *icon;
  }
  return {};
}

QIcon window_icon(corvane::Platform platform) {
  const QString window_file = QStringLiteral("assets/app2.ico");
  // Elsewhere than on macOS that file is the application icon's first choice, so the application
  // icon already is that file whenever it loads.
  if (app_icon_candidates(platform).front() != window_file) {
    if (auto icon = loaded_icon(window_file)) return *icon;
  }
  const QIcon application_icon = QGuiApplication::windowIcon();
  return application_icon.isNull() ? _app_icon() : application_icon;
}

}  // namespace desktop
