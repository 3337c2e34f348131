/*
 * Describes a ToggleSwitch to Qt's accessibility layer and carries out the actions it requests.
 * Once the factory is installed, Qt calls it with a class name and an object, and it answers with
 * an interface that reads its state from the live widget.
 */
#include "ui_qt/widgets/toggle_switch_accessible.hpp"

#include <QAccessibleWidget>

#include "ui_qt/widgets/toggle_switch.hpp"

namespace desktop {
namespace {

class AccessibleToggleSwitch : public QAccessibleWidget {
 public:
  explicit AccessibleToggleSwitch(ToggleSwitch* toggle)
      : QAccessibleWidget(toggle, QAccessible::CheckBox) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QAccessible::State state() const override {
    // Starts from the base state, so flags such as disabled or focused are kept.
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = toggle().isChecked();
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // Press is accepted as well as toggle; click() takes the same route as a user's click, signals
    // included.
    if (action == toggleAction() || action == pressAction()) {
      toggle().click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  ToggleSwitch& toggle() const { return *static_cast<ToggleSwitch*>(widget()); }
};

QAccessibleInterface* toggle_switch_factory(const QString& class_name, QObject* object) {
  // The name match is what makes the cast below valid; for other classes the null result leaves
  // the object to other factories.
  if (class_name == QLatin1String("desktop::ToggleSwitch") && object && object->isWidgetType()) {
    return new AccessibleToggleSwitch(static_cast<ToggleSwitch*>(object));
  }
  return nullptr;
}

}  // namespace

void install_toggle_switch_accessibility() {
  // The initializer of a static local runs once, even with several threads, so each switch's
  // constructor can call this.
  static const bool installed = [] {
    QAccessible::installFactory(toggle_switch_factory);
    return true;
  }();
  (void)installed;
}

}  // namespace desktop
