/*
 * Checks what the user interface is told to do for each engine event: a new look for the status
 * dot, a toast, or a reload of the vault or the collections. Each table row gives an event, the
 * state at the time it is handled and the expected reaction. reaction_to_engine_event returns its
 * answer as a value, so no window or running engine is needed. The used domain isn't part of the
 * table and has a test of its own.
 */
#include "ui_qt/core/hosting/engine_event_reaction.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace {

using corvane::Json;
using desktop::EngineEventReaction;
using desktop::StatusDotLook;
using desktop::ToastKind;
using desktop::ToastRequest;

// Rows fill the fields by position, so a new or moved field shifts the meaning of the values after
// it. The defaults expect no reaction, and a row that needs a late field has to spell out those
// before it: ws_ready gives nullopt, false, false only to reach extension_ready.
struct ReactionCase {
  std::string name;
  Json event;
  // Input, not expectation: whether the collections tab is the one on show when the event arrives.
  bool collections_tab_current;
  // nullopt expects the dot to be left as it is, which is not the same as expecting IDLE.
  std::optional<StatusDotLook> dot = std::nullopt;
  std::optional<ToastRequest> toast = std::nullopt;
  bool reload_vault = false;
  bool reload_collections = false;
  bool extension_ready = false;  // what the engine says when the event is handled
};

// The look follows extension_ready and not the status in the event. A ready event with the flag
// false expects IDLE, and a closed event with the flag true expects GREEN.
const StatusDotLook GREEN{"#35c46a", "Extension connected"};
const StatusDotLook IDLE{"#ffaa00", "Extension idle / disconnected"};
// Expected for create-failed and assign-failed alike, once with the collections tab current and
// once without.
const ToastRequest COLLECTION_FAILED{"Collection operation failed.", ToastKind::error, 2400};

class EngineEventReactionTest : public testing::TestWithParam<ReactionCase> {};

// All four parts are compared for each row, so a reaction too many fails just like a missing one.
// A row with defaults alone shows that its event is ignored.
TEST_P(EngineEventReactionTest, FollowsTheEventTable) {
  const ReactionCase& c = GetParam();
  const EngineEventReaction reaction = desktop::reaction_to_engine_event(
      desktop::EngineEvent(c.event), c.collections_tab_current, c.extension_ready);
  EXPECT_EQ(reaction.status_dot, c.dot);
  EXPECT_EQ(reaction.toast, c.toast);
  EXPECT_EQ(reaction.reload_vault, c.reload_vault);
  EXPECT_EQ(reaction.reload_collections, c.reload_collections);
}

// Case and outer blanks don't matter in names and statuses, as " WS ", " Started " and "FAILED"
// show. A created collection reloads the collections and an assigned one the vault as well, but
// neither reloads anything while the collections tab is current. vault_changed reloads both even
// then. Unknown events, a missing evt and JSON that isn't an object must pass without any
// reaction.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineEventReactionTest,
    testing::Values(
        // Opening a connection proves nothing: the dot waits for a valid signed message.
        ReactionCase{"ws_connected_unproven", {{"evt", "ws"}, {"status", "connected"}}, false},
        ReactionCase{"ws_ready",
                     {{"evt", "ws"}, {"status", "ready"}},
                     false,
                     GREEN,
                     std::nullopt,
                     false,
                     false,
                     true},
        ReactionCase{"ws_evt_case_and_blanks", {{"evt", " WS "}, {"status", "ready"}}, false, IDLE},
        ReactionCase{
            "ws_closed_last_extension", {{"evt", "ws"}, {"status", "closed"}}, false, IDLE},
        ReactionCase{"ws_stranger_closed_beside_the_extension",
                     {{"evt", "ws"}, {"status", "closed"}},
                     false,
                     GREEN,
                     std::nullopt,
                     false,
                     false,
                     true},
        ReactionCase{
            "ws_closed_bad_json", {{"evt", "ws"}, {"status", "closed_bad_json"}}, false, IDLE},
        ReactionCase{"ws_closed_auth_violation",
                     {{"evt", "ws"}, {"status", "closed_auth_violation"}},
                     false,
                     IDLE},
        ReactionCase{"ws_without_status", {{"evt", "ws"}}, false, IDLE},
        ReactionCase{"login_started",
                     {{"evt", "login"}, {"status", " Started "}, {"domain", " example.com "}},
                     false,
                     std::nullopt,
                     ToastRequest{"Logging into example.com…", ToastKind::info, 1500}},
        ReactionCase{"login_other_status", {{"evt", "login"}, {"status", "sent"}}, false},
        ReactionCase{
            "vault_save_failed",
            {{"evt", "vault_save"}, {"status", "FAILED"}},
            false,
            std::nullopt,
            ToastRequest{"Couldn't save vault to disk. Your latest changes may not persist.",
                         ToastKind::error, 3600}},
        ReactionCase{"vault_save_ok", {{"evt", "vault_save"}, {"status", "ok"}}, false},
        ReactionCase{"vault_changed",
                     {{"evt", "vault_changed"}},
                     true,
                     std::nullopt,
                     std::nullopt,
                     true,
                     true},
        ReactionCase{"collections_created",
                     {{"evt", "collections"}, {"status", "created"}},
                     false,
                     std::nullopt,
                     std::nullopt,
                     false,
                     true},
        ReactionCase{"collections_created_on_collections_tab",
                     {{"evt", "collections"}, {"status", "created"}},
                     true},
        ReactionCase{"collections_assigned",
                     {{"evt", "collections"}, {"status", "assigned"}},
                     false,
                     std::nullopt,
                     std::nullopt,
                     true,
                     true},
        ReactionCase{"collections_assigned_on_collections_tab",
                     {{"evt", "collections"}, {"status", "assigned"}},
                     true},
        ReactionCase{"collections_create_failed",
                     {{"evt", "collections"}, {"status", "create-failed"}},
                     true,
                     std::nullopt,
                     COLLECTION_FAILED},
        ReactionCase{"collections_assign_failed",
                     {{"evt", "collections"}, {"status", "assign-failed"}},
                     false,
                     std::nullopt,
                     COLLECTION_FAILED},
        ReactionCase{"collections_listed", {{"evt", "collections"}, {"status", "listed"}}, false},
        ReactionCase{"collections_bad_domain",
                     {{"evt", "collections"}, {"status", "assign-drop-bad-domain"}},
                     false},
        ReactionCase{"capture_is_for_the_review", {{"evt", "capture"}, {"status", "saved"}}, false},
        ReactionCase{"peek_ignored", {{"evt", "peek"}}, false},
        ReactionCase{"no_evt", {{"status", "connected"}}, false},
        ReactionCase{"not_an_object", Json::array({"ws", "connected"}), false}),
    test_support::CaseName());

TEST(EngineEventReaction, LoginStartedMarksTheTrimmedDomainAsUsed) {
  const auto reaction = desktop::reaction_to_engine_event(
      desktop::EngineEvent(
          Json{{"evt", "login"}, {"status", "started"}, {"domain", "  site.org "}}),
      false, false);
  // The blanks around the domain, two before and one after, must be gone, or the name would not
  // match the stored site.
  EXPECT_EQ(reaction.used_domain, QString("site.org"));
}

}  // namespace
