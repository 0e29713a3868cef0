// Tests of host name look-ups and of splitting a target into its display form and address. The
// split is tested with a made-up name service; the real look-ups only ask about this computer.
#include "engine/plan/host_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

// A name service that knows a few hosts and records every question.
struct FakeNameService {
    // Names the fake can turn into an address. Any other name gives nullopt.
    std::map<std::string, std::string> addressOf = {
        {"PC1", "10.0.0.7"},
        {"pc.office.example.org", "10.0.0.9"},
    };
    // Addresses with a known name. Any other address gives an empty string, which is how this
    // service reports "no name".
    std::map<std::string, std::string> nameOf = {
        {"192.168.0.5", "FILESRV"},
    };
    // Every question is logged in order, so a test can check which look-ups were made and that
    // none were made where none were needed.
    std::vector<std::string> addressQuestions;
    std::vector<std::string> nameQuestions;

    // Both functions capture this, so the returned HostResolver must not outlive its
    // FakeNameService.
    HostResolver Resolver() {
        HostResolver r;
        r.ResolveAddress = [this](const std::string& name) -> std::optional<std::string> {
            addressQuestions.push_back(name);
            const auto it = addressOf.find(name);
            if (it == addressOf.end())
                return std::nullopt;
            return it->second;
        };
        r.ResolveName = [this](const std::string& address) {
            nameQuestions.push_back(address);
            const auto it = nameOf.find(address);
            return it == nameOf.end() ? std::string() : it->second;
        };
        return r;
    }
};

// ---------------------------------------------------------------------------------------------
// Dotted addresses

struct DottedCase {
    const char* host;
    bool dotted;
};

class IsDottedAddressTest : public ::testing::TestWithParam<DottedCase> {};

// A dotted address has exactly four parts of 1 to 3 digits, each 0 to 255. Empty parts, signs,
// trailing letters and dotted names are all rejected, as is an empty string.
TEST_P(IsDottedAddressTest, TellsAddressesFromNames) {
    EXPECT_EQ(IsDottedAddress(GetParam().host), GetParam().dotted) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, IsDottedAddressTest,
    ::testing::Values(DottedCase{"192.168.0.5", true}, DottedCase{"0.0.0.0", true},
                      DottedCase{"255.255.255.255", true}, DottedCase{"127.0.0.1", true},
                      DottedCase{"256.1.1.1", false}, DottedCase{"1.2.3", false},
                      DottedCase{"1.2.3.4.5", false}, DottedCase{"1..3.4", false},
                      DottedCase{"1.2.3.", false}, DottedCase{".1.2.3", false},
                      DottedCase{"1.2.3.4a", false}, DottedCase{"1234.1.1.1", false},
                      DottedCase{"pc.office.example.org", false}, DottedCase{"PC1", false},
                      DottedCase{"", false}, DottedCase{"-1.2.3.4", false}));

// ---------------------------------------------------------------------------------------------
// SplitResource

struct SplitCase {
    // Used by the name generator at the end as the gtest case name, so each label must be unique
    // and made of identifier characters.
    const char* label;
    const char* target;
    const char* displayForm;
    const char* address;
    std::vector<std::string> addressQuestions;
    std::vector<std::string> nameQuestions;
};

class SplitResourceTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitResourceTest, GivesDisplayFormAndAddress) {
    // A fresh fake per case makes both question logs start empty.
    FakeNameService names;
    const ResourceSplit split = SplitResource(GetParam().target, names.Resolver());
    EXPECT_EQ(split.DisplayForm, GetParam().displayForm);
    EXPECT_EQ(split.Address, GetParam().address);
    EXPECT_EQ(names.addressQuestions, GetParam().addressQuestions);
    EXPECT_EQ(names.nameQuestions, GetParam().nameQuestions);
}

// A dotted-address host is its own Address and gets only a reverse look-up. A name found that way
// replaces the address in DisplayForm; otherwise the address stays. A name host gets only a
// forward look-up and is shown unchanged; an unknown name gives an empty Address. Two leading
// backslashes are added when missing, and a trailing backslash is kept. A bracketed IPv6 host
// becomes the Address without brackets. An empty host asks nothing, and an empty target becomes
// "\\\\".
INSTANTIATE_TEST_SUITE_P(
    Targets, SplitResourceTest,
    ::testing::Values(
        SplitCase{"AddressWithName",
                  "\\\\192.168.0.5\\C$",
                  "\\\\FILESRV\\C$",
                  "192.168.0.5",
                  {},
                  {"192.168.0.5"}},
        SplitCase{"AddressWithoutName",
                  "\\\\192.168.0.6\\C$",
                  "\\\\192.168.0.6\\C$",
                  "192.168.0.6",
                  {},
                  {"192.168.0.6"}},
        SplitCase{
            "AddressAlone", "\\\\192.168.0.5", "\\\\FILESRV", "192.168.0.5", {}, {"192.168.0.5"}},
        SplitCase{"NameWithShare", "\\\\PC1\\Docs", "\\\\PC1\\Docs", "10.0.0.7", {"PC1"}, {}},
        SplitCase{"NameWithFolders",
                  "\\\\PC1\\Docs\\Reports\\2024",
                  "\\\\PC1\\Docs\\Reports\\2024",
                  "10.0.0.7",
                  {"PC1"},
                  {}},
        SplitCase{"NameAlone", "\\\\PC1", "\\\\PC1", "10.0.0.7", {"PC1"}, {}},
        SplitCase{"UnknownName", "\\\\PC2\\Docs", "\\\\PC2\\Docs", "", {"PC2"}, {}},
        SplitCase{"TrailingBackslashKept", "\\\\PC1\\", "\\\\PC1\\", "10.0.0.7", {"PC1"}, {}},
        SplitCase{
            "WithoutLeadingBackslashes", "PC1\\Docs", "\\\\PC1\\Docs", "10.0.0.7", {"PC1"}, {}},
        // A name with three dots is still a name: it is looked up, not taken as an address.
        SplitCase{"ThreeDotNameIsNotAnAddress",
                  "\\\\pc.office.example.org\\pub",
                  "\\\\pc.office.example.org\\pub",
                  "10.0.0.9",
                  {"pc.office.example.org"},
                  {}},
        SplitCase{"OutOfRangeNumbersAreAName",
                  "\\\\300.1.1.1\\x",
                  "\\\\300.1.1.1\\x",
                  "",
                  {"300.1.1.1"},
                  {}},
        // An IPv6 address in brackets is its own address; no name service is asked.
        SplitCase{
            "Ipv6Address", "\\\\[fd00::11]\\share1", "\\\\[fd00::11]\\share1", "fd00::11", {}, {}},
        SplitCase{"EmptyHostAsksNothing", "\\\\", "\\\\", "", {}, {}},
        SplitCase{"EmptyTarget", "", "\\\\", "", {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.label; });

// With both functions null, no look-up can run: a name host gets no Address, while a dotted host
// still takes its Address from the text.
TEST(SplitResourceTest, ResolverWithoutFunctionsGivesNoAddressAndNoName) {
    const HostResolver none{nullptr, nullptr};
    const ResourceSplit byName = SplitResource("\\\\PC1\\Docs", none);
    EXPECT_EQ(byName.DisplayForm, "\\\\PC1\\Docs");
    EXPECT_EQ(byName.Address, "");
    const ResourceSplit byAddress = SplitResource("\\\\10.1.2.3\\Docs", none);
    EXPECT_EQ(byAddress.DisplayForm, "\\\\10.1.2.3\\Docs");
    EXPECT_EQ(byAddress.Address, "10.1.2.3");
}

// ---------------------------------------------------------------------------------------------
// The real name service, asked about this computer only

TEST(HostLookupTest, LocalhostResolvesToALoopbackAddress) {
    // The system resolver must give a loopback address in dotted IPv4 form.
    const std::optional<std::string> address = ResolveHostAddress("localhost");
    ASSERT_TRUE(address.has_value());
    EXPECT_TRUE(address->starts_with("127.")) << *address;
    EXPECT_TRUE(IsDottedAddress(*address)) << *address;
}

// Reverse look-up of the loopback address must give a non-empty name that is not itself a dotted
// address.
TEST(HostLookupTest, LoopbackAddressHasAName) {
    const std::string name = ResolveHostName("127.0.0.1");
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(IsDottedAddress(name)) << name;
}

// A dotted address comes back unchanged as its own address.
TEST(HostLookupTest, DottedAddressResolvesToItself) {
    EXPECT_EQ(ResolveHostAddress("127.0.0.1"), std::optional<std::string>("127.0.0.1"));
}

// ResolveHostName returns an empty string for anything that is not a dotted address, including an
// incomplete one like "1.2.3".
TEST(HostLookupTest, NonAddressesAskNothingAndGiveNothing) {
    EXPECT_EQ(ResolveHostAddress(""), std::nullopt);
    EXPECT_EQ(ResolveHostName(""), "");
    EXPECT_EQ(ResolveHostName("PC1"), "");
    EXPECT_EQ(ResolveHostName("1.2.3"), "");
}

// Ranges are checked where they are entered and again where they are expanded: 127.0.0.300
// was looked up by name, and a range of a billion addresses ended the program.
TEST(AddressRange, OnlyValidRangesExpand) {
    // Each line holds five semicolon-separated fields, and spaces around a field are ignored. Four
    // fields make the first address, and the fifth is the last value of its final byte. Count is
    // last - first + 1, so 1 to 3 gives 3 and 0 to 255 gives 256.
    struct Case {
        const char* line;
        int count; // -1: no range
    };
    // Rejected lines have a value over 255, a first value above the last, four or six fields,
    // non-numbers, or a huge last value. An IPv6 line is a prefix ending in "::" followed by the
    // first and last hex group. "11" to "14" hex gives 4 addresses. "0" to "100" hex, 257
    // addresses, is rejected while "0" to "ff" is taken. A prefix without "::", or with two, is
    // rejected, as is a group of more than four hex digits.
    const Case cases[] = {
        {"192;168;0;1;3", 3},
        {" 10 ; 0 ; 0 ; 7 ; 7 ", 1},
        {"10;0;0;0;255", 256},
        {"127;0;0;1;999", -1},
        {"999;999;999;0;999", -1},
        {"10;0;0;5;4", -1},
        {"10;0;0;1", -1},
        {"a;b;c;1;2", -1},
        {"10;0;0;1;2;3", -1},
        {"1;1;1;1;999999999", -1},
        // IPv6: the last group runs, in hexadecimal.
        {"fd00::;11;14", 4},
        {"fd00::1:;0;ff", 256},
        {"fd00::;0;100", -1},
        {"fd00::;14;11", -1},
        {"fd00::;11;g", -1},
        {"fd00::;11;12345", -1},
        {"fd00;11;14", -1},
        {"fd00::1::;1;2", -1},
    };
    for (const auto& c : cases) {
        const auto range = ParseAddressRange(c.line);
        EXPECT_EQ(range ? range->Count() : -1, c.count) << c.line;
    }
    // "010" is read as decimal 10. Address(n) puts n in the last byte, and Target adds two leading
    // backslashes.
    EXPECT_EQ(ParseAddressRange("010;0;0;1;2")->Address(2), "10.0.0.2");
    EXPECT_EQ(ParseAddressRange("010;0;0;1;2")->Target(2), "\\\\10.0.0.2");
    // AddressRangeProblem takes the five fields and returns the message text, checked word for
    // word.
    EXPECT_EQ(AddressRangeProblem({"10", "0", "0", "20", "5"}),
              "The first address of the range (20) is above the last (5).");
    EXPECT_EQ(AddressRangeProblem({"10", "0", "300", "1", "5"}),
              "\"300\" is not a number from 0 to 255.");
}

TEST(AddressRange, Ipv6RangesAreWrittenAsTheirFirstAddressAndTheLastGroup) {
    struct Case {
        const char* typed;
        const char* stored;   // empty: not an IPv6 range
        bool problem = false; // written as an IPv6 range that cannot be one
    };
    // A typed "first-last" is stored as the prefix through "::", then the first address's last
    // group, then the last group. The last part may also be a full address with the same prefix. A
    // last value below the first, a different prefix, too many addresses or bad hex set a problem.
    // IPv4 ranges and hyphenated names give an empty result and no problem.
    const Case cases[] = {
        {"fd00::11-14", "fd00::;11;14"},
        {"fd00::11-fd00::14", "fd00::;11;14"},
        {"fd00:0:0:1::a-ff", "fd00:0:0:1::;a;ff"},
        {"fd00::14-11", "", true},
        {"fd00::11-fd01::14", "", true},
        {"fd00::0-1ff", "", true}, // 512 addresses
        {"fd00::11-xyz", "", true},
        {"192.168.0.1-5", ""},
        {"PC-1", ""},
    };
    for (const auto& c : cases) {
        // An out parameter that starts empty, so a non-empty value means StoredIpv6Range set it.
        std::string problem;
        EXPECT_EQ(StoredIpv6Range(c.typed, problem), c.stored) << c.typed;
        EXPECT_EQ(!problem.empty(), c.problem) << c.typed << ": " << problem;
    }

    const auto range = ParseAddressRange("fd00::;11;14");
    ASSERT_TRUE(range);
    std::vector<std::string> targets;
    // first and last are both included. Target puts the IPv6 address in brackets and writes the
    // group in lower-case hex.
    for (int n = range->first; n <= range->last; ++n)
        targets.push_back(range->Target(n));
    EXPECT_EQ(targets, (std::vector<std::string>{"\\\\[fd00::11]", "\\\\[fd00::12]",
                                                 "\\\\[fd00::13]", "\\\\[fd00::14]"}));
    // Contains ignores case and leading zeros in the group. It rejects groups past the last, other
    // prefixes, the bare prefix and IPv4 addresses.
    for (const char* inside : {"fd00::11", "FD00::14", "fd00::0013"})
        EXPECT_TRUE(range->Contains(inside)) << inside;
    for (const char* outside : {"fd00::15", "fd00::1:12", "fd01::12", "fd00::", "10.0.0.17"})
        EXPECT_FALSE(range->Contains(outside)) << outside;
    // For IPv4, the last address is included, and trailing characters after the number are
    // rejected.
    const auto v4 = ParseAddressRange("10;0;0;5;9");
    EXPECT_TRUE(v4->Contains("10.0.0.9"));
    EXPECT_FALSE(v4->Contains("10.0.0.10"));
    EXPECT_FALSE(v4->Contains("10.0.0.5x"));
}

} // namespace
} // namespace ferrisk
