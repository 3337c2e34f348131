#include "ui_qt/collections_tab.hpp"

namespace desktop {

CollectionsTab::CollectionsTab(QWidget* parent) : QWidget(parent) {
  setObjectName("CollectionsTab");
}

void CollectionsTab::_reload_collections() {
  // Nothing is shown yet, so there is nothing to refill.
}

}  // namespace desktop
