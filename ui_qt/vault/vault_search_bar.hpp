#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace desktop {

// The field above the Vault list that narrows it as the user types, with the count beside it
// ("3 of 412") while it narrows. Escape empties it and hands the keyboard back to the list, Down
// moves into the list, Enter logs in to the first row shown.
class VaultSearchBar : public QWidget {
  Q_OBJECT
 public:
  explicit VaultSearchBar(QWidget* parent = nullptr);

  // What the keys ask of the Vault tab.
  std::function<void()> back_to_list;  // Escape and Down
  std::function<void()> login_first;   // Enter

  // Shows "shown of total" while the field holds text, nothing otherwise.
  void show_count(int shown, int total);
  QLineEdit& field() { return *field_; }

 signals:
  void search_changed(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace desktop
