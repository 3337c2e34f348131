/*
 * Runs loading, saving, backup, export, setting aside and taking in an older vault against real
 * files in a temporary directory. The fixture ties a VaultIO to a manual clock and to paths inside
 * that directory; tests plant images with chosen keys or damage, call it, then compare the bytes,
 * modes and times left on disk. A strict load throws where a lenient one returns an empty
 * document, and several tests check both. Saving stamps the caller's document and rotates the
 * previous file into the backup, so the order of saves and reads within a test matters.
 */
#include "corvane/vault/vaultio.hpp"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvane/vault/file_ops.hpp"
#include "corvane/vault/vault_document.hpp"
#include "corvane/vault/vault_format.hpp"
#include "support/case_name.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "support/version1_image.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test_support::ManualClock;
using test_support::TempDir;

// Both keys have the right length and differ in value, so a mismatch shows up as an authentication
// failure and not as a key size error.
const Bytes KEY(KEY_SIZE, 0x11);
const Bytes OTHER_KEY(KEY_SIZE, 0x22);

// Runs a test body with the current working directory switched to `dir`, restoring it after.
class ScopedWorkingDir {
 public:
  // The working directory belongs to the whole process, so the old one is saved before the switch.
  // If the switch throws, nothing has changed and the destructor does not run.
  explicit ScopedWorkingDir(const fs::path& dir) : saved_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~ScopedWorkingDir() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// The members are initialised in the order they are declared: `data_` needs `temp_`, and `io_`
// needs both of these and the clock, so reordering them would use objects before they exist. A
// test that moves `clock_` later is seen by `io_`.
class VaultIOTest : public testing::Test {
 protected:
  VaultIOTest() : data_(temp_ / "data"), io_(VaultFiles::in(data_), clock_, no_legacy_sources()) {}

  // Legacy sources that point into the test's own directory, never at the real system.
  LegacyVaultSources no_legacy_sources() const {
    // The name of the program or package is dropped when candidates are formed, so these lead to
    // vault.enc in `temp_`/program and `temp_`/lib. Both are absent unless a test writes one.
    return LegacyVaultSources{temp_ / "program" / "talvane", temp_ / "lib" / "corvane",
                              std::nullopt};
  }

  const fs::path& vault_file() const { return io_.files().vault_file; }
  fs::path bak_file() const { return io_.files().bak_file(); }
  fs::path tmp_file() const { return io_.files().tmp_file(); }

  // Created at 1600000000, well before the clock's start at 1700000000, so that a stamp set by a
  // save stands out. The unknown members sit at the top and inside the entry, with "z" ahead of
  // "a", so a save that dropped or sorted them would change the text.
  static Json document_with_entry(const std::string& username) {
    Json document = new_empty_document(1'600'000'000);
    upsert_entry(document, "example.com", username, "pw-" + username);
    document["unknown_top"] = Json{{"z", 1}, {"a", 2}};
    document["entries"][0]["unknown_member"] = "kept";
    return document;
  }

  // Plants a file directly, without VaultIO, so there is no backup, stamp or repair. Parent
  // directories are made first because most tests start without the data folder.
  void write_image(const fs::path& path, const Bytes& image) {
    fs::create_directories(path.parent_path());
    write_file_synced(path, image, 0600);
  }

  // An entry whose values sit one member too late: the username holds the domain, the password
  // holds the login and the display name holds the password.
  static Json shifted_document() {
    return Json::parse(
        R"({"entries":[{"id":"aaaaaaaaaaaa","domain":"example.com","username":"example.com","password":"alice@mail.org","display_name":"abcdefgh12","collections":[]}],"collections":[],"created":5,"updated":6})");
  }

  TempDir temp_;
  ManualClock clock_;
  fs::path data_;
  VaultIO io_;
};

std::string nested_cause(const std::exception& error) {
  try {
    // Does nothing when the exception carries no nested one, and the function then returns an
    // empty string.
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return cause.what();
  }
  return {};
}

TEST_F(VaultIOTest, MissingFileGivesEmptyDocumentInBothModes) {
  for (const bool strict : {false, true}) {
    const Json document = io_.load_vault(KEY, strict);
    EXPECT_EQ(to_json_text(document, PAYLOAD_FORM),
              R"({"entries":[],"collections":[],"created":1700000000,"updated":1700000000})");
  }
  // Loading a missing vault must not create one.
  EXPECT_FALSE(fs::exists(vault_file()));
}

TEST_F(VaultIOTest, SaveThenLoadKeepsEveryMemberInOrder) {
  Json document = document_with_entry("alice");
  // The fraction is cut off and not rounded: 1700000123.9 is stamped as 1700000123.
  clock_.set_wall(1'700'000'123.9);
  io_.save_vault(document, KEY);
  EXPECT_EQ(document["updated"], 1'700'000'123);  // stamped on the caller's document
  const Json loaded = io_.load_vault(KEY, true);
  EXPECT_EQ(to_json_text(loaded, PAYLOAD_FORM), to_json_text(document, PAYLOAD_FORM));
}

// Sealing and writing are separate steps, so writes can arrive out of order. `first` holds one
// entry and `second` two; writing `first` last would lose bob. It is dropped without an error, and
// the save after it shows that a dropped image does not block newer ones.
TEST_F(VaultIOTest, AnImageSealedBeforeTheOneOnDiskIsNeverWrittenOverIt) {
  Json document = document_with_entry("alice");
  SealedVault first = io_.seal_vault(document, KEY);
  upsert_entry(document, "example.org", "bob", "pw-bob");
  SealedVault second = io_.seal_vault(document, KEY);
  io_.write_sealed(std::move(second));
  io_.write_sealed(std::move(first));  // late: the file holds its change already
  EXPECT_EQ(io_.load_vault(KEY, true)["entries"].size(), 2u);
  // Writing the second image met no earlier file, so a backup could only have come from the first
  // one being written over it.
  EXPECT_FALSE(fs::exists(bak_file()));  // nothing written after the newer image

  upsert_entry(document, "example.net", "carol", "pw-carol");
  io_.save_vault(document, KEY);
  EXPECT_EQ(io_.load_vault(KEY, true)["entries"].size(), 3u);
}

TEST_F(VaultIOTest, FirstSaveCreatesOwnerOnlyFileAndSecondSaveRotatesBackup) {
  // With this mask an ordinary file would come out as 0644, so 0600 has to be asked for by the
  // save. The mask belongs to the process and is put back before the ASSERT, which may leave the
  // test early.
  const mode_t old_mask = ::umask(022);
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat(vault_file().c_str(), &info), 0);
  // Masking with 0777 removes the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(bak_file()));
  EXPECT_FALSE(fs::exists(tmp_file()));

  const Bytes first_image = read_file(vault_file());
  upsert_entry(document, "example.org", "bob", "pw");
  io_.save_vault(document, KEY);
  EXPECT_EQ(read_file(bak_file()), first_image);
  EXPECT_NE(read_file(vault_file()), first_image);
  EXPECT_FALSE(fs::exists(tmp_file()));
  EXPECT_EQ(io_.load_vault(KEY, true)["entries"].size(), 2u);
}

TEST_F(VaultIOTest, BackupKeepsModeAndTimesOfThePreviousFile) {
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);
  fs::permissions(vault_file(), fs::perms(0640));
  // Five hours is far more than the test takes, so the backup's time cannot match by being freshly
  // written.
  const fs::file_time_type old_time = fs::last_write_time(vault_file()) - std::chrono::hours(5);
  fs::last_write_time(vault_file(), old_time);
  io_.save_vault(document, KEY);
  EXPECT_EQ(fs::status(bak_file()).permissions(), fs::perms(0640));
  EXPECT_EQ(fs::last_write_time(bak_file()), old_time);
}

TEST_F(VaultIOTest, WrongKeyWithoutBackup) {
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);
  try {
    io_.load_vault(OTHER_KEY, true);
    FAIL();
  } catch (const VaultLoadError& error) {
    EXPECT_EQ(std::string(error.what()), "Failed to decrypt vault: " + vault_file().string());
    // The outer message names the file, and the reason for the failure travels as the nested
    // exception.
    EXPECT_EQ(nested_cause(error), "AES-GCM authentication failed");
  }
  clock_.advance(50);
  // A lenient load returns a new document stamped with the clock's time at the load, hence
  // 1700000050 after the advance.
  const Json lenient = io_.load_vault(OTHER_KEY);
  EXPECT_EQ(lenient, new_empty_document(1'700'000'050));
}

TEST_F(VaultIOTest, DamagedVaultFallsBackToBackupWithoutRepair) {
  write_image(bak_file(), _wrap_v2(shifted_document(), KEY));
  // The version 2 magic and one byte of the length: recognised as a vault, but too short to read.
  write_image(vault_file(), Bytes{'C', 'R', 'V', 'N', '2', 0, 0});
  const Bytes damaged = read_file(vault_file());
  for (const bool strict : {false, true}) {
    const Json document = io_.load_vault(KEY, strict);
    EXPECT_EQ(document, shifted_document());  // the shifted entry is left as it is
  }
  EXPECT_EQ(read_file(vault_file()), damaged);  // nothing was saved

  // The document now comes from the backup, and saving it replaces that backup with the damaged
  // file. The good content survives in the new vault file, which is why it is read back last.
  Json document = io_.load_vault(KEY);
  io_.save_vault(document, KEY);
  EXPECT_EQ(read_file(bak_file()), damaged);  // the next save rotates the damaged file out
  EXPECT_EQ(_unwrap_any(read_file(vault_file()), KEY), document);
}

TEST_F(VaultIOTest, DamagedVaultAndBackup) {
  write_image(vault_file(), _wrap_v2(document_with_entry("a"), OTHER_KEY));
  write_image(bak_file(), Bytes{'j', 'u', 'n', 'k'});
  try {
    io_.load_vault(KEY, true);
    FAIL();
  } catch (const VaultLoadError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Failed to decrypt vault and backup. vault=" + vault_file().string() +
                  " backup=" + bak_file().string());
    // With both files bad the nested cause is the backup's. The vault alone would have given an
    // authentication failure, as it is sealed with the other key.
    EXPECT_EQ(nested_cause(error), "Unrecognized vault format");
  }
  EXPECT_EQ(io_.load_vault(KEY), new_empty_document(1'700'000'000));
}

TEST_F(VaultIOTest, PayloadThatIsNotADocumentCountsAsDamaged) {
  // A string, an array, a number, cut-off JSON and a byte that is not UTF-8. They are sealed as
  // version 1 because that helper takes raw text, while _wrap_v2 takes a parsed document. All pass
  // authentication, so it is the check of the content that fails.
  for (const char* payload : {R"("text")", "[1,2]", "42", "{\"a\":", "\xff"}) {
    write_image(vault_file(), test_support::version1_image(KEY, payload));
    EXPECT_THROW(io_.load_vault(KEY, true), VaultLoadError) << payload;
    EXPECT_EQ(io_.load_vault(KEY), new_empty_document(1'700'000'000)) << payload;
  }
}

TEST_F(VaultIOTest, UnreadableVaultFileDoesNotConsultBackup) {
  // The backup is good and opens with this key, so using it would make the strict load succeed. A
  // file that cannot be read is treated differently from one that cannot be decrypted.
  write_image(bak_file(), _wrap_v2(document_with_entry("backup"), KEY));
  fs::create_directories(vault_file());  // exists, but reading it fails
  try {
    io_.load_vault(KEY, true);
    FAIL();
  } catch (const VaultLoadError& error) {
    EXPECT_EQ(std::string(error.what()), "Failed to read vault file: " + vault_file().string());
  }
  EXPECT_EQ(io_.load_vault(KEY), new_empty_document(1'700'000'000));
}

TEST_F(VaultIOTest, ShiftedEntriesAreRepairedAndSavedAtOnce) {
  write_image(vault_file(), _wrap_v2(shifted_document(), KEY));
  const Bytes original = read_file(vault_file());
  const Json document = io_.load_vault(KEY, true);
  // Each value moves back one member: the login leaves the password for the username, and the
  // password leaves the display name. The display name ends up as the domain.
  EXPECT_EQ(document["entries"][0]["username"], "alice@mail.org");
  EXPECT_EQ(document["entries"][0]["password"], "abcdefgh12");
  EXPECT_EQ(document["entries"][0]["display_name"], "example.com");
  // The repair went through a normal save, so the unrepaired image is kept as the backup.
  EXPECT_EQ(read_file(bak_file()), original);
  // Equal in every member, "updated" included, so the caller gets the document exactly as it was
  // saved.
  EXPECT_EQ(_unwrap_any(read_file(vault_file()), KEY), document);
}

TEST_F(VaultIOTest, Version1FileIsSavedBackAsVersion2) {
  const Json document = document_with_entry("alice");
  write_image(vault_file(),
              test_support::version1_image(KEY, to_json_text(document, PAYLOAD_FORM)));

  Json loaded = io_.load_vault(KEY, true);
  EXPECT_EQ(loaded, document);
  io_.save_vault(loaded, KEY);
  // Read after the save, when `loaded` carries its new stamp; its payload length is compared with
  // the file below.
  const Bytes saved = read_file(vault_file());
  EXPECT_TRUE(std::equal(MAGIC_V2.begin(), MAGIC_V2.end(), saved.begin()));
  EXPECT_EQ(saved.size(), to_json_text(loaded, PAYLOAD_FORM).size() + 110);
}

TEST_F(VaultIOTest, BadKeyFailsBeforeAnyFileIsTouched) {
  Json document = document_with_entry("alice");
  // A 16-byte key is refused with its own exception type, not a VaultSaveError, and before a
  // temporary file is made.
  EXPECT_THROW(io_.save_vault(document, Bytes(16, 1)), KeySizeError);
  EXPECT_FALSE(fs::exists(vault_file()));
  EXPECT_FALSE(fs::exists(tmp_file()));
}

TEST_F(VaultIOTest, SaveIntoReadOnlyDirectoryFailsAndLeavesVaultIntact) {
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);
  const Bytes before = read_file(vault_file());
  // The save must fail only because the data folder refuses new files. The folder above it is
  // opened up so that another user can reach it, and the vault is made readable so that reading it
  // is not what fails.
  fs::permissions(temp_.path(), fs::perms(0755));
  fs::permissions(data_, fs::perms(0555));
  fs::permissions(vault_file(), fs::perms(0644));

  // Root is not held back by permission bits, so the save has to run as an ordinary user. The
  // result comes back as a number: 0 for the expected message, 2 if the save succeeded, 3 for
  // another message.
  const int outcome = test_support::run_unprivileged([&] {
    upsert_entry(document, "example.org", "bob", "pw");
    try {
      io_.save_vault(document, KEY);
      return 2;
    } catch (const VaultSaveError& error) {
      return std::string(error.what()) == "Failed to save vault to disk: " + vault_file().string()
                 ? 0
                 : 3;
    }
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(read_file(vault_file()), before);
  EXPECT_FALSE(fs::exists(tmp_file()));
  EXPECT_FALSE(fs::exists(bak_file()));
}

TEST_F(VaultIOTest, UnwritableTemporaryFileFailsTheSaveAndKeepsTheVault) {
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);
  const Bytes before = read_file(vault_file());
  // A directory where the temporary file goes makes its open fail on a real file system.
  fs::create_directories(tmp_file() / "blocker");
  // The entry inside makes the directory non-empty, so a plain remove of the temporary path could
  // not clear the way either.
  EXPECT_THROW(io_.save_vault(document, KEY), VaultSaveError);
  EXPECT_EQ(read_file(vault_file()), before);
}

TEST_F(VaultIOTest, DirectoryThatCannotBeCreated) {
  // A regular file stands where a parent directory is needed, so the data folder can't be created
  // whoever runs the test, root included.
  write_image(temp_ / "file", Bytes{1});
  VaultIO blocked(VaultFiles::in(temp_ / "file" / "data"), clock_, no_legacy_sources());
  Json document = document_with_entry("alice");
  try {
    blocked.save_vault(document, KEY);
    FAIL();
  } catch (const VaultSaveError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Failed to create vault directory: " + (temp_ / "file" / "data").string());
  }
}

TEST_F(VaultIOTest, ExportCopiesTheEncryptedFile) {
  try {
    io_.export_encrypted_copy(temp_ / "out" / "copy.enc");
    FAIL();
  } catch (const VaultExportError& error) {
    EXPECT_STREQ(error.what(), "there is no vault file to export yet");
  }
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);

  const fs::path destination = temp_ / "new" / "nested" / "copy.enc";
  io_.export_encrypted_copy(destination);
  EXPECT_EQ(read_file(destination), read_file(vault_file()));
  EXPECT_EQ(fs::status(destination).permissions(), fs::status(vault_file()).permissions());
  EXPECT_EQ(fs::last_write_time(destination), fs::last_write_time(vault_file()));

  {
    // A bare file name has an empty parent path, so there is no directory to create and the copy
    // lands in the working directory.
    const ScopedWorkingDir cwd(temp_.path());
    io_.export_encrypted_copy("bare.enc");
  }
  EXPECT_EQ(read_file(temp_ / "bare.enc"), read_file(vault_file()));
}

TEST_F(VaultIOTest, WritabilityIsCheckedInTheVaultsFolder) {
  io_.check_writable();
  EXPECT_TRUE(fs::is_directory(data_));
  EXPECT_TRUE(fs::is_empty(data_));  // the check leaves nothing behind
  write_image(temp_ / "file", Bytes{1});
  // Constructing a VaultIO on an impossible folder succeeds; the error comes from the check.
  VaultIO blocked(VaultFiles::in(temp_ / "file" / "data"), clock_, no_legacy_sources());
  EXPECT_THROW(blocked.check_writable(), VaultSaveError);
}

TEST_F(VaultIOTest, ExportOntoTheVaultFileItselfIsRefused) {
  Json document = document_with_entry("alice");
  io_.save_vault(document, KEY);
  const Bytes before = read_file(vault_file());
  EXPECT_THROW(io_.export_encrypted_copy(vault_file()), VaultExportError);
  // A directory: the copy would land on itself.
  EXPECT_THROW(io_.export_encrypted_copy(data_), VaultExportError);
  // Opening the destination for writing could have emptied the source before the copy began, so
  // the refusal must come first.
  EXPECT_EQ(read_file(vault_file()), before);
}

// Which of the vault file and its backup exist, and which key locks each, before a new key
// looks at them; whether both are then moved aside.
struct SetAsideCase {
  std::string name;
  std::optional<Bytes> vault_key;   // nullopt: no vault file
  std::optional<Bytes> backup_key;  // nullopt: no backup
  bool moved;
};

// VaultIOTest already derives from testing::Test, so the parameter is added through the interface
// class and not through TestWithParam, which would bring in a second Test base.
class SetAsideTest : public VaultIOTest, public testing::WithParamInterface<SetAsideCase> {};

TEST_P(SetAsideTest, MovesOnlyWhatTheKeyOpensNeitherOfByteForByte) {
  const SetAsideCase& c = GetParam();
  Json document = document_with_entry("alice");
  if (c.vault_key) write_image(vault_file(), _wrap_v2(document, *c.vault_key));
  if (c.backup_key) write_image(bak_file(), _wrap_v2(document, *c.backup_key));
  // The bytes are taken before the call, since a move leaves nothing at the old paths to compare
  // with.
  const std::optional<Bytes> vault_before =
      c.vault_key ? std::optional(read_file(vault_file())) : std::nullopt;
  const std::optional<Bytes> backup_before =
      c.backup_key ? std::optional(read_file(bak_file())) : std::nullopt;
  clock_.set_wall(1'700'000'000);

  const std::optional<fs::path> aside = io_.set_aside_unopenable(KEY);

  // ASSERT and not EXPECT, because the lines below dereference `aside`.
  ASSERT_EQ(aside.has_value(), c.moved);
  if (!c.moved) {
    EXPECT_EQ(fs::exists(vault_file()), c.vault_key.has_value());
    EXPECT_EQ(fs::exists(bak_file()), c.backup_key.has_value());
    return;
  }
  EXPECT_EQ(aside->parent_path(), data_);
  EXPECT_FALSE(fs::exists(vault_file()));
  EXPECT_FALSE(fs::exists(bak_file()));
  if (vault_before) {
    EXPECT_TRUE(aside->filename().string().starts_with("vault.enc.unopened-"));
    EXPECT_EQ(read_file(*aside), *vault_before);
  }
  if (backup_before) {
    // The returned path is the vault's when there was one, and the backup then has the same name
    // plus ".bak". For a lone backup the returned path is the backup's own.
    const fs::path moved_backup = vault_before ? fs::path(aside->string() + ".bak") : *aside;
    EXPECT_TRUE(moved_backup.filename().string().ends_with(".bak"));
    EXPECT_EQ(read_file(moved_backup), *backup_before);
  }
  // The next save starts a new vault without touching what was moved.
  Json fresh = new_empty_document(1);
  io_.save_vault(fresh, KEY);
  if (vault_before) {
    EXPECT_EQ(read_file(*aside), *vault_before);
  }
}

// One file that opens is enough to keep both: in the third row the key opens only the backup, and
// the vault of the other key stays beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, SetAsideTest,
    testing::Values(SetAsideCase{"nothing_there", std::nullopt, std::nullopt, false},
                    SetAsideCase{"vault_of_this_key", KEY, std::nullopt, false},
                    SetAsideCase{"backup_of_this_key_behind_another_vault", OTHER_KEY, KEY, false},
                    SetAsideCase{"vault_of_another_key", OTHER_KEY, std::nullopt, true},
                    SetAsideCase{"vault_and_backup_of_another_key", OTHER_KEY, OTHER_KEY, true},
                    SetAsideCase{"lone_backup_of_another_key", std::nullopt, OTHER_KEY, true}),
    test_support::CaseName());

TEST_F(VaultIOTest, SetAsideNeverTakesANameThatIsHeld) {
  Json document = document_with_entry("alice");
  // The clock stands still for all three rounds, so each would get the same name if held names
  // were not skipped. The second round takes the suffix "-2".
  clock_.set_wall(1'700'000'000);
  std::vector<fs::path> asides;
  for (int round = 0; round < 3; ++round) {
    write_image(vault_file(), _wrap_v2(document, OTHER_KEY));
    asides.push_back(io_.set_aside_unopenable(KEY).value());
  }
  EXPECT_NE(asides[0], asides[1]);
  EXPECT_NE(asides[1], asides[2]);
  EXPECT_TRUE(asides[1].string().ends_with("-2"));
  for (const fs::path& aside : asides) EXPECT_TRUE(fs::exists(aside));
}

TEST_F(VaultIOTest, KeptCopySurvivesLaterSaves) {
  EXPECT_EQ(io_.keep_copy_aside("replaced"), std::nullopt);
  Json document = document_with_entry("alice");
  io_.save_vault(document, OTHER_KEY);
  const Bytes before = read_file(vault_file());

  const fs::path copy = io_.keep_copy_aside("replaced").value();
  EXPECT_TRUE(copy.filename().string().starts_with("vault.enc.replaced-"));
  // Two saves, because after one the original would still be in the backup. The second pushes it
  // out, leaving the copy as the only file with alice's vault.
  for (const std::string user : {"bob", "carol"}) {
    Json next = document_with_entry(user);
    io_.save_vault(next, KEY);
  }
  EXPECT_EQ(read_file(copy), before);
  EXPECT_EQ(_unwrap_any(read_file(copy), OTHER_KEY)["entries"][0]["username"], "alice");
}

TEST_F(VaultIOTest, LegacyVaultInWorkingDirectoryIsCopiedIn) {
  const fs::path legacy_dir = temp_ / "old";
  const fs::path legacy = legacy_dir / "vault.enc";
  write_image(legacy, _wrap_v2(document_with_entry("legacy"), KEY));
  const Bytes image = read_file(legacy);
  Json loaded;
  {
    // The working directory is one of the places searched for an older vault. The scope ends
    // before the checks, so only the load runs there.
    const ScopedWorkingDir cwd(legacy_dir);
    loaded = io_.load_vault(KEY, true);
  }
  EXPECT_EQ(loaded["entries"][0]["username"], "legacy");
  EXPECT_EQ(read_file(vault_file()), image);
  // The copy becomes the backup too, so a first save that goes wrong still leaves the old image at
  // hand.
  EXPECT_EQ(read_file(bak_file()), image);
  EXPECT_EQ(read_file(legacy), image);  // the source stays where it was
}

TEST(LegacyVaultCandidates, OrderAndDuplicates) {
  TempDir temp;
  // Declared after `temp`, so it is destroyed first and the process has left the directory before
  // that is removed.
  const ScopedWorkingDir cwd(temp.path());
  // The relative program path resolves against the working directory to bin/vault.enc, the same
  // file the third source gives, so it is listed once at its first place. The trailing slash on
  // the package path must not count as a level: its parent is still lib.
  const LegacyVaultSources sources{"bin/talvane", temp / "lib" / "corvane/", temp / "bin"};
  const std::vector<fs::path> expected{temp / "vault.enc", temp / "bin" / "vault.enc",
                                       temp / "lib" / "vault.enc"};
  EXPECT_EQ(_legacy_vault_candidates(sources), expected);
}

TEST_F(VaultIOTest, LegacyCopyInRunsOnlyWhileVaultIsMissing) {
  Json document = document_with_entry("current");
  io_.save_vault(document, KEY);
  const fs::path program_dir = temp_ / "program";
  // This is the place the fixture's program path leads to, so the older vault would be found if
  // the search ran.
  write_image(program_dir / "vault.enc", _wrap_v2(document_with_entry("legacy"), KEY));
  EXPECT_EQ(io_.load_vault(KEY, true)["entries"][0]["username"], "current");
}

}  // namespace
}  // namespace corvane
