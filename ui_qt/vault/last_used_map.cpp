/*
 * Keeps the times of last use in memory, loading them once at construction and writing them back
 * on request. Marking a domain changes memory alone, so marks since the last save are lost unless
 * _save_last_used_now runs.
 */
#include "ui_qt/vault/last_used_map.hpp"

#include <QSettings>
#include <algorithm>
#include <vector>

#include "corvane/text/json_text.hpp"

namespace desktop {
namespace {

constexpr const char* SETTINGS_KEY = "vault_last_used_json";

}  // namespace

LastUsedMap::LastUsedMap(QSettings& settings) : settings_(settings) {
  const std::string stored = settings_.value(SETTINGS_KEY).toString().toStdString();
  if (stored.empty()) return;
  try {
    const corvane::Json parsed = corvane::Json::parse(stored);
    if (!parsed.is_object()) return;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
      // An entry that is not a number is skipped without giving up the others.
      if (it.value().is_number()) {
        times_.insert(QString::fromStdString(it.key()), it.value().get<double>());
      }
    }
  } catch (const corvane::Json::exception&) {
    // A damaged value only loses the sort order by use.
  }
}

void LastUsedMap::mark_used(const QString& domain, double unix_time) {
  if (!domain.isEmpty()) times_.insert(domain, unix_time);
}

void LastUsedMap::_save_last_used_now() {
  // At 2200 entries nothing is dropped; at 2201 the oldest 201 go. The gap between the two limits
  // spares a sort on each save once the map is full.
  if (times_.size() > PRUNE_ABOVE) {
    std::vector<std::pair<double, QString>> by_time;
    // The entries are copied out first, so that removing from the hash does not disturb a running
    // iteration.
    for (auto it = times_.cbegin(); it != times_.cend(); ++it)
      by_time.emplace_back(it.value(), it.key());
    std::sort(by_time.begin(), by_time.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = KEEP; i < by_time.size(); ++i) times_.remove(by_time[i].second);
  }
  corvane::Json object = corvane::Json::object();
  for (auto it = times_.cbegin(); it != times_.cend(); ++it)
    object[it.key().toStdString()] = it.value();
  settings_.setValue(SETTINGS_KEY,
                     QString::fromStdString(corvane::to_json_text(object, corvane::PAYLOAD_FORM)));
  settings_.sync();
}

}  // namespace desktop
