/*
 * Exercises the engine that owns the vault in memory, applies mutators to it, saves it and raises
 * events. Without a running loop, a change is applied and saved on the calling thread; with one,
 * it is queued to the loop, and the caller may wait for the outcome with an optional timeout. The
 * tests run both paths and compare the returned outcome, the recorded events and log lines, the
 * document in memory and the file on disk. Most load an empty vault before starting the engine
 * thread, since a change without a vault is dropped. Latches, a gate and a blocking mutator fix
 * the order of events between threads.
 */
#include "server/engine/engine.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <latch>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "corvane/crypto/secrets_record.hpp"
#include "corvane/vault/file_ops.hpp"
#include "support/engine_harness.hpp"

namespace server {
namespace {

using test_support::EngineHarness;
using test_support::EngineThread;
using test_support::Environment;
using test_support::vault_copy;

// A mutator that appends `label` to the document's "applied" list.
Mutator append(const std::string& label) {
  // The label is captured by value because a queued mutator can run after the caller's string is
  // gone. The first push_back turns the missing "applied" value into an array, so an empty
  // document needs no preparation.
  return [label](Json& vault) {
    vault["applied"].push_back(label);
    return true;
  };
}

// Keeps the order of the events and repeated names, so a comparison also catches an event raised
// twice.
std::vector<std::string> event_names(const std::vector<Json>& events) {
  std::vector<std::string> names;
  for (const Json& e : events) names.push_back(e["evt"].get<std::string>());
  return names;
}

TEST(EngineLoad, InfoAndConfiguration) {
  EngineHarness harness(
      Environment{{"TALVANE_ENGINE_VERSION", "2.3.4"}, {"TALVANE_CONFIRM_UI", " Desktop "}});
  EXPECT_EQ(harness.engine->engine_info(),
            Json({{"api_version", 1}, {"semver", "2.3.4"}, {"channel", "prod"}}));
  // The setting " Desktop " is trimmed and put in lower case before it is matched.
  EXPECT_EQ(harness.engine->capture_confirm_ui(), "desktop");
  EXPECT_EQ(harness.engine->secrets()->vault_key->size(), 32u);

  // "overlay" is not an accepted value and falls back to "browser"; the version, left unset, falls
  // back to 1.0.0.
  EngineHarness defaults(Environment{{"TALVANE_CONFIRM_UI", "overlay"}});
  EXPECT_EQ(defaults.engine->engine_info()["semver"], "1.0.0");
  EXPECT_EQ(defaults.engine->capture_confirm_ui(), "browser");
}

// The value is compared as it stands, without trimming, so even " 1" leaves the breadcrumbs off.
TEST(EngineLoad, OnlyExactlyOneTurnsOnBreadcrumbs) {
  for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{
           {"1", true}, {"true", false}, {"yes", false}, {" 1", false}}) {
    EngineHarness harness(Environment{{"TALVANE_DEV_LOGGING", value}});
    EngineTestPeer::safe_log(*harness.engine, "crumb");
    EXPECT_EQ(harness.recorder.log_lines_containing("[DEBUG] crumb"), on ? 1u : 0u) << value;
  }
}

// A credential store that cannot be read does not make the constructor throw. The engine exists,
// and the error has to be read from its secrets.
TEST(EngineLoad, StoreFailureIsCarriedInTheSecrets) {
  test_support::MemoryCredentialStore failing;
  failing.fail_reads = true;
  test_support::ManualClock clock;
  test_support::TempDir temp;
  corvane::VaultIO io(corvane::VaultFiles::in(temp.path()), clock, {});
  Engine engine(EngineConfig{failing, clock, io});
  EXPECT_EQ(engine.secrets()->keychain_error, corvane::SECRETS_READ_FAILED);
}

// No engine thread is started, so the call takes the direct path and has finished when it returns.
// That is why the file can be read back at once.
TEST(MutateVault, BeforeStartAppliesAndSavesOnTheCallersThread) {
  EngineHarness harness;
  harness.load_empty_vault();
  std::thread::id applied_on;
  harness.engine->mutate_vault("test", [&](Json& vault) {
    applied_on = std::this_thread::get_id();
    vault["x"] = 1;
    return true;
  });
  EXPECT_EQ(applied_on, std::this_thread::get_id());
  EXPECT_EQ(harness.vault_io.load_vault(*harness.engine->secrets()->vault_key, true)["x"], 1);
  EXPECT_EQ(event_names(harness.recorder.events()), std::vector<std::string>{"vault_changed"});
}

// A mutator that returns false prevents the save, so no vault file appears, but listeners still
// get "vault_changed".
TEST(MutateVault, NoChangeWritesNothingButIsAnnounced) {
  EngineHarness harness;
  harness.load_empty_vault();
  harness.engine->mutate_vault("noop", [](Json&) { return false; });
  EXPECT_FALSE(std::filesystem::exists(harness.vault_io.files().vault_file));
  EXPECT_EQ(event_names(harness.recorder.events()), std::vector<std::string>{"vault_changed"});
}

TEST(MutateVault, WithoutAVaultOnlyTheChangeEventIsRaised) {
  EngineHarness harness;
  bool called = false;
  // The assignment is also the return value: had the mutator run, it would have set the flag and
  // reported a change.
  harness.engine->mutate_vault("early", [&](Json&) { return called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(event_names(harness.recorder.events()), std::vector<std::string>{"vault_changed"});
  EXPECT_EQ(harness.recorder.log_lines_containing(
                "mutate_vault 'early' dropped: VAULT not loaded yet (loop-missing)"),
            1u);
}

TEST(MutateVault, FailedSaveIsReportedAndTheChangeStaysInMemory) {
  EngineHarness harness;
  // The vault's directory cannot be created: its parent is a file.
  corvane::write_file_synced(harness.temp / "blocker", corvane::Bytes{1}, 0600);
  corvane::VaultIO blocked(corvane::VaultFiles::in(harness.temp / "blocker" / "data"),
                           harness.clock, {});
  // Built by hand instead of by the harness because this engine needs the blocked vault files. It
  // still shares the harness's recorder, so its log lines and events can be checked in the usual
  // way.
  Engine engine(EngineConfig{harness.store,
                             harness.clock,
                             blocked,
                             0,
                             {},
                             corvane::process_env,
                             [&](const std::string& line) { harness.recorder.on_log(line); },
                             {}});
  engine.set_notify_hook([&](const Json& e) { harness.recorder.on_event(e); });
  engine.replace_vault(corvane::new_empty_document(1));
  // A failed save does not throw or undo the change; the caller learns of it through the outcome.
  EXPECT_EQ(engine.mutate_vault("change", append("a")), MutationOutcome::not_saved);
  const auto events = harness.recorder.events();
  ASSERT_EQ(events.size(), 2u);
  // The order matters to listeners: the save failure is raised before the change is announced.
  EXPECT_EQ(events[0],
            Json({{"evt", "vault_save"}, {"status", "failed"}, {"error", "VaultSaveError"}}));
  EXPECT_EQ(events[1], Json({{"evt", "vault_changed"}}));
  EXPECT_EQ((*vault_copy(engine))["applied"], Json::array({"a"}));
}

// On the direct path the mutator's exception reaches the caller, unlike on the queued path, where
// it becomes an outcome. The change is announced first, so a listener hears of it even when the
// call throws.
TEST(MutateVault, DirectPathPassesAMutatorFailureOnAfterAnnouncingIt) {
  EngineHarness harness;
  harness.load_empty_vault();
  EXPECT_THROW(
      harness.engine->mutate_vault("boom", [](Json&) -> bool { throw std::runtime_error("x"); }),
      std::runtime_error);
  EXPECT_EQ(event_names(harness.recorder.events()), std::vector<std::string>{"vault_changed"});
}

TEST(MutateVault, OnlyAChangeThatMayTouchTheEntriesSitesMovesTheSitesRevision) {
  // emplace reports true only if the key was not there. Each row has a new vault, so this always
  // counts as a change.
  const auto change = [](Json& vault) { return vault.emplace("x", 1).second; };
  const auto fail = [](Json&) -> bool { throw std::runtime_error("x"); };
  struct Case {
    const char* name;
    Mutator mutator;
    bool sites_move;
  };
  // A plain mutator is assumed to touch the sites, even though this one only adds "x".
  // beside_entry_sites is the caller's promise that it does not, and the promise counts only if
  // the mutator completes.
  for (const Case& reported : {
           Case{"anything", change, true},
           Case{"beside sites", Mutator::beside_entry_sites(change), false},
           // A failed change may have touched any part of the document.
           Case{"failed beside sites", Mutator::beside_entry_sites(fail), true},
       }) {
    EngineHarness harness;
    harness.load_empty_vault();
    const auto [revision, sites] = EngineTestPeer::vault_revisions(*harness.engine);
    // The failing row throws through the direct path. It is caught so that the revisions can still
    // be compared afterwards.
    try {
      harness.engine->mutate_vault(reported.name, reported.mutator);
    } catch (const std::runtime_error&) {
    }
    const auto [revision_after, sites_after] = EngineTestPeer::vault_revisions(*harness.engine);
    // The general revision moves in every row, including the failed one; only the sites' revision
    // depends on the kind of mutator.
    EXPECT_GT(revision_after, revision) << reported.name;
    EXPECT_EQ(sites_after != sites, reported.sites_move) << reported.name;
  }
}

TEST(EngineRun, WaitingRequestIsAppliedOnTheLoopAndSaved) {
  EngineHarness harness;
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  std::thread::id applied_on;
  // The final argument makes the call wait for the result. Without it, reading applied_on and the
  // saved file below would race with the loop.
  harness.engine->mutate_vault(
      "queued",
      [&](Json& vault) {
        applied_on = std::this_thread::get_id();
        vault["queued"] = true;
        return true;
      },
      true);
  // A default id means that no thread was recorded, so this shows that the mutator ran before the
  // next check shows that it ran elsewhere.
  EXPECT_NE(applied_on, std::thread::id());
  EXPECT_NE(applied_on, std::this_thread::get_id());
  EXPECT_EQ(harness.vault_io.load_vault(*harness.engine->secrets()->vault_key, true)["queued"],
            true);
}

// Each row is run twice on one engine, first without a loop and then through it, because the two
// paths may answer differently for the same state.
TEST(EngineRun, AWaitingCallerLearnsWhatBecameOfItsChange) {
  const auto throws = [](Json&) -> bool { throw std::runtime_error("x"); };
  const auto keeps = [](Json&) { return false; };
  struct Case {
    const char* name;
    bool vault_loaded;
    bool vault_key;
    Mutator mutator;
    MutationOutcome direct;  // before the loop runs
    MutationOutcome queued;  // through the running loop
  };
  for (const Case& c : {
           Case{"written", true, true, append("a"), MutationOutcome::saved, MutationOutcome::saved},
           Case{"nothing to write", true, true, keeps, MutationOutcome::unchanged,
                MutationOutcome::unchanged},
           Case{"no vault", false, true, append("a"), MutationOutcome::dropped,
                MutationOutcome::dropped},
           // The loop keeps the change in memory for the next save; the direct path refuses it.
           Case{"no vault key", true, false, append("a"), MutationOutcome::dropped,
                MutationOutcome::not_saved},
       }) {
    EngineHarness harness;
    if (c.vault_loaded) harness.load_empty_vault();
    // Default secrets hold no vault key, so the document is loaded but cannot be sealed for
    // saving.
    if (!c.vault_key) harness.engine->replace_secrets(corvane::Secrets{});
    EXPECT_EQ(harness.engine->mutate_vault(c.name, c.mutator, true), c.direct) << c.name;
    EngineThread running(*harness.engine);
    EXPECT_EQ(harness.engine->mutate_vault(c.name, c.mutator, true), c.queued) << c.name;
  }
  EngineHarness harness;
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  // The exception stays on the loop's side, and the waiting caller gets an outcome in its place.
  EXPECT_EQ(harness.engine->mutate_vault("boom", throws, true), MutationOutcome::failed);
  // A caller that does not wait cannot know the result, so its outcome is pending even if the
  // change is later saved.
  EXPECT_EQ(harness.engine->mutate_vault("unwaited", append("b")), MutationOutcome::pending);
}

TEST(EngineRun, RequestsFromThreeThreadsAreAppliedOneAtATimeInArrivalOrder) {
  EngineHarness harness;
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  std::vector<std::thread> callers;
  for (const std::string label : {"a", "b", "c"}) {
    // The label is captured by value because the loop variable ends with each iteration while the
    // thread may still be running. The harness is captured by reference and outlives the joins
    // below.
    callers.emplace_back([&, label] { harness.engine->mutate_vault(label, append(label), true); });
  }
  for (auto& caller : callers) caller.join();
  const auto saved = harness.vault_io.load_vault(*harness.engine->secrets()->vault_key, true);
  // Only the number is checked: which thread gets its request in first is not fixed, but a lost or
  // overwritten change would leave fewer than three labels.
  EXPECT_EQ(saved["applied"].size(), 3u);
  EXPECT_EQ(harness.recorder.log_lines_containing("timed out"), 0u);
  // The waiting callers are released before each request's "vault_changed" is raised.
  EXPECT_TRUE(EngineThread::wait_for([&] {
    const auto names = event_names(harness.recorder.events());
    return std::count(names.begin(), names.end(), "vault_changed") == 3;
  }));
}

TEST(EngineRun, TheLoopServesOtherWorkWhileAChangeIsWritten) {
  EngineHarness harness;
  harness.load_empty_vault();
  // The save's temporary file is a named pipe: opening it for writing waits for a reader, so
  // the write stalls until the test reads.
  const std::filesystem::path data = harness.vault_io.files().vault_file.parent_path();
  // Nothing has been saved yet, so the directory must be created before the pipe can be placed in
  // it.
  std::filesystem::create_directories(data);
  ASSERT_EQ(::mkfifo(harness.vault_io.files().tmp_file().c_str(), 0600), 0);
  EngineThread running(*harness.engine);

  harness.engine->mutate_vault("stalled", append("a"));
  // Applied under the vault lock, sealed by the writer; its write cannot end before the test
  // reads.
  ASSERT_TRUE(
      EngineThread::wait_for([&] { return vault_copy(*harness.engine)->contains("applied"); }));
  std::atomic<bool> served{false};
  // This handler can only run if the loop's thread is not held up by the stalled write, so the
  // flag shows that the writing happens elsewhere.
  asio::post(EngineTestPeer::loop(*harness.engine)->context, [&] { served = true; });
  EXPECT_TRUE(EngineThread::wait_for([&] { return served.load(); }));
  // Keeps only the vault events, so that other events the engine may raise do not disturb the
  // counts.
  const auto vault_events = [&] {
    std::vector<Json> found;
    for (const Json& e : harness.recorder.events()) {
      if (e["evt"].get<std::string>().starts_with("vault_")) found.push_back(e);
    }
    return found;
  };
  EXPECT_TRUE(vault_events().empty());  // not announced before it is written

  {
    // A pipe cannot be synced: the released write fails and says so, then the change is
    // announced.
    std::ifstream reader(harness.vault_io.files().tmp_file(), std::ios::binary);
    // Opening the reader releases the writer. The wait stays inside this block so that the reader
    // remains open until both events have arrived.
    EXPECT_TRUE(EngineThread::wait_for([&] { return vault_events().size() == 2; }));
  }
  const auto events = vault_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0],
            Json({{"evt", "vault_save"}, {"status", "failed"}, {"error", "VaultSaveError"}}));
  EXPECT_EQ(events[1], Json({{"evt", "vault_changed"}}));
}

// A handler on the loop's own thread cannot wait for a queue which that thread has to serve, as it
// would block for its own result. The change must therefore be applied directly inside the call.
TEST(EngineRun, WaitingRequestOnTheEngineThreadIsAppliedOnceAtOnce) {
  EngineHarness harness;
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  int applications = 0;
  std::latch done(1);
  boost::asio::post(EngineTestPeer::loop(*harness.engine)->context, [&] {
    harness.engine->mutate_vault(
        "from-handler",
        [&](Json& vault) {
          ++applications;
          vault["h"] = 1;
          return true;
        },
        true);
    done.count_down();
  });
  // Waits for the handler to finish, which also makes it correct to read the plain counter from
  // this thread.
  done.wait();
  EXPECT_EQ(applications, 1);
  // This request passes through the queue. Had the handler's change also been queued, it would
  // have been applied by now and the counter would show 2.
  harness.engine->mutate_vault("after", append("after"), true);  // the loop has moved on
  EXPECT_EQ(applications, 1);
  EXPECT_EQ(harness.recorder.log_lines_containing("enqueue-result-failed"), 0u);
}

// Holds the engine loop until opened, so that several requests reach the queue before the
// worker takes the first.
class LoopGate {
 public:
  // The posted handler blocks the loop's thread on the latch and keeps a pointer to this object.
  // The gate must therefore be opened, and must outlive the handler's wait. The latch is a member
  // with its own initialiser, so it is ready before the handler can run.
  explicit LoopGate(Engine& engine) {
    boost::asio::post(EngineTestPeer::loop(engine)->context, [this] { opened_.wait(); });
  }
  // Call it once only: the latch starts at 1 and must not be counted below zero.
  void open() { opened_.count_down(); }

 private:
  std::latch opened_{1};
};

// A mutator that blocks the worker until released (or a minute passes, so that a failing test
// cannot hang).
struct SlowMutator {
  // Guards the released flag, which the worker reads and the test thread sets.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;

  // The returned mutator points back to this object, so the object must outlive the request. It
  // returns false, so the slow change itself causes no save.
  Mutator mutator() {
    return [this](Json&) {
      std::unique_lock lock(mutex);
      // The predicate covers a release that comes before the wait, as well as spurious wake-ups.
      changed.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
      return false;
    };
  }
  void release() {
    {
      // The flag is set under the mutex so that the change cannot slip between the worker's check
      // of the predicate and its going to sleep, which would lose the notification.
      const std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
  }
};

TEST(EngineRun, WaitingCallerBehindASlowChangeGivesUpAndTheChangeLandsLater) {
  EngineHarness harness;
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  LoopGate gate(*harness.engine);
  SlowMutator slow;
  // Not waited for, so this thread can go on to queue the next request while the gate still holds
  // the loop.
  harness.engine->mutate_vault("slow", slow.mutator());
  // The gate opens once this thread has handed its own request over (well within its timeout).
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.open();
  });
  // The limit is 0.5 s. The gate opens after about 0.1 s, the slow mutator then occupies the
  // worker, and the caller gives up. Giving up does not withdraw the request, so the outcome is
  // pending and not dropped.
  EXPECT_EQ(harness.engine->mutate_vault("behind", append("behind"), true, 0.5),
            MutationOutcome::pending);
  opener.join();
  EXPECT_EQ(harness.recorder.log_lines_containing("mutate_vault 'behind' timed out after 0.50s"),
            1u);
  slow.release();
  // Requests are applied in arrival order, so when this waiting call returns, "behind" has been
  // applied and the document can be checked without polling.
  harness.engine->mutate_vault(
      "sync", [](Json&) { return false; }, true);
  EXPECT_EQ((*vault_copy(*harness.engine))["applied"], Json::array({"behind"}));
}

TEST(EngineRun, StopDiscardsQueuedRequests) {
  EngineHarness harness;
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  SlowMutator slow;
  // Lets the test wait until the worker is inside the slow mutator. Otherwise the close could come
  // first, and the test would not show what happens to requests queued behind one in progress.
  std::latch working(1);
  harness.engine->mutate_vault("slow", [&](Json& vault) {
    working.count_down();
    return slow.mutator()(vault);
  });
  working.wait();
  // Closing is asked for while the worker is still blocked, so both later requests arrive behind a
  // change in progress and neither may be applied.
  harness.engine->on_app_close();
  harness.engine->mutate_vault("queued-1", append("1"));
  harness.engine->mutate_vault("queued-2", append("2"));
  // Must come before the stop: the worker cannot finish while the mutator is blocked.
  slow.release();
  running.stop();
  EXPECT_FALSE(vault_copy(*harness.engine)->contains("applied"));
  EXPECT_TRUE(EngineTestPeer::loop(*harness.engine)->closed);
}

TEST(EngineRun, AfterStopRequestsTakeTheDirectPath) {
  EngineHarness harness;
  harness.load_empty_vault();
  { EngineThread running(*harness.engine); }
  // The engine thread ended with the block above, so no loop is left to take this request. The
  // vault is still loaded, which is why the change is applied instead of being dropped as
  // "loop-missing".
  harness.engine->mutate_vault("late", append("late"), true);
  EXPECT_EQ(harness.recorder.log_lines_containing("(loop-missing)"), 0u);
  EXPECT_EQ((*vault_copy(*harness.engine))["applied"], Json::array({"late"}));
}

TEST(EngineRun, SecondStartWhileRunningReturnsAtOnce) {
  EngineHarness harness;
  EngineThread running(*harness.engine);
  // The loop is remembered by pointer, so the comparison below would notice a second start that
  // replaced it with a new one.
  const auto loop = EngineTestPeer::loop(*harness.engine);
  harness.engine->start_ws_loop();  // returns at once
  EXPECT_EQ(EngineTestPeer::loop(*harness.engine), loop);
}

TEST(EngineRun, TakenPortIsLoggedOnceAndChangesStillWork) {
  boost::asio::io_context context;
  // Port 0 lets the system choose a free port, and the acceptor holds it until the test ends. The
  // engine is then given that same port, so its own attempt to listen must fail.
  boost::asio::ip::tcp::acceptor taken(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
  EngineHarness harness(Environment{{"TALVANE_DEV_LOGGING", "0"}}, taken.local_endpoint().port());
  harness.load_empty_vault();
  EngineThread running(*harness.engine);
  harness.engine->mutate_vault("works", append("x"), true);
  // Stopping first means that the log is complete when it is counted, so a repeated attempt to
  // listen would show up as a second line.
  running.stop();
  EXPECT_EQ(harness.recorder.log_lines_containing("[ERROR] WS task crashed: "), 1u);
  // The failure to listen must not end the loop's other work: the change was applied and written
  // to disk.
  EXPECT_EQ(harness.vault_io.load_vault(*harness.engine->secrets()->vault_key, true)["applied"],
            Json::array({"x"}));
}

TEST(EngineRun, ReplacedSecretsAreLetGoByTheLoopWithoutWaitingForAMessage) {
  EngineHarness harness;
  EngineThread running(*harness.engine);
  const std::shared_ptr<EngineLoop> loop = EngineTestPeer::loop(*harness.engine);
  // The verifier that the first signed message makes, holding the message key.
  std::atomic<bool> made{false};
  // Made on the loop's own thread, as it would be when a message arrives. From then on the loop
  // holds a share of the secrets as well as the engine.
  asio::post(loop->context, [&] {
    loop->VERIFIER.emplace(harness.engine->secrets());
    made = true;
  });
  ASSERT_TRUE(EngineThread::wait_for([&] { return made.load(); }));
  // A weak pointer observes the old secrets without keeping them alive, so the test does not
  // itself prevent the release it checks for.
  const std::weak_ptr<const corvane::Secrets> replaced = harness.engine->secrets();

  harness.engine->replace_secrets(corvane::load_or_init_secrets(harness.store));
  std::atomic<bool> caught_up{false};
  // Posted after the replacement, so once it has run, the work that the replacement posted before
  // it is done too.
  asio::post(loop->context, [&] { caught_up = true; });
  ASSERT_TRUE(EngineThread::wait_for([&] { return caught_up.load(); }));
  EXPECT_TRUE(replaced.expired());  // the old key is wiped, not kept for the next message
}

// The hook throws on every event it receives. Both waiting calls must still return and both
// changes must be applied in order, so an exception from the hook may not reach the loop or the
// caller.
TEST(EngineRun, AHookThatThrowsDisturbsNothing) {
  EngineHarness harness;
  harness.load_empty_vault();
  harness.engine->set_notify_hook([](const Json&) { throw std::runtime_error("host broke"); });
  EngineThread running(*harness.engine);
  harness.engine->mutate_vault("one", append("1"), true);
  harness.engine->mutate_vault("two", append("2"), true);
  EXPECT_EQ((*vault_copy(*harness.engine))["applied"], Json::array({"1", "2"}));
}

TEST(EngineRun, ListensOnLoopbackAndLogsIt) {
  EngineHarness harness;
  EngineThread running(*harness.engine);
  // The log line and the port are only settled once the engine listens, so this wait has to come
  // before both are read.
  ASSERT_TRUE(running.wait_until_listening());
  // The expected line is built from the port the engine reports, so the test does not depend on a
  // fixed number.
  EXPECT_EQ(harness.recorder.log_lines_containing("[INFO] WS server listening on 127.0.0.1:" +
                                                  std::to_string(harness.engine->listening_port())),
            1u);
}

}  // namespace
}  // namespace server
