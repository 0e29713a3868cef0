// Tests of the XDG base folder look-up that the data folder, the autostart entry and the desktop's
// settings share.
#include "base/xdg_folders.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace ferrisk {
namespace {

using test::ScopedEnv;
using test::TempDir;

// In values and expectations "@" stands for the test's temporary folder, "~" for the home folder of
// the password database and BELOW for the folder each variable falls back on below the home.
struct XdgCase {
    const char* label;
    std::optional<std::string> xdg;  // nothing: unset
    std::optional<std::string> home; // nothing: unset
    std::string expected;
    friend void PrintTo(const XdgCase& c, std::ostream* os) { *os << c.label; }
};

std::string passwordHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

class XdgBaseFolderTest : public ::testing::TestWithParam<XdgCase> {
protected:
    std::string expand(std::string text, const std::string& below) const {
        if (text.starts_with("@"))
            text.replace(0, 1, dir.path().string());
        else if (text.starts_with("~"))
            text.replace(0, 1, passwordHome());
        if (const auto at = text.find("BELOW"); at != std::string::npos)
            text.replace(at, 5, below);
        return text;
    }
    void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, expand(*value, "").c_str(), 1);
        else
            ::unsetenv(name);
    }

    TempDir dir;
    ScopedEnv keptHome{"HOME", ""};
    ScopedEnv keptData{"XDG_DATA_HOME", ""};
    ScopedEnv keptConfig{"XDG_CONFIG_HOME", ""};
};

TEST_P(XdgBaseFolderTest, DataAndConfigFoldersFollowTheXdgRules) {
    const XdgCase& c = GetParam();
    set("HOME", c.home);
    set("XDG_DATA_HOME", c.xdg);
    set("XDG_CONFIG_HOME", c.xdg);

    EXPECT_EQ(XdgDataHome(), expand(c.expected, ".local/share"));
    EXPECT_EQ(XdgConfigHome(), expand(c.expected, ".config"));
}

INSTANTIATE_TEST_SUITE_P(
    Environment, XdgBaseFolderTest,
    ::testing::Values(
        XdgCase{"Set", "@/xdg", "@/home", "@/xdg"},
        XdgCase{"SetWithTrailingSlashes", "@/xdg//", "@/home", "@/xdg"},
        XdgCase{"Relative", "relative/xdg", "@/home", "@/home/BELOW"},
        XdgCase{"Empty", "", "@/home", "@/home/BELOW"},
        XdgCase{"HomeOnly", std::nullopt, "@/home", "@/home/BELOW"},
        XdgCase{"HomeWithTrailingSlash", std::nullopt, "@/home/", "@/home/BELOW"},
        XdgCase{"RelativeHomeFallsBackToThePasswordDatabase", std::nullopt, "home", "~/BELOW"},
        XdgCase{"NoHomeFallsBackToThePasswordDatabase", std::nullopt, std::nullopt, "~/BELOW"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace ferrisk
