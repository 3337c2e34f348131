/*
 * Builds the settings page as one scrolling column and wires its controls. Font steps, export and
 * import go to the callbacks in actions_; the switches, factory reset, pairing and password import
 * go to slots of the tab. build_content() creates the widgets that the show_ methods write to, so
 * it has to run before them. Both switches take their saved state without triggering their own
 * handlers. Wrapped hints are collected in wrapped_hints_, because their heights have to be worked
 * out again whenever their width changes.
 */
#include "ui_qt/settings/settings_tab.hpp"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "server/engine/engine.hpp"
#include "ui_qt/capture/capture_setting.hpp"
#include "ui_qt/core/hosting/engine_host.hpp"
#include "ui_qt/core/system/autostart.hpp"
#include "ui_qt/widgets/toggle_switch.hpp"

namespace desktop {
namespace {

QLabel* row_label(const QString& text) {
  // Made without a parent; the layout it is added to gives it one, and with that an owner.
  auto* label = new QLabel(text);
  label->setObjectName("RowLabel");
  return label;
}

QGroupBox* group(const QString& title, const char* object_name = nullptr) {
  auto* box = new QGroupBox(title);
  box->setAccessibleName(title);
  // The object name is optional: the Startup group passes nullptr and stays unnamed.
  if (object_name != nullptr) box->setObjectName(object_name);
  return box;
}

// A group holding one labelled switch at the right.
QGroupBox* switch_group(const QString& title, const char* object_name, const QString& label_text,
                        ToggleSwitch* toggle) {
  QGroupBox* box = group(title, object_name);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(14, 18, 14, 14);
  layout->setSpacing(10);
  QLabel* label = row_label(label_text);
  label->setBuddy(toggle);
  toggle->setAccessibleName(label_text);
  layout->addWidget(label);
  layout->addStretch(1);
  // Adding the switch to the layout makes it a child of the group, so the tab's own pointer to it
  // is a borrowed one.
  layout->addWidget(toggle, 0, Qt::AlignRight);
  return box;
}

QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

SettingsTab::SettingsTab(EngineHost& host, ToastManager& toasts, QSettings& settings,
                         const Autostart& autostart, SettingsActions actions, QWidget* parent)
    : QWidget(parent),
      host_(host),
      toasts_(toasts),
      settings_(settings),
      autostart_system_(autostart),
      actions_(std::move(actions)) {
  setObjectName("SettingsTab");
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  // The page follows the width of the viewport. As there is no horizontal scroll bar, long hints
  // have to wrap rather than run out of sight.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page->addWidget(scroll);

  auto* wrapper = new QWidget;
  auto* wrapper_layout = new QVBoxLayout(wrapper);
  wrapper_layout->setContentsMargins(18, 16, 18, 18);
  wrapper_layout->setSpacing(0);
  // Centres the column once the window is wider than its maximum width; the stretch below takes
  // the spare height, so the groups stay at the top.
  wrapper_layout->addWidget(build_content(), 0, Qt::AlignHCenter | Qt::AlignTop);
  wrapper_layout->addStretch(1);
  scroll->setWidget(wrapper);
  // Replaces the "12 pt" that build_font_row() starts with by the application's real size.
  // font_size_ exists only after build_content().
  show_font_size(QApplication::font().pointSize());
}

QWidget* SettingsTab::build_content() {
  auto* content = new QWidget;
  content->setMaximumWidth(CONTENT_MAX_WIDTH);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* title = new QLabel(QStringLiteral("Settings"));
  QFont title_font = QApplication::font();
  // Taken from the application font when the page is built: at 12 points the title gets 14.
  title_font.setPointSizeF(title_font.pointSizeF() + 2);
  title_font.setBold(true);
  title->setFont(title_font);
  column->addWidget(title);
  column->addWidget(build_font_row());
  column->addWidget(_add_capture_confirm_toggle());
  column->addWidget(build_startup_group());
  column->addWidget(build_account_group());
  column->addWidget(build_transfer_group());
  column->addSpacing(16);
  column->addWidget(build_about_group());
  column->addSpacing(16);
  column->addStretch(1);
  return content;
}

QWidget* SettingsTab::build_font_row() {
  auto* row = new QWidget;
  // Tells the size shown in it from the tab's other hints, which share their style's name.
  row->setObjectName("FontSizeRow");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row_label(QStringLiteral("UI font size")));
  layout->addSpacing(8);
  QPushButton* smaller = button(QStringLiteral("–"), row);
  smaller->setAccessibleName(QStringLiteral("Smaller font"));
  font_size_ = new QLabel(QStringLiteral("12 pt"), row);
  font_size_->setObjectName("RowHint");
  font_size_->setAccessibleName(QStringLiteral("Font size"));
  QPushButton* larger = button(QStringLiteral("+"), row);
  larger->setAccessibleName(QStringLiteral("Larger font"));
  for (QPushButton* b : {smaller, larger}) b->setMinimumWidth(36);
  // The buttons pass on a step of one point down or up and leave the label alone; the number
  // changes when show_font_size() is called with the new size.
  connect(smaller, &QPushButton::clicked, this, [this] { actions_.adjust_font(-1); });
  connect(larger, &QPushButton::clicked, this, [this] { actions_.adjust_font(1); });
  layout->addWidget(smaller);
  layout->addWidget(font_size_);
  layout->addWidget(larger);
  layout->addStretch(1);
  return row;
}

QWidget* SettingsTab::_add_capture_confirm_toggle() {
  capture_confirm_ = new ToggleSwitch;
  capture_confirm_->setObjectName("CaptureConfirmSwitch");
  capture_confirm_->setToolTip(QStringLiteral(
      "When ON, new logins captured in the browser require confirmation in a browser overlay "
      "before they’re saved."));
  connect(capture_confirm_, &ToggleSwitch::toggled, this, &SettingsTab::on_capture_confirm_toggled);
  // Safe to call with the handler already connected, because it blocks the switch's signals while
  // it sets the state.
  show_saved_capture_confirm();
  return switch_group(QStringLiteral("Captured logins"), "CapturedLoginsGroup",
                      QStringLiteral("Require confirmation before saving new captures"),
                      capture_confirm_);
}

void SettingsTab::show_saved_capture_confirm() {
  // Without the blocker, setting a different state would emit toggled and run
  // on_capture_confirm_toggled() as if the user had clicked. The blocker restores the signals when
  // the method ends.
  const QSignalBlocker quiet(capture_confirm_);
  capture_confirm_->setChecked(saved_capture_confirm());
}

bool SettingsTab::saved_capture_confirm() const {
  try {
    // The vault's own value wins. If reading it raises, the local settings decide, where 1 means
    // on; a missing entry or any other number counts as off.
    return vault_capture_confirm(host_.engine());
  } catch (const std::exception&) {
    return settings_.value("capture_confirm", 0).toInt() == 1;
  }
}

bool SettingsTab::capture_confirm_checked() const {
  // Tells what the switch shows at the moment, whereas saved_capture_confirm() reads what is
  // stored.
  return capture_confirm_->isChecked();
}

QWidget* SettingsTab::build_startup_group() {
  autostart_ = new ToggleSwitch;
  autostart_->setObjectName("AutoStartSwitch");
  // Set before the connection is made, so showing the current state does not run
  // _on_autostart_toggled(). In the other order, building the page could trigger a change to the
  // system's autostart entry.
  autostart_->setChecked(autostart_system_._autostart_current());
  connect(autostart_, &ToggleSwitch::toggled, this, &SettingsTab::_on_autostart_toggled);
  return switch_group(QStringLiteral("Startup"), nullptr,
                      QStringLiteral("Launch Talvane on device start"), autostart_);
}

QWidget* SettingsTab::build_account_group() {
  QGroupBox* box = group(QStringLiteral("Account"));
  auto* form = new QFormLayout(box);
  form->setContentsMargins(14, 18, 14, 14);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  QPushButton* reset = button(QStringLiteral("Factory reset"), box);
  connect(reset, &QPushButton::clicked, this, &SettingsTab::_factory_reset);
  row->addWidget(reset, 0, Qt::AlignRight);
  form->addRow(row);
  return box;
}

QWidget* SettingsTab::build_transfer_group() {
  QGroupBox* box = group(QStringLiteral("Vault transfer"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(14, 18, 14, 20);
  layout->setSpacing(10);
  // Keeps the group from growing past its natural height when the column has room to spare.
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  layout->addWidget(wrapped_hint(QStringLiteral(
      "Use these to connect the browser extension and move your encrypted vault between "
      "devices.")));
  QPushButton* pair = button(QStringLiteral("Copy pairing blob"), box);
  connect(pair, &QPushButton::clicked, this, &SettingsTab::_copy_pairing_blob);
  layout->addWidget(pair);
  QPushButton* export_button = button(QStringLiteral("Export vault.enc"), box);
  // The callback is looked up through the tab at the click, not copied when the page is built.
  connect(export_button, &QPushButton::clicked, this, [this] { actions_.export_vault(); });
  layout->addWidget(export_button);
  layout->addWidget(wrapped_hint(QStringLiteral(
      "Restore / add device:\n"
      "• On the new device, install Talvane and choose \"Import existing vault.enc\" on "
      "first launch.\n"
      "• Or use the button below any time.")));
  QPushButton* import_button =
      button(QStringLiteral("Import vault.enc (replace on this device)"), box);
  connect(import_button, &QPushButton::clicked, this, [this] { actions_.import_vault(); });
  layout->addWidget(import_button);
  layout->addWidget(wrapped_hint(QStringLiteral(
      "Add the logins of a CSV export of passwords, from a browser or another password "
      "manager, to this vault.")));
  QPushButton* import_passwords_button = button(QStringLiteral("Import passwords…"), box);
  connect(import_passwords_button, &QPushButton::clicked, this, &SettingsTab::_import_passwords);
  layout->addWidget(import_passwords_button);
  return box;
}

QWidget* SettingsTab::build_about_group() {
  QGroupBox* box = group(QStringLiteral("About"));
  auto* form = new QFormLayout(box);
  form->setContentsMargins(14, 18, 14, 14);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);
  form->addRow(QStringLiteral("Version"), new QLabel(QStringLiteral("Talvane Qt Host 1.0")));
  form->addRow(QStringLiteral("Engine"), new QLabel(QStringLiteral("server")));
  return box;
}

QLabel* SettingsTab::wrapped_hint(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setObjectName("RowHint");
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  label->setContentsMargins(0, 0, 0, 6);
  // Remembered so that _reflow_settings_wrap_labels() can reach the label again after the first
  // layout.
  wrapped_hints_.append(label);
  // The label is not in a layout yet and has no real width, so measuring waits until control
  // returns to the event loop. Passing the label as context drops the call if the label is deleted
  // first.
  QTimer::singleShot(0, label, [label] { _reflow_wrap_label(*label); });
  return label;
}

void SettingsTab::_reflow_wrap_label(QLabel& label) {
  // Reset before the width test, so that an early return leaves no minimum behind from an earlier
  // width.
  label.setMinimumHeight(0);
  // Below 120 pixels the label is too narrow, or not laid out yet, for its wrapped height to be of
  // use.
  if (label.width() < 120) return;
  // heightForWidth() gives -1 when it has no answer, and then the minimum stays 0. Otherwise two
  // pixels are added: a text that needs 54 gets a minimum of 56. updateGeometry() tells the layout
  // to make room for it.
  if (const int height = label.heightForWidth(label.width()); height > 0) {
    label.setMinimumHeight(height + 2);
    label.updateGeometry();
  }
}

void SettingsTab::_reflow_settings_wrap_labels() {
  // Measures each hint at its present width; a narrower page breaks the same text into more lines.
  // The timer in wrapped_hint() covers just the first layout, so later width changes need this
  // call.
  for (QLabel* label : wrapped_hints_) _reflow_wrap_label(*label);
}

void SettingsTab::show_font_size(int size) {
  // Changes the displayed number only; the font itself is set elsewhere.
  font_size_->setText(QStringLiteral("%1 pt").arg(size));
}

}  // namespace desktop
