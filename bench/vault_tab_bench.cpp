// The Vault list, each figure beside a floor measured in the same run:
//   reload, at 10,000 and 100,000 logins: the tab's `_reload_vault` (rows read under the vault
//   lock and reduced to their sites, the model refilled, the proxy re-sorted) beside filling a
//   bare QStandardItemModel with the same rows (target: at most 2x);
//   a use in "Last used" mode: `_touch_used` with the re-sort it causes (target: one frame, 16 ms);
//   painting: a full viewport of bubble rows beside the same rows with Qt's default delegate;
//   search: one keystroke in the search field at 10,000 and 100,000 logins (the narrowed rows
//   laid out in the view) beside a bare QSortFilterProxyModel with a fixed-string filter over the
//   same rows in the same view (targets: at most 1.5x, and one frame, 16 ms, at 10,000).
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "bench/sample_vault.hpp"
#include "bench/vault_tab_window.hpp"
#include "bench/widget_bench_main.hpp"
#include "ui/named_child.hpp"
#include "ui_qt/vault/vault_bubble_delegate.hpp"
#include "ui_qt/vault/vault_model.hpp"
#include "ui_qt/vault/vault_rows.hpp"
#include "ui_qt/vault/vault_tab.hpp"

namespace {

using test_support::child;

constexpr int ENTRIES = 10'000;

struct TabFixture {
  explicit TabFixture(std::int64_t entries = ENTRIES)
      : base(bench::vault_of(entries)), tab(base.vault_tab) {
    base.show(*tab);
    tab->_reload_vault();
    QCoreApplication::processEvents();
  }

  bench::VaultTabWindow base;
  desktop::VaultTab* tab;
};

void BM_ReloadVault(benchmark::State& state) {
  TabFixture fixture(state.range(0));
  for (auto _ : state) {
    fixture.tab->_reload_vault();
    state.PauseTiming();
    QCoreApplication::processEvents();  // the selection clear it schedules
    state.ResumeTiming();
  }
}

void BM_BareModelFill(benchmark::State& state) {
  const std::vector<desktop::VaultRow> rows =
      desktop::snapshot_vault_rows(bench::vault_of(state.range(0)));
  QStandardItemModel model;
  for (auto _ : state) {
    model.clear();
    for (const desktop::VaultRow& row : rows) {
      auto* item = new QStandardItem(row.domain);
      item->setData(row.domain, desktop::VaultModel::ROLE_DOMAIN);
      item->setData(row.username, desktop::VaultModel::ROLE_USERNAME);
      model.appendRow(item);
    }
  }
}

void BM_TouchUsedInLastUsedMode(benchmark::State& state) {
  TabFixture fixture;
  child<QComboBox>(*fixture.tab, "VaultSort").setCurrentIndex(1);
  int i = 0;
  for (auto _ : state) {
    fixture.tab->_touch_used(QStringLiteral("site%1.com").arg(i++ % ENTRIES));
  }
}

// One full viewport painted into a pixmap, with the given delegate.
void paint_viewport(benchmark::State& state, bool bubbles) {
  TabFixture fixture;
  auto& view = child<QTreeView>(*fixture.tab, "VaultList");
  if (!bubbles) view.setItemDelegate(new QStyledItemDelegate(&view));
  QCoreApplication::processEvents();
  for (auto _ : state) benchmark::DoNotOptimize(view.viewport()->grab());
}

void BM_PaintBubbleRows(benchmark::State& state) {
  paint_viewport(state, true);
}

void BM_PaintDefaultRows(benchmark::State& state) {
  paint_viewport(state, false);
}

// Each keystroke narrows or widens the list: the texts alternate between one that about one row
// in ninety holds and one character more, which a tenth of those hold.
const QString SEARCHES[] = {QStringLiteral("site12"), QStringLiteral("site123")};

void BM_SearchKeystroke(benchmark::State& state) {
  TabFixture fixture(state.range(0));
  auto& field = child<QLineEdit>(*fixture.tab, "VaultSearch");
  int i = 0;
  for (auto _ : state) {
    field.setText(SEARCHES[i++ % 2]);
    QCoreApplication::processEvents();  // the view lays out the rows the search shows
  }
}

void BM_BareFixedStringFilter(benchmark::State& state) {
  const std::vector<desktop::VaultRow> rows =
      desktop::snapshot_vault_rows(bench::vault_of(state.range(0)));
  QStandardItemModel model;
  for (const desktop::VaultRow& row : rows) model.appendRow(new QStandardItem(row.domain));
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy.sort(0);
  QTreeView view;
  view.resize(980, 620);
  view.setModel(&proxy);
  view.setUniformRowHeights(true);
  view.show();
  QCoreApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    proxy.setFilterFixedString(SEARCHES[i++ % 2]);
    QCoreApplication::processEvents();
  }
}

BENCHMARK(BM_ReloadVault)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareModelFill)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TouchUsedInLastUsedMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBubbleRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDefaultRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFixedStringFilter)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::run_widget_benchmarks(
      argc, argv,
      {
          {"vault list reload 10k", "BM_ReloadVault/10000", "BM_BareModelFill/10000", 2.0},
          {"vault list reload 100k", "BM_ReloadVault/100000", "BM_BareModelFill/100000", 2.0},
          {"painting bubble rows", "BM_PaintBubbleRows", "BM_PaintDefaultRows", std::nullopt},
          {"search keystroke 10k", "BM_SearchKeystroke/10000", "BM_BareFixedStringFilter/10000",
           1.5},
          {"search keystroke 100k", "BM_SearchKeystroke/100000", "BM_BareFixedStringFilter/100000",
           1.5},
      });
}
