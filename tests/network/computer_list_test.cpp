// The names and addresses that discovery hears, checked before use, and the merge of what the
// sources report into one list of computers.
#include "network/computer_list.h"
#include "network/computer_names.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

TEST(ComputerNames, OnlyNamesThatCanStandInATargetAreTaken) {
    struct Case {
        std::string in;
        const char* out; // nullptr: refused
    } cases[] = {
        {"M1HOST", "M1HOST"},
        {"  fs-01_b  ", "fs-01_b"},
        {"fs1.corp.example", "fs1.corp.example"},
        {"Büro-PC", "Büro-PC"},
        {"", nullptr},
        {"   ", nullptr},
        {"a\\b", nullptr},
        {"a/b", nullptr},
        {"..", nullptr},
        {".hidden", nullptr},
        {"trailing.", nullptr},
        {"two words", nullptr},
        {std::string("nul\0x", 5), nullptr},
        {"tab\there", nullptr},
        {"esc\x1b[2J", nullptr},
        {"c1\xc2\x9b", nullptr}, // a C1 control character
        {"bad\xff utf8", nullptr},
        {"overlong\xc0\xaf", nullptr},
        {"user@host", nullptr},
        {"host:445", nullptr},
        {"50%", nullptr},
        {"a*b", nullptr},
        {std::string(63, 'A'), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {std::string(64, 'A'), nullptr},
        {std::string(300, 'A'), nullptr},
    };
    for (const auto& c : cases) {
        const auto clean = CleanComputerName(c.in);
        if (c.out)
            EXPECT_EQ(clean, std::optional<std::string>(c.out)) << c.in;
        else
            EXPECT_FALSE(clean) << c.in;
    }
}

TEST(ComputerNames, WorkgroupsMayHoldBlanksButNoPathCharacters) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"MODERNWG", "MODERNWG"},
        {" corp.example.com ", "corp.example.com"},
        {"MY GROUP", "MY GROUP"},
        {"a\\b", nullptr},
        {"a/b", nullptr},
        {"line\nbreak", nullptr},
        {"", nullptr},
        {std::string(101, 'W'), nullptr},
    };
    for (const auto& c : cases) {
        const auto clean = CleanWorkgroupName(c.in);
        if (c.out)
            EXPECT_EQ(clean, std::optional<std::string>(c.out)) << c.in;
        else
            EXPECT_FALSE(clean) << c.in;
    }
}

TEST(ComputerNames, AddressesOfOtherComputersOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"10.98.0.11", "10.98.0.11"},
        {"192.168.1.5", "192.168.1.5"},
        {"fe80::1%eth0", "fe80::1%eth0"},
        {"2001:db8::5", "2001:db8::5"},
        {"FE80:0:0:0:0:0:0:1", "fe80::1"},
        {"0.0.0.0", nullptr},
        {"127.0.0.1", nullptr},
        {"127.8.8.8", nullptr},
        {"255.255.255.255", nullptr},
        {"239.255.255.250", nullptr},
        {"::", nullptr},
        {"::1", nullptr},
        {"ff02::c", nullptr},
        {"::ffff:127.0.0.1", nullptr},
        {"::ffff:10.0.0.1", "10.0.0.1"},
        {"2001:db8::5%eth0", nullptr}, // a zone on an address that is not link-local
        {"fe80::1%eth0/../x", nullptr},
        {"10.0.0.1 ", nullptr},
        {"10.0.0", nullptr},
        {"host.example", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto clean = CleanHostAddress(c.in);
        if (c.out)
            EXPECT_EQ(clean, std::optional<std::string>(c.out)) << c.in;
        else
            EXPECT_FALSE(clean) << c.in;
    }
}

DiscoveredComputer computer(const std::string& name, const std::string& workgroup,
                            std::vector<std::string> addresses, unsigned sources) {
    return {name, workgroup, std::move(addresses), sources};
}

TEST(ComputerList, OneComputerPerNameOrAddressWithEverySourceThatReportedIt) {
    ComputerList list;
    list.AddBrowseWorkgroup("ALPHA");
    EXPECT_TRUE(list.Add(computer("HOSTA", "ALPHA", {}, kSourceBrowseList)));
    // The same computer from WS-Discovery, in other letters: merged, the browse name stays.
    EXPECT_TRUE(list.Add(computer("hosta", "ALPHA", {"10.0.0.1"}, kSourceWsDiscovery)));
    EXPECT_TRUE(list.Add(computer("M1HOST", "MODERNWG", {"10.0.0.11"}, kSourceWsDiscovery)));
    // Announced again by mDNS under another name at the same address: one computer, whose
    // name and workgroup stay those of the more reliable source.
    EXPECT_TRUE(list.Add(computer("m1host-2", "", {"10.0.0.11", "fe80::5"}, kSourceMdns)));
    EXPECT_TRUE(list.Add(computer("M2HOST", "", {"10.0.0.12"}, kSourceMdns)));

    ASSERT_EQ(list.Computers().size(), 3u);
    const auto& a = list.Computers()[0];
    EXPECT_EQ(a.name, "HOSTA");
    EXPECT_EQ(a.workgroup, "ALPHA");
    EXPECT_EQ(a.addresses, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(a.sources, kSourceBrowseList | kSourceWsDiscovery);
    const auto& m1 = list.Computers()[1];
    EXPECT_EQ(m1.name, "M1HOST");
    EXPECT_EQ(m1.workgroup, "MODERNWG");
    EXPECT_EQ(m1.addresses, (std::vector<std::string>{"10.0.0.11", "fe80::5"}));
    EXPECT_EQ(DiscoverySourcesText(m1.sources), "ws-discovery,mdns");

    // Browse-list workgroups keep their place, the others follow by name, the unknown last.
    EXPECT_EQ(list.Workgroups(),
              (std::vector<std::string>{"ALPHA", "MODERNWG", ComputerList::kUnknownWorkgroup}));
    const auto unknown = list.In(ComputerList::kUnknownWorkgroup);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].name, "M2HOST");
}

TEST(ComputerList, HostileReportsAreRefusedOrCleanedAndTheListIsBounded) {
    ComputerList list;
    EXPECT_FALSE(list.Add(computer("..\\evil", "WG", {"10.0.0.1"}, kSourceWsDiscovery)));
    EXPECT_FALSE(list.Add(computer(std::string(300, 'x'), "WG", {"10.0.0.1"}, kSourceMdns)));
    EXPECT_FALSE(list.Add(computer("NOSOURCE", "WG", {"10.0.0.1"}, 0)));
    // A usable name with an unusable workgroup and addresses keeps only what is usable.
    EXPECT_TRUE(list.Add(
        computer("PC", "a/b", {"127.0.0.1", "not an address", "10.0.0.9"}, kSourceWsDiscovery)));
    ASSERT_EQ(list.Computers().size(), 1u);
    EXPECT_EQ(list.Computers()[0].workgroup, "");
    EXPECT_EQ(list.Computers()[0].addresses, std::vector<std::string>{"10.0.0.9"});

    // A flood of names for one address is one computer; a flood of addresses is cut.
    for (int i = 0; i < 5000; ++i)
        list.Add(computer("FLOOD" + std::to_string(i), "", {"10.0.0.9"}, kSourceMdns));
    EXPECT_EQ(list.Computers().size(), 1u);
    std::vector<std::string> many;
    for (int i = 1; i < 100; ++i)
        many.push_back("10.1.0." + std::to_string(i));
    list.Add(computer("PC", "", many, kSourceMdns));
    EXPECT_EQ(list.Computers()[0].addresses.size(), ComputerList::kMaxAddresses);
    // A flood of distinct computers stops at the bound.
    for (int i = 0; i < 3000; ++i)
        list.Add(computer("HOST" + std::to_string(i), "", {}, kSourceWsDiscovery));
    EXPECT_EQ(list.Computers().size(), ComputerList::kMaxComputers);
}

} // namespace
} // namespace ferrisk
