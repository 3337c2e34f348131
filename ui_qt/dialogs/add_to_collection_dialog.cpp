/*
 * Turns a typed website and a chosen collection into a pair of domain and collection id. The
 * constructor fills the combo box, and on_ok() reads both inputs, reduces the website with
 * site_of() and stores the result just before accept(). Whatever fails a check raises a warning
 * and leaves the dialog open, with values_ unchanged.
 */
#include "ui_qt/dialogs/add_to_collection_dialog.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>

#include "corvane/sites/domain.hpp"
#include "ui_qt/widgets/comfy_lineedit.hpp"

namespace desktop {
namespace {

// The registrable domain of what the user typed; empty when there is none.
QString site_of(const QString& website) {
  std::string dom;
  try {
    dom = corvane::etld1(website.toStdString());
  } catch (const std::exception&) {
    // Text that cannot be parsed ends like text without a domain, as an empty string, so on_ok()
    // has a single case to test.
    return {};
  }
  // A public suffix alone (".co.uk") names no site that could be filed.
  if (!dom.empty() && dom.front() == '.') return {};
  return QString::fromStdString(dom).trimmed();
}

}  // namespace

AddToCollectionDialog::AddToCollectionDialog(const std::vector<CollectionRecord>& collections,
                                             QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Add website to a collection"));
  setModal(true);
  resize(520, 160);

  auto* form = new QFormLayout(this);
  website_ = new QLineEdit(this);
  website_->setAccessibleName(QStringLiteral("Website"));
  website_->setPlaceholderText(QStringLiteral("https://example.com or example.com"));
  _comfy_lineedit(*website_);
  form->addRow(QStringLiteral("Website"), website_);

  collection_ = new QComboBox(this);
  collection_->setObjectName("CollectionBox");
  collection_->setAccessibleName(QStringLiteral("Collection"));
  for (const CollectionRecord& collection : collections) {
    // The id travels as the item's data, so two collections with the same name stay distinct.
    collection_->addItem(collection.name, collection.id);
  }
  form->addRow(QStringLiteral("Collection"), collection_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &AddToCollectionDialog::on_ok);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// The checks run in the order of the form, and the first failure is the only one reported.
void AddToCollectionDialog::on_ok() {
  const auto refuse = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Talvane"), text);
  };
  const QString website = website_->text().trimmed();
  if (website.isEmpty()) return refuse(QStringLiteral("Enter a website."));
  const QString domain = site_of(website);
  if (domain.isEmpty()) return refuse(QStringLiteral("Could not derive a valid domain."));
  // With no collections to offer, the box has no current item; its data is then an invalid
  // QVariant, which converts to an empty string and is refused below.
  const QString collection_id = collection_->currentData().toString();
  if (collection_id.isEmpty()) return refuse(QStringLiteral("Choose a collection."));
  values_ = Values{domain, collection_id};
  accept();
}

}  // namespace desktop
