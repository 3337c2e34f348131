/*
 * Loads the logo once and redraws it from that full-size image at each size change, so repeated
 * resizing does not blur it.
 */
#include "ui_qt/widgets/logo_overlay.hpp"

#include "ui_qt/app/resources.hpp"

namespace desktop {

LogoOverlay::LogoOverlay(QWidget* parent) : QLabel(parent) {
  setObjectName("BigLogoOverlay");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("background: transparent;"));
  if (const auto file = find_asset({"assets/full-logo2.png"})) image_.load(*file);
  set_overlay_size(125, 75);
}

void LogoOverlay::set_overlay_size(int width, int height) {
  // The size must be set first, because render() scales to size().
  setFixedSize(width, height);
  render();
}

void LogoOverlay::render() {
  if (image_.isNull()) {
    clear();
    return;
  }
  // A 250 by 100 image in the default 125 by 75 becomes 125 by 50.
  setPixmap(image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace desktop
