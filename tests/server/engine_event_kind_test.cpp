// The names the engine writes into its events: the desktop decodes each back to its kind, so no
// two kinds may share a name and every name must lead back to its own kind.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/engine/engine_event_kind.hpp"

namespace {

using server::EngineEventKind;

TEST(EngineEventKind, EachKindHasANameOfItsOwnThatLeadsBackToIt) {
  std::set<std::string> names;
  for (int value = 0; value <= static_cast<int>(EngineEventKind::vault_save); ++value) {
    const auto kind = static_cast<EngineEventKind>(value);
    const std::string name(server::engine_event_name(kind));
    EXPECT_FALSE(name.empty()) << value;
    EXPECT_TRUE(names.insert(name).second) << name << " names two kinds";
    EXPECT_EQ(server::engine_event_kind(name), kind) << name;
  }
}

TEST(EngineEventKind, OtherNamesAreNoKind) {
  for (const char* name : {"", "WS", " ws", "vault", "vault_changed "}) {
    EXPECT_EQ(server::engine_event_kind(name), std::nullopt) << '"' << name << '"';
  }
}

}  // namespace
