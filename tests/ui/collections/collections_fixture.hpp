#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "ui/desktop_harness.hpp"
#include "ui_qt/app/toast_manager.hpp"
#include "ui_qt/collections/collection_row_text.hpp"
#include "ui_qt/collections/collections_bubble_delegate.hpp"
#include "ui_qt/collections/collections_tab.hpp"
#include "ui_qt/collections/collections_tree.hpp"
#include "ui_qt/vault/vault_tab.hpp"

namespace test_support {

// Puts a "chromium" on PATH (a file nothing ever runs: the harness only records command lines),
// so that the window's site opener always takes the Chrome path, whatever this machine has.
class ChromiumOnPath {
 public:
  ChromiumOnPath() {
    const std::filesystem::path program = directory_.path() / "chromium";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    if (const char* path = std::getenv("PATH")) saved_ = path;
    ::setenv("PATH", directory_.path().c_str(), 1);
  }
  ~ChromiumOnPath() { ::setenv("PATH", saved_.c_str(), 1); }
  ChromiumOnPath(const ChromiumOnPath&) = delete;
  ChromiumOnPath& operator=(const ChromiumOnPath&) = delete;

 private:
  TempDir directory_;
  std::string saved_;
};

// A shown main window on the Collections tab (its sites open in a recorded "chromium") over
// this vault:
//   Work (c1):          example.com (two logins), other.org
//   Team  [A] (c2):     example.com, nopass.net (an entry without a password)
//   Empty (c3):         nothing
class CollectionsWindow : public testing::Test {
 public:
  CollectionsWindow() {
    clear_ui_settings();
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, sample_vault());
    window = std::make_unique<desktop::MainWindow>(*harness.host, harness.notify);
    child<QTabWidget>(*window, "MainTabs").setCurrentIndex(1);  // Collections
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  static corvane::Json sample_vault() {
    using corvane::Json;
    Json vault = corvane::new_empty_document(1);
    corvane::upsert_entry(vault, "example.com", "ann", "first-secret");
    corvane::upsert_entry(vault, "www.example.com", "bob", "second-secret");
    corvane::upsert_entry(vault, "other.org", "carol", "third-secret");
    corvane::upsert_entry(vault, "nopass.net", "", "");
    Json& entries = vault["entries"];
    entries[0]["collections"] = Json::array({"c1", "c2"});
    entries[1]["collections"] = Json::array({"c1"});
    entries[2]["collections"] = Json::array({"c1"});
    entries[3]["collections"] = Json::array({"c2"});
    vault["collections"] = Json::array({Json{{"id", "c1"}, {"name", "Work"}},
                                        Json{{"id", "c2"}, {"name", "Team  [A]"}},
                                        Json{{"id", "c3"}, {"name", "Empty"}}});
    return vault;
  }

  // Replaces the engine's vault and shows it.
  void install(const corvane::Json& vault) {
    harness.host->restore_account(test_support::DesktopHarness::VAULT_KEY, vault);
    tab()._reload_collections();
  }

  desktop::CollectionsTab& tab() {
    return child<desktop::CollectionsTab>(*window, "CollectionsTab");
  }
  desktop::CollectionsTree& tree() {
    return child<desktop::CollectionsTree>(tab(), "CollectionsTree");
  }
  QPushButton& button(const char* name) { return child<QPushButton>(tab(), name); }
  // The rail's hint, which names the armed mode; empty with none armed.
  QString mode_hint() { return child<QLabel>(tab(), "RowHint").text(); }

  // The vault file as it lies on disk, decrypted.
  corvane::Json on_disk() const {
    return corvane::_unwrap_any(corvane::read_file(harness.directory.path() / "vault.enc"),
                                DesktopHarness::VAULT_KEY);
  }

  // The collection ids of the entries of `domain` on disk, one list per entry, in order.
  corvane::Json memberships_on_disk(const std::string& domain) const {
    corvane::Json found = corvane::Json::array();
    const corvane::Json vault = on_disk();
    for (const corvane::Json& entry : vault["entries"]) {
      if (entry["domain"] == domain) found.push_back(entry.value("collections", corvane::Json()));
    }
    return found;
  }

  QTreeWidgetItem& collection(const QString& id) {
    QTreeWidgetItem* row = tree().collection_row(id);
    EXPECT_NE(row, nullptr) << id.toStdString();
    return *row;
  }

  QTreeWidgetItem& site(const QString& collection_id, const QString& dom) {
    QTreeWidgetItem* row = tree().site_row(dom, collection_id);
    EXPECT_TRUE(row != nullptr && row->parent() == tree().collection_row(collection_id))
        << dom.toStdString();
    return *row;
  }

  QModelIndex index_of(QTreeWidgetItem& row) { return tree().indexFromItem(&row); }

  // A point on a row, in viewport coordinates: its centre, or its remove mark.
  QPoint centre_of(QTreeWidgetItem& row) { return tree().visualItemRect(&row).center(); }
  QPoint mark_of(QTreeWidgetItem& row) {
    return desktop::CollectionsBubbleDelegate::remove_box(tree().visualItemRect(&row)).center();
  }

  // Delivers a mouse event to the tree's viewport as the window system would.
  bool send_mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QWidget* viewport = tree().viewport();
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    return QApplication::sendEvent(viewport, &event);
  }

  QStringList toast_texts() { return toast_messages(*window); }

  // Runs what the code under test left for the next turns of the event loop.
  static void settle() {
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  }

  ChromiumOnPath chromium;
  DesktopHarness harness;
  std::unique_ptr<desktop::MainWindow> window;
};

}  // namespace test_support
