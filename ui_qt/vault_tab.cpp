#include "ui_qt/vault_tab.hpp"

namespace desktop {

VaultTab::VaultTab(QWidget* parent) : QWidget(parent) {
  setObjectName("VaultTab");
}

void VaultTab::_reload_vault() {
  // Nothing is shown yet, so there is nothing to refill.
}

}  // namespace desktop
