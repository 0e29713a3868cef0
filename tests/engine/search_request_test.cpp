// The rules that turn what was typed into a run's request, shared by every entry point.
#include "engine/plan/search_request.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

// Each case pairs what was typed with the request fields it must produce, and its label names the
// case when it fails. An empty or blank mask becomes "*.*". An exclusive "*.*" or an exclusive
// empty mask turns inclusive. Other exclusive lists are split on ";" into their masks in order and
// stay exclusive.
TEST(MakeSearchRequest, CleansUpWhatWasTyped) {
    struct Case {
        const char* label;
        SearchInput input;
        std::string maskText;
        std::vector<std::string> masks;
        bool masksInclusive;
        std::string searchText;
    };
    const Case cases[] = {
        {"empty mask searches every file", {"", true, "x"}, "*.*", {"*.*"}, true, "x"},
        {"blank mask too", {"   ", true, ""}, "*.*", {"*.*"}, true, ""},
        {"exclusive *.* becomes inclusive", {"*.*", false, ""}, "*.*", {"*.*"}, true, ""},
        {"exclusive empty mask too", {"", false, ""}, "*.*", {"*.*"}, true, ""},
        {"other exclusive masks stay",
         {"*.tmp; *.bak", false, ""},
         "*.tmp; *.bak",
         {"*.tmp", "*.bak"},
         false,
         ""},
        {"blank text tests no content", {"*.txt", true, " \t "}, "*.txt", {"*.txt"}, true, ""},
        {"text is trimmed",
         {"*.txt", true, "  annual report "},
         "*.txt",
         {"*.txt"},
         true,
         "annual report"},
    };
    // Each case fills a fresh request, so no field can carry over from the case before.
    for (const auto& c : cases) {
        SearchRequest request;
        EXPECT_TRUE(MakeSearchRequest(c.input, request).ok()) << c.label;
        EXPECT_EQ(request.maskText, c.maskText) << c.label;
        EXPECT_EQ(request.masks, c.masks) << c.label;
        EXPECT_EQ(request.masksInclusive, c.masksInclusive) << c.label;
        EXPECT_EQ(request.searchText, c.searchText) << c.label;
    }
}

// The input holds an exclusive mask list whose second entry "[a-" is malformed. The run is
// refused, and the message must quote that entry so the bad mask can be found.
TEST(MakeSearchRequest, RefusesAnExclusiveMaskThatCannotBeUsed) {
    SearchRequest request;
    const Status s = MakeSearchRequest({"*.txt;[a-", false, "", true, false}, request);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("[a-"), std::string::npos) << s.message();
    // Inclusive masks take "[" as a plain character, as the directory enumeration does.
    EXPECT_TRUE(MakeSearchRequest({"[a-", true, "", true, false}, request).ok());
}

} // namespace
} // namespace ferrisk
