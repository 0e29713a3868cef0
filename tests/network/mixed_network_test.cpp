// A network of current hosts with the cases that used to mislead: an IPv6-only computer named
// by its address (in brackets, as a URL, in a range), a computer whose every share refuses the
// guest, and addresses where nothing answers (network namespaces, root only).
#include "cli_process.h"
#include "modern_lab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace ferrisk {
namespace {

using test::MixedModernLab;

const std::string kV6File = "\\\\[fd00:98::14]\\pub\\hello-M4HOST.txt";

class MixedNetwork : public test::InsideLab<MixedModernLab> {
protected:
    /// ferrisk-cli with this test's data folder: its standard output, then its standard error.
    std::pair<std::string, int> cli(const std::string& arguments) {
        return test::RunCli(cliData_ + " " + arguments, true);
    }
    /// The JSON line of `target`'s end in ferrisk-cli's output, or empty.
    static std::string targetLine(const std::string& out, const std::string& target) {
        std::string quoted;
        for (const char c : target)
            quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
        for (const auto& line : test::Lines(out))
            if (line.find("\"type\":\"target\",\"target\":\"" + quoted + "\"") != std::string::npos)
                return line;
        return {};
    }
};

TEST_F(MixedNetwork, AnIpv6HostIsReachedByItsAddressInEveryForm) {
    // Each form names the same share; each finds its one file.
    for (const char* target : {"'\\\\[fd00:98::14]\\pub'", "'smb://[fd00:98::14]/pub'",
                               "'//[fd00:98::14]/pub'", "'\\\\fd00:98::14\\pub'"}) {
        const auto [out, code] = cli(std::string("-q -m '*.txt' ") + target);
        EXPECT_EQ(out, kV6File + "\n") << target;
        EXPECT_EQ(code, 0) << target;
    }
    // The computer: its shares are listed and walked, and the target is complete.
    const auto [json, code] = cli("-q -o json -m '*.txt' '\\\\[fd00:98::14]'");
    EXPECT_EQ(code, 0) << json;
    EXPECT_NE(json.find("hello-M4HOST.txt"), std::string::npos) << json;
    EXPECT_NE(targetLine(json, "\\\\[fd00:98::14]").find("\"complete\":true"), std::string::npos)
        << json;

    const auto [shares, listed] = cli("--list-shares '[fd00:98::14]'");
    EXPECT_EQ(listed, 0) << shares;
    EXPECT_NE(shares.find("pub"), std::string::npos) << shares;
}

TEST_F(MixedNetwork, AnIpv6RangeIsSearchedAddressByAddress) {
    // fd00:98::13 has no host, fd00:98::14 is M4HOST.
    const auto [saved, savedCode] =
        cli("config save v6 --search-in only --no-local --no-ftp --resource 'fd00:98::13-14'");
    ASSERT_EQ(savedCode, 0) << saved;
    const auto [out, code] = cli("-q -o json -m '*.txt' -c v6 --no-update-index");
    EXPECT_NE(out.find("hello-M4HOST.txt"), std::string::npos) << out;
    EXPECT_NE(targetLine(out, "\\\\[fd00:98::14]").find("\"complete\":true"), std::string::npos)
        << out;
    const std::string dead = targetLine(out, "\\\\[fd00:98::13]");
    EXPECT_NE(dead.find("\"complete\":false,\"problem\":\"unreachable\""), std::string::npos)
        << out;
    EXPECT_EQ(code, 2) << "an address that did not answer is a failure";
}

TEST_F(MixedNetwork, ATargetNothingOfWhichWasSearchedIsNotComplete) {
    // M5HOST lists its shares to the guest but refuses it each of them.
    const auto [out, code] = cli("-q -o json -m '*.txt' '\\\\10.98.0.15' '\\\\[fd00:98::14]\\pub'");
    EXPECT_EQ(code, 2) << out;
    const std::string refused = targetLine(out, "\\\\10.98.0.15");
    EXPECT_NE(refused.find("\"complete\":false,\"problem\":\"access-denied\""), std::string::npos)
        << out;
    EXPECT_NE(refused.find("\\\\\\\\10.98.0.15\\\\docs: access denied"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("\\\\\\\\10.98.0.15\\\\pub: access denied"), std::string::npos)
        << refused;
    EXPECT_EQ(refused.find("Complete"), std::string::npos) << refused;
    // Standard error has the target's row and the final status.
    EXPECT_NE(out.find("ferrisk-cli: \\\\10.98.0.15: Stopped (\\\\10.98.0.15\\"), std::string::npos)
        << out;
    EXPECT_NE(out.find("ferrisk-cli: Complete, 1 target with access denied"), std::string::npos)
        << out;
    EXPECT_NE(out.find("hello-M4HOST.txt"), std::string::npos) << out;
}

TEST_F(MixedNetwork, DeadAddressesAreTriedAllAtOnce) {
    // Twenty addresses where nothing answers, one worker thread: one after the other they
    // would wait a minute.
    const auto [saved, savedCode] =
        cli("config save dead --search-in only --no-local --no-ftp --resource 10.98.0.40-59");
    ASSERT_EQ(savedCode, 0) << saved;
    const auto start = std::chrono::steady_clock::now();
    const auto [out, code] = cli("-q -o json -j 1 -c dead --no-update-index");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(code, 2) << out;
    int unreachable = 0;
    for (const auto& line : test::Lines(out))
        if (line.find("\"problem\":\"unreachable\",\"error\":\"Shared resources not found: host "
                      "not answering after ") != std::string::npos)
            ++unreachable;
    EXPECT_EQ(unreachable, 20) << out;
    EXPECT_LT(seconds, 20) << "the addresses were tried one after the other";
}

TEST_F(MixedNetwork, DiscoveryFindsAComputerThatOnlyIpv6Announces) {
    const auto [out, code] = cli("--discover -o tsv");
    EXPECT_EQ(code, 0) << out;
    std::string m4;
    for (const auto& line : test::Lines(out))
        if (line.starts_with("\\\\M4HOST\t"))
            m4 = line;
    ASSERT_NE(m4, "") << out;
    EXPECT_NE(m4.find("MODERNWG"), std::string::npos) << m4;
    EXPECT_NE(m4.find(':'), std::string::npos) << "an IPv6 address: " << m4;

    // A search of the whole network reaches it at that address and walks it.
    const auto [saved, savedCode] = cli("config save whole --search-in entire --no-local --no-ftp");
    ASSERT_EQ(savedCode, 0) << saved;
    const auto [json, searched] = cli("-q -o json -m '*.txt' -c whole --no-update-index");
    EXPECT_NE(json.find("hello-M4HOST.txt"), std::string::npos) << json;
    EXPECT_NE(targetLine(json, "\\\\M4HOST").find("\"complete\":true"), std::string::npos) << json;
}

} // namespace
} // namespace ferrisk
