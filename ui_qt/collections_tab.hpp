#pragma once

#include <QWidget>

namespace desktop {

// The "Collections" tab. Its page is empty until the collection tree arrives; the window already
// routes reloads to it.
class CollectionsTab : public QWidget {
  Q_OBJECT
 public:
  explicit CollectionsTab(QWidget* parent = nullptr);
  void _reload_collections();
};

}  // namespace desktop
