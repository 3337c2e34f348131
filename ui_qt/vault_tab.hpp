#pragma once

#include <QWidget>

namespace desktop {

// The "Vault" tab. Its page is empty until the list of saved sites arrives; the window already
// routes reloads to it.
class VaultTab : public QWidget {
  Q_OBJECT
 public:
  explicit VaultTab(QWidget* parent = nullptr);
  void _reload_vault();
};

}  // namespace desktop
