// Tests of the passwords kept in the desktop keyring, against a real keyring daemon on a private
// session bus. tests/support/keyring_session.sh starts the bus and the daemon and runs these
// tests with FERRISK_TEST_KEYRING_BUS (the private bus) and FERRISK_TEST_KEYRING set to the state
// it left the keyring in: "unlocked", "locked" (unlocked, then locked by the test), "gone"
// (unlocked, then its daemon ended by the test) or "no-keyring" (a daemon without a default
// keyring). Run any other way, they are skipped.
#include "catalogues/network_passwords.h"
#include "catalogues/search_ftp.h"
#include "catalogues/secret_store.h"
#include "catalogues/table_problems.h"

#include "catalogue_test_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <signal.h>
#include <unistd.h>

namespace ferrisk {
namespace {

using test::CatalogueTest;
using test::ScopedEnv;

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// What secret-tool (not Ferrisk) finds in the keyring under a key; nothing when there is none.
std::optional<std::string> keyringHolds(SecretKind kind, const std::string& key) {
    const std::string command = "secret-tool lookup kind " + std::string(SecretKindName(kind)) +
                                " key " + key + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string out;
    std::array<char, 256> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return out;
}

// The keyring key a table file's row refers to, found in the file's bytes.
std::vector<std::string> referencesIn(const std::string& bytes) {
    std::vector<std::string> keys;
    const std::string prefix = "ferrisk-keyring:";
    for (std::size_t at = bytes.find(prefix); at != std::string::npos;
         at = bytes.find(prefix, at + 1))
        if (const auto key = KeyringReferenceKey(bytes.substr(at, prefix.size() + 12)))
            keys.push_back(*key);
    return keys;
}

// The catalogue fixture without a bus (as every catalogue test has it), and with the private bus
// of the keyring session for the tests of the state they are run in.
class KeyringTest : public CatalogueTest {
protected:
    explicit KeyringTest(const char* state) : state_(state) {}

    void SetUp() override {
        if (envOr("FERRISK_TEST_KEYRING_BUS", "").empty() ||
            envOr("FERRISK_TEST_KEYRING", "") != state_)
            GTEST_SKIP() << "run by tests/support/keyring_session.sh (keyring " << state_ << ")";
        (void)TakeTableProblems();
    }

    std::string tableBytes(const char* name) const { return test::readFile(tableFile(name)); }

    /// Runs `body` with no session bus, as on a server or under the system service manager.
    static void withoutBus(const std::function<void()>& body) {
        ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", ""};
        body();
    }

    ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", envOr("FERRISK_TEST_KEYRING_BUS", "")};

private:
    const char* state_;
};

// The two catalogues that keep passwords, driven through the same steps.
struct Catalogue {
    const char* label;
    const char* file;
    SecretKind kind;
    std::function<RowChange(const std::string& name, const std::string& password)> add;
    std::function<RowChange(std::int32_t id, const std::string& password)> update;
    std::function<RowChange(std::int32_t id)> remove;
    std::function<std::optional<std::string>(std::int32_t id)> password; // read by a new object
    friend void PrintTo(const Catalogue& c, std::ostream* os) { *os << c.label; }
};

const Catalogue kShares{
    "Shares", "netpath.tbl", SecretKind::Share,
    [](const std::string& name, const std::string& password) {
        return TNetworkPasswords().Add(name, "bob", password);
    },
    [](std::int32_t id, const std::string& password) {
        return TNetworkPasswords().Update(id, "\\\\PC1", "bob", password);
    },
    [](std::int32_t id) { return TNetworkPasswords().Delete(id); },
    [](std::int32_t id) -> std::optional<std::string> {
        TNetworkPasswords passwords;
        for (int n = 1; n <= passwords.Count(); ++n)
            if (auto entry = passwords.GetByRecNo(n); entry && entry->id == id)
                return entry->password;
        return std::nullopt;
    }};

const Catalogue kFtpServers{
    "FtpServers", "ftpservers.tbl", SecretKind::Ftp,
    [](const std::string& name, const std::string& password) {
        return TSearchFTP().Add(name, "alice", password);
    },
    [](std::int32_t id, const std::string& password) {
        return TSearchFTP().Update(id, "files.example", "alice", password);
    },
    [](std::int32_t id) { return TSearchFTP().Delete(id); },
    [](std::int32_t id) -> std::optional<std::string> {
        if (auto server = TSearchFTP().GetById(id))
            return server->password;
        return std::nullopt;
    }};

class UnlockedKeyring : public KeyringTest, public ::testing::WithParamInterface<Catalogue> {
protected:
    UnlockedKeyring() : KeyringTest("unlocked") {}
};

TEST_P(UnlockedKeyring, KeepsThePasswordThereAndOnlyAReferenceInTheTable) {
    const Catalogue& c = GetParam();
    ASSERT_EQ(ProbeKeyring().kind, KeyringState::Ready) << ProbeKeyring().message;

    const RowChange added = c.add("\\\\PC1", "first-Pa55");
    ASSERT_TRUE(added.ok()) << added.write.message();
    EXPECT_EQ(added.keyringProblem, "");
    std::string bytes = tableBytes(c.file);
    EXPECT_EQ(bytes.find("first-Pa55"), std::string::npos);
    const auto keys = referencesIn(bytes);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keyringHolds(c.kind, keys[0]), "first-Pa55");
    EXPECT_EQ(c.password(added.id), "first-Pa55");

    // A new password gets a new item and the old one is removed.
    ASSERT_TRUE(c.update(added.id, "second-Pa55").ok());
    bytes = tableBytes(c.file);
    EXPECT_EQ(bytes.find("second-Pa55"), std::string::npos);
    const auto newKeys = referencesIn(bytes);
    ASSERT_EQ(newKeys.size(), 1u);
    EXPECT_NE(newKeys[0], keys[0]);
    EXPECT_EQ(keyringHolds(c.kind, keys[0]), std::nullopt);
    EXPECT_EQ(c.password(added.id), "second-Pa55");

    // The same password again keeps its item.
    ASSERT_TRUE(c.update(added.id, "second-Pa55").ok());
    EXPECT_EQ(referencesIn(tableBytes(c.file)), newKeys);

    ASSERT_TRUE(c.remove(added.id).ok());
    EXPECT_EQ(keyringHolds(c.kind, newKeys[0]), std::nullopt);
    EXPECT_TRUE(TakeTableProblems().empty());
}

TEST_P(UnlockedKeyring, MovesThePlainPasswordsOfAnOlderTableThereOnFirstUse) {
    const Catalogue& c = GetParam();
    std::int32_t first = -1, second = -1;
    withoutBus([&] {
        first = c.add("\\\\PC1", "old-one").id;
        second = c.add("\\\\PC2", "old-two").id;
    });
    ASSERT_NE(tableBytes(c.file).find("old-one"), std::string::npos);

    // Reading the table with the keyring there moves both.
    EXPECT_EQ(c.password(first), "old-one");
    const std::string bytes = tableBytes(c.file);
    EXPECT_EQ(bytes.find("old-one"), std::string::npos);
    EXPECT_EQ(bytes.find("old-two"), std::string::npos);
    const auto keys = referencesIn(bytes);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keyringHolds(c.kind, keys[0]), "old-one");
    EXPECT_EQ(keyringHolds(c.kind, keys[1]), "old-two");
    EXPECT_EQ(c.password(second), "old-two");
}

TEST_P(UnlockedKeyring, WithoutASessionBusTheTableKeepsThePasswordAsBefore) {
    const Catalogue& c = GetParam();
    withoutBus([&] {
        const RowChange added = c.add("\\\\PC1", "table-Pa55");
        ASSERT_TRUE(added.ok());
        EXPECT_EQ(added.keyringProblem, "");
        EXPECT_NE(tableBytes(c.file).find("table-Pa55"), std::string::npos);
        EXPECT_EQ(c.password(added.id), "table-Pa55");
        EXPECT_TRUE(referencesIn(tableBytes(c.file)).empty());
    });
}

TEST_P(UnlockedKeyring, AReferenceWithoutABusGivesNoPasswordAndSaysWhy) {
    const Catalogue& c = GetParam();
    // A name of its own: a problem is told once per process.
    const RowChange added = c.add(std::string("\\\\BUS-") + c.label, "bus-Pa55");
    ASSERT_TRUE(added.ok());
    withoutBus([&] {
        EXPECT_EQ(c.password(added.id), "");
        const auto problems = TakeTableProblems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("is kept in the desktop keyring"), std::string::npos);
        EXPECT_NE(problems[0].find("DBUS_SESSION_BUS_ADDRESS is not set"), std::string::npos);
    });
    EXPECT_EQ(c.password(added.id), "bus-Pa55"); // nothing was lost
}

INSTANTIATE_TEST_SUITE_P(Catalogues, UnlockedKeyring, ::testing::Values(kShares, kFtpServers),
                         [](const auto& info) { return std::string(info.param.label); });

// A migration that finds a row changed by another program after it read the table leaves that
// row's password alone and its keyring item removed.
TEST(RowEditsUpdateIfUnchanged, IsDroppedWhenTheFileChangedTheColumnMeanwhile) {
    test::TempDir dir;
    CatalogTable table;
    table.addField("ID", FieldType::AutoInc, 0, true);
    table.addField("PASSWORD", FieldType::String, 30);
    table.addIndex("Index1", {"ID"});
    table.open();
    table.setFileName((dir.path() / "t.tbl").string());
    RowEdits edits(table);
    ASSERT_TRUE(edits.AddAndWrite([](CatalogTable& t) { t.setString("PASSWORD", "a"); }).ok());

    CatalogTable other;
    other.setFileName(table.fileName());
    ASSERT_EQ(other.load().kind, LoadOutcome::Loaded);
    RowEdits otherEdits(other);
    ASSERT_TRUE(otherEdits.UpdateAndWrite(0, [](CatalogTable& t) { t.setString("PASSWORD", "b"); })
                    .ok());

    ASSERT_TRUE(edits.UpdateIfUnchanged(0, [](CatalogTable& t) { t.setString("PASSWORD", "ref"); }));
    const EditsWritten written = edits.Write();
    EXPECT_TRUE(written.write.ok());
    EXPECT_EQ(written.changedMeanwhile, std::vector<std::int32_t>{0});
    ASSERT_TRUE(table.locate("ID", std::int64_t{0}));
    EXPECT_EQ(table.asString("PASSWORD"), "b");
}

class LockedKeyring : public KeyringTest {
protected:
    LockedKeyring() : KeyringTest("locked") {}

    static void lock() {
        ASSERT_EQ(std::system("dbus-send --session --dest=org.freedesktop.secrets --print-reply "
                              "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                              "array:objpath:/org/freedesktop/secrets/collection/login "
                              ">/dev/null"),
                  0);
    }
};

TEST_F(LockedKeyring, KeepsNewPasswordsInTheTableAndTellsWhyAndLosesNone) {
    // Stored while unlocked, one of each kind of row: a reference, and (without a bus) a plain one.
    const RowChange inKeyring = TNetworkPasswords().Add("\\\\PC1", "bob", "kept-Pa55");
    ASSERT_TRUE(inKeyring.ok());
    withoutBus([] { ASSERT_TRUE(TNetworkPasswords().Add("\\\\PC2", "eve", "plain-Pa55").ok()); });
    lock();
    ASSERT_EQ(ProbeKeyring().kind, KeyringState::Unusable);
    EXPECT_NE(ProbeKeyring().message.find("The desktop keyring is locked."), std::string::npos);

    TNetworkPasswords passwords; // no migration while locked
    EXPECT_NE(tableBytes("netpath.tbl").find("plain-Pa55"), std::string::npos);
    EXPECT_EQ(passwords.FindByComputer("\\\\PC2")->password, "plain-Pa55");

    const auto kept = passwords.FindByComputer("\\\\PC1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->password, "");
    const auto problems = TakeTableProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("The password for \\\\PC1 is kept in the desktop keyring, which "
                               "could not give it: The desktop keyring is locked."),
              std::string::npos);

    const RowChange added = passwords.Add("\\\\PC3", "ann", "new-Pa55");
    ASSERT_TRUE(added.ok());
    EXPECT_NE(added.keyringProblem.find("The desktop keyring is locked."), std::string::npos);
    EXPECT_NE(added.keyringProblem.find("The password was kept in"), std::string::npos);
    EXPECT_NE(tableBytes("netpath.tbl").find("new-Pa55"), std::string::npos);

    // An edit that types no new password keeps the one the keyring could not give.
    const auto references = referencesIn(tableBytes("netpath.tbl"));
    ASSERT_EQ(references.size(), 1u);
    ASSERT_TRUE(passwords.Update(inKeyring.id, "\\\\PC1", "bob2", "").ok());
    EXPECT_EQ(referencesIn(tableBytes("netpath.tbl")), references);

    // Deleting a row whose item cannot be removed says that it stays in the keyring.
    const RowChange deleted = passwords.Delete(inKeyring.id);
    EXPECT_TRUE(deleted.ok());
    EXPECT_NE(deleted.keyringProblem.find("stays in the desktop keyring"), std::string::npos);
}

class GoneKeyring : public KeyringTest {
protected:
    GoneKeyring() : KeyringTest("gone") {}
};

TEST_F(GoneKeyring, AKeyringThatGoesAwayIsToldAndLosesNoPassword) {
    const RowChange kept = TSearchFTP().Add("files.example", "alice", "kept-Pa55");
    ASSERT_TRUE(kept.ok());
    ASSERT_TRUE(referencesIn(tableBytes("ftpservers.tbl")).size() == 1);

    const pid_t daemon = static_cast<pid_t>(std::atoi(envOr("FERRISK_TEST_KEYRING_DAEMON", "0").c_str()));
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(::kill(daemon, SIGTERM), 0);
    // Waits for the daemon to leave the bus (no time is asserted: at most a minute).
    for (int i = 0; i < 600 && ProbeKeyring().kind == KeyringState::Ready; ++i)
        ::usleep(100 * 1000);
    const KeyringState state = ProbeKeyring();
    ASSERT_EQ(state.kind, KeyringState::Unusable);
    EXPECT_EQ(state.message.rfind("The desktop keyring has gone away: ", 0), 0u) << state.message;

    const RowChange added = TSearchFTP().Add("mirror.example", "bob", "new-Pa55");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.keyringProblem.rfind("The desktop keyring has gone away: ", 0), 0u);
    EXPECT_NE(tableBytes("ftpservers.tbl").find("new-Pa55"), std::string::npos);

    const auto server = TSearchFTP().GetById(kept.id);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->password, "");
    EXPECT_EQ(referencesIn(tableBytes("ftpservers.tbl")).size(), 1u); // the reference stays
}

class NoDefaultKeyring : public KeyringTest {
protected:
    NoDefaultKeyring() : KeyringTest("no-keyring") {}
};

TEST_F(NoDefaultKeyring, KeepsThePasswordInTheTableAndSaysWhy) {
    const KeyringState state = ProbeKeyring();
    ASSERT_EQ(state.kind, KeyringState::Unusable);
    const RowChange added = TSearchFTP().Add("files.example", "alice", "ftp-Pa55");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.keyringProblem.substr(0, state.message.size()), state.message);
    EXPECT_NE(tableBytes("ftpservers.tbl").find("ftp-Pa55"), std::string::npos);
    EXPECT_EQ(TSearchFTP().GetById(added.id)->password, "ftp-Pa55");
}

} // namespace
} // namespace ferrisk
