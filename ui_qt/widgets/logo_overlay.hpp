#pragma once

#include <QLabel>
#include <QPixmap>

namespace desktop {

// The floating brand logo: transparent for the mouse, drawn from "assets/full-logo2.png"
// scaled into its fixed size; empty when the image is missing.
class LogoOverlay : public QLabel {
  Q_OBJECT
 public:
  explicit LogoOverlay(QWidget* parent = nullptr);
  void set_overlay_size(int width, int height);

 private:
  void render();

  QPixmap image_;
};

}  // namespace desktop
