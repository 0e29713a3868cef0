// Result names checked before they become local paths.
#include "engine/results/result_name.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

TEST(SafeResultLeaf, TakesThePlainLastPartAndRefusesClimbingNames) {
    struct Case {
        std::string_view name;
        std::optional<std::string> leaf;
    };
    // Paths use '\\', '/' or both. The leaf is the last part, or nullopt when any part is "." or
    // "..", when the path ends in a separator, or when it holds a NUL.
    const Case cases[] = {
        {"\\\\host\\share\\dir\\report.txt", "report.txt"},
        {"/home/ann/report.txt", "report.txt"},
        {"ftp://host/pub/report.txt", "report.txt"},
        {"\\\\host\\share\\dir/mixed.txt", "mixed.txt"}, // both separators count
        {"\\\\host\\share\\..dots..txt", "..dots..txt"}, // dots inside a name are fine
        {"\\\\host\\share\\p1\\p2\\p3\\./../../x.txt", std::nullopt},
        {"\\\\host\\share\\a\\..\\x.txt", std::nullopt},
        {"/data/./x.txt", std::nullopt},
        {"ftp://host/pub/../x.txt", std::nullopt},
        {"\\\\host\\share\\dir\\..", std::nullopt},
        {"\\\\host\\share\\dir\\", std::nullopt}, // no file name at the end
        {std::string_view("/data/a\0b", 9), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeResultLeaf(c.name), c.leaf) << c.name;
}

TEST(PathInsideFolder, JoinsOnlyNamesThatStayInTheFolder) {
    // The folder is normalised first: a trailing '/' is dropped and ".." is resolved. A leaf that
    // is empty, ".", "..", or holds a separator is refused, and so is an empty folder.
    EXPECT_EQ(PathInsideFolder("/tmp/dst", "x.txt"), "/tmp/dst/x.txt");
    EXPECT_EQ(PathInsideFolder("/tmp/dst/", "x.txt"), "/tmp/dst/x.txt");
    EXPECT_EQ(PathInsideFolder("/", "x.txt"), "/x.txt");
    EXPECT_EQ(PathInsideFolder("/tmp/a/../dst", "x.txt"), "/tmp/dst/x.txt");
    for (const std::string_view leaf : {"..", ".", "", "a/b", "../x.txt"})
        EXPECT_EQ(PathInsideFolder("/tmp/dst", leaf), std::nullopt) << leaf;
    EXPECT_EQ(PathInsideFolder("", "x.txt"), std::nullopt);
}

} // namespace
} // namespace ferrisk
