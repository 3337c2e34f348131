// Rebuilding the Collections tree over a vault of 10,000 logins filed under 500 collections (20
// sites each), as every collection or vault change does: read the memberships under the vault
// lock, reduce each domain to its site, refill the tree with rows that carry their tags, and keep
// the open collections, the current row and the scroll position. Beside it, in the same run, its
// floor: a bare QTreeWidget filled with the same rows' texts. Target: at most 2x.
#include <benchmark/benchmark.h>

#include <QTreeWidget>

#include "bench/vault_tab_window.hpp"
#include "bench/widget_bench_main.hpp"
#include "corvane/vault/vault_document.hpp"
#include "ui/named_child.hpp"
#include "ui_qt/browser/site_opener.hpp"
#include "ui_qt/collections/collection_rows.hpp"
#include "ui_qt/collections/collections_tab.hpp"
#include "ui_qt/collections/collections_tree.hpp"

namespace {

using corvane::Json;

constexpr int ENTRIES = 10'000;
constexpr int COLLECTIONS = 500;

Json vault_with_collections() {
  Json document = corvane::new_empty_document(1'700'000'000);
  for (int c = 0; c < COLLECTIONS; ++c) {
    document["collections"].push_back(
        Json{{"id", "c" + std::to_string(c)}, {"name", "Collection " + std::to_string(c)}});
  }
  for (int i = 0; i < ENTRIES; ++i) {
    document["entries"].push_back(
        Json{{"id", std::to_string(i)},
             {"domain", "www.site" + std::to_string(i) + ".com"},
             {"username", "user" + std::to_string(i)},
             {"password", "password-" + std::to_string(i)},
             {"collections", Json::array({"c" + std::to_string(i % COLLECTIONS)})}});
  }
  return document;
}

// The tab as the window builds it, beside the Vault tab, over an engine holding that vault.
struct TabFixture {
  TabFixture()
      : opener(
            base.host->engine(), [](const std::vector<std::string>&) {},
            [](const std::string&) { return false; }),
        tab(new desktop::CollectionsTab(base.host->engine(), *base.toasts, base.vault_view, opener,
                                        &base.window)) {
    base.show(*tab);
  }

  bench::VaultTabWindow base{vault_with_collections()};
  desktop::SiteOpener opener;
  desktop::CollectionsTab* tab;
};

void BM_ReloadCollections(benchmark::State& state) {
  TabFixture fixture;
  // A few open collections and a current row, as a user leaves them.
  auto& tree = test_support::child<desktop::CollectionsTree>(*fixture.tab, "CollectionsTree");
  for (const char* id : {"c3", "c250", "c499"}) tree.collection_row(id)->setExpanded(true);
  tree.setCurrentItem(tree.site_row("site250.com", "c250"));
  for (auto _ : state) fixture.tab->_reload_collections();
  state.counters["rows"] = static_cast<double>(ENTRIES + COLLECTIONS);
}

// The same rows' texts, computed once, put into a plain tree the cheapest way Qt offers.
void BM_BareTreeFill(benchmark::State& state) {
  desktop::SiteNames names;
  const desktop::CollectionsSnapshot snapshot =
      desktop::collections_snapshot_of(vault_with_collections(), names);
  QWidget window;
  window.resize(980, 620);
  auto* tree = new QTreeWidget(&window);
  tree->resize(window.size());
  tree->setUniformRowHeights(true);
  window.show();
  for (auto _ : state) {
    tree->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(snapshot.collections.size()));
    for (const desktop::CollectionRecord& collection : snapshot.collections) {
      auto* row = new QTreeWidgetItem;
      row->setText(0, collection.name);
      const QStringList sites = snapshot.members_of(collection.id);
      QList<QTreeWidgetItem*> children;
      children.reserve(sites.size());
      for (const QString& site : sites) {
        children.push_back(new QTreeWidgetItem);
        children.back()->setText(0, site);
      }
      row->addChildren(children);
      rows.push_back(row);
    }
    tree->addTopLevelItems(rows);
    tree->doItemsLayout();
  }
}

BENCHMARK(BM_ReloadCollections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTreeFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::run_widget_benchmarks(
      argc, argv,
      {
          {"collections rebuild", "BM_ReloadCollections", "BM_BareTreeFill", 2.0},
      });
}
