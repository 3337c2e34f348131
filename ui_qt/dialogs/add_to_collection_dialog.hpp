#pragma once

#include <QDialog>
#include <vector>

#include "ui_qt/collections/collection_rows.hpp"

class QComboBox;
class QLineEdit;

namespace desktop {

// Picks a website and one of the collections to file it under. It only collects the values;
// the caller makes the change.
class AddToCollectionDialog : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    QString domain;         // the website's registrable domain
    QString collection_id;  // never empty once accepted
  };

  // `collections` fill the choice, in their order.
  explicit AddToCollectionDialog(const std::vector<CollectionRecord>& collections,
                                 QWidget* parent = nullptr);

  // Both empty unless the dialog was accepted.
  const Values& values() const { return values_; }

  QLineEdit& website_field() { return *website_; }

 private:
  void on_ok();

  QLineEdit* website_ = nullptr;
  QComboBox* collection_ = nullptr;
  Values values_;
};

}  // namespace desktop
