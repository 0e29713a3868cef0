// Copying and moving one result file: the target gets the whole file or stays as it was, a move
// takes the source away only after its copy is whole, a file is never copied onto itself, and
// files on shares come and go through the access the caller gives.
#include "transfers/file_transfer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

/// A share file in memory: `claimed` is the size it reports, `failAt` the byte after which
/// reading fails; `closed` is set when the transfer lets go of it.
struct FakeShareFile : ByteSource {
    std::string data;
    std::optional<std::int64_t> claimed;
    std::size_t failAt = std::string::npos;
    bool* closed = nullptr;
    // `at` is the read position: each successful Read advances it by the bytes it handed out, so
    // the next call continues where the last one stopped.
    std::size_t at = 0;

    // Destroying the file is what counts as closing it, so a test can tell whether the transfer
    // let go of its source before asking the share to remove it.
    ~FakeShareFile() override {
        if (closed)
            *closed = true;
    }
    // Each call yields at most the buffer's size, the bytes left and the bytes before `failAt`.
    // Once `at` reaches `failAt`, every later call fails with no bytes. At the end of the data it
    // returns zero bytes with no error.
    ReadResult Read(std::span<char> buffer) override {
        if (at >= failAt)
            return {0, Status::Error("The connection to PC3 was lost")};
        // With `failAt` left at npos, `failAt - at` is huge and never limits `n`. With 3 MiB of
        // data and `failAt` at 1 MiB, the reads deliver 1 MiB in all and then fail.
        const std::size_t n = std::min({buffer.size(), data.size() - at, failAt - at});
        std::memcpy(buffer.data(), data.data() + at, n);
        at += n;
        return {n, {}};
    }
    // Reports `claimed` rather than the length of `data`, so a test can make the announced size
    // disagree with the bytes actually read.
    std::optional<std::int64_t> Size() const override { return claimed; }
};

/// Names in `folder`, temporary files included.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so the comparison with an expected vector does not depend on the order the directory
    // yields its entries.
    std::sort(names.begin(), names.end());
    return names;
}

class FileTransfer : public ::testing::Test {
protected:
    TempDir dir;
    CancelToken cancel;
    fs::path target() const { return dir.path() / "to" / "report.txt"; }
    void SetUp() override { dir.mkdir("to"); }
};

TEST_F(FileTransfer, LocalCopyKeepsBytesModeAndTimeAndReplacesTheTarget) {
    const fs::path source = dir.write("from/report.txt", "quarterly figures");
    ::chmod(source.c_str(), 0640);
    // `times[0]` is the access time and `times[1]` the modification time. They differ, so the
    // check below shows the target took the source's modification time specifically.
    const struct timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    dir.write("to/report.txt", "old");
    TransferProgress progress;

    const TransferOutcome outcome =
        TransferFile(source, target(), TransferMode::Copy, {}, cancel, &progress);
    ASSERT_EQ(outcome.kind, TransferOutcome::Done) << outcome.message;
    EXPECT_EQ(readFile(target()), "quarterly figures");
    EXPECT_EQ(readFile(source), "quarterly figures");
    struct stat st {};
    ASSERT_EQ(::stat(target().c_str(), &st), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of `st_mode`.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    // 17 is the length of "quarterly figures", nine letters, a blank and seven letters; done and
    // total must both equal it.
    EXPECT_EQ(progress.done.load(), 17);
    EXPECT_EQ(progress.total.load(), 17);
    // Only report.txt is listed, so the old target was replaced in place and no temporary file
    // stayed beside it.
    EXPECT_EQ(namesIn(dir.path() / "to"), std::vector<std::string>{"report.txt"});
}

TEST_F(FileTransfer, LocalMoveLeavesOnlyTheTarget) {
    const fs::path source = dir.write("from/report.txt", "moved");
    const TransferOutcome outcome = TransferFile(source, target(), TransferMode::Move, {}, cancel);
    ASSERT_EQ(outcome.kind, TransferOutcome::Done) << outcome.message;
    EXPECT_EQ(readFile(target()), "moved");
    EXPECT_FALSE(fs::exists(source));
}

// Copying or moving a file onto itself (also through another path to it) must neither empty nor
// delete it.
TEST_F(FileTransfer, AFileOntoItselfStaysAsItIs) {
    const fs::path file = dir.write("to/report.txt", "keep me");
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        // Names the same file through "to/./report.txt", so a comparison of path texts alone would
        // not see the two are one file.
        const std::string other = (dir.path() / "to" / "." / "report.txt").string();
        const TransferOutcome outcome = TransferFile(other, file, mode, {}, cancel);
        EXPECT_EQ(outcome.kind, TransferOutcome::Unchanged);
        EXPECT_EQ(readFile(file), "keep me");
    }
}

TEST_F(FileTransfer, AShareFileIsReadThroughTheGivenAccessAndClosedBeforeItIsRemoved) {
    bool closed = false;
    std::vector<std::string> opened, removed;
    ShareFileAccess shares;
    shares.open = [&](const std::string& path, Status&) -> std::unique_ptr<ByteSource> {
        opened.push_back(path);
        auto file = std::make_unique<FakeShareFile>();
        file->data = "from the share";
        // 14 is the length of "from the share", so the announced size agrees with the bytes and
        // the copy succeeds.
        file->claimed = 14;
        file->closed = &closed;
        return file;
    };
    shares.remove = [&](const std::string& path) {
        // Checked at the moment of removal: the transfer must already have destroyed the share
        // file it read from.
        EXPECT_TRUE(closed) << "removed while still open";
        removed.push_back(path);
        return Status::Ok();
    };
    const std::string source = "\\\\PC3\\docs\\report.txt";

    ASSERT_EQ(TransferFile(source, target(), TransferMode::Copy, shares, cancel).kind,
              TransferOutcome::Done);
    EXPECT_EQ(readFile(target()), "from the share");
    // A copy never calls `remove`.
    EXPECT_TRUE(removed.empty());

    // The copied target is deleted and the flag reset, so the move starts from a missing target
    // and its close check is not satisfied by the earlier copy.
    fs::remove(target());
    closed = false;
    ASSERT_EQ(TransferFile(source, target(), TransferMode::Move, shares, cancel).kind,
              TransferOutcome::Done);
    EXPECT_EQ(readFile(target()), "from the share");
    // Each of the two transfers opens the source exactly once.
    EXPECT_EQ(opened, (std::vector<std::string>{source, source}));
    EXPECT_EQ(removed, std::vector<std::string>{source});
}

// Whatever goes wrong, the target keeps what it held, no temporary file is left beside it, and
// the source of a move stays.
TEST_F(FileTransfer, AFailedOrCancelledTransferLeavesTheTargetAsItWas) {
    struct Case {
        const char* what;
        std::string data;
        std::optional<std::int64_t> claimed;
        std::size_t failAt;
        bool cancelled;
        bool withRemover;
        TransferOutcome::Kind kind;
        const char* message; // a part of the message
    };
    // Every case moves onto a target holding "old". A size that disagrees either way, a read error
    // at 1 MiB of 3 MiB, a token cancelled before the call, or a missing remover must each stop
    // the move before the target is touched.
    const Case cases[] = {
        {"shorter than it said", "12345", 10, std::string::npos, false, true,
         TransferOutcome::Failed, "holds 5 bytes, the source 10"},
        {"longer than it said", "1234567890", 5, std::string::npos, false, true,
         TransferOutcome::Failed, "holds 10 bytes, the source 5"},
        {"read fails half-way", std::string(3 << 20, 'x'), 3 << 20, 1 << 20, false, true,
         TransferOutcome::Failed, "The connection to PC3 was lost"},
        {"cancelled", "12345", 5, std::string::npos, true, true, TransferOutcome::Cancelled, ""},
        {"move without a remover", "12345", 5, std::string::npos, false, false,
         TransferOutcome::Failed, "can be copied but not moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("to/report.txt", "old");
        int removes = 0;
        ShareFileAccess shares;
        shares.open = [&](const std::string&, Status&) -> std::unique_ptr<ByteSource> {
            auto file = std::make_unique<FakeShareFile>();
            file->data = c.data;
            file->claimed = c.claimed;
            file->failAt = c.failAt;
            return file;
        };
        // Without a remover `shares.remove` stays empty, which the last case expects to be
        // reported as "can be copied but not moved".
        if (c.withRemover)
            shares.remove = [&](const std::string&) {
                ++removes;
                return Status::Ok();
            };
        CancelToken token;
        if (c.cancelled)
            token.Cancel();
        const TransferOutcome outcome =
            TransferFile("\\\\PC3\\docs\\report.txt", target(), TransferMode::Move, shares, token);
        EXPECT_EQ(outcome.kind, c.kind);
        // An empty expected part, as in the cancelled case, is found at position 0 of any message,
        // so only the kind is checked there.
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
        EXPECT_EQ(readFile(target()), "old");
        EXPECT_EQ(namesIn(dir.path() / "to"), std::vector<std::string>{"report.txt"});
        // No case ever gets as far as removing the source of the move.
        EXPECT_EQ(removes, 0);
    }
}

TEST_F(FileTransfer, ALocalSourceThatIsNoPlainFileIsRefused) {
    dir.write("to/report.txt", "old");
    // Two refusals: a path that does not exist, and a folder, which is not a plain file.
    const fs::path folder = dir.mkdir("from/folder");
    const struct {
        fs::path source;
        const char* message;
    } cases[] = {
        {dir.path() / "from" / "missing.txt", "Cannot read"},
        {folder, "is not a plain file"},
    };
    for (const auto& c : cases) {
        const TransferOutcome outcome =
            TransferFile(c.source, target(), TransferMode::Move, {}, cancel);
        EXPECT_EQ(outcome.kind, TransferOutcome::Failed) << c.source;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
        EXPECT_EQ(readFile(target()), "old");
    }
    // The refused move of the folder left the folder in place.
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
} // namespace ferrisk
