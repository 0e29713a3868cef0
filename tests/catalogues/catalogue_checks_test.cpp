// Tests of the catalogue dialogs' checks that ferrisk-cli shares: configuration names, resources,
// filter names, accounts and FTP servers, each with its exact message and caption.
#include "catalogues/catalogue_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

struct CheckCase {
    const char* name;
    std::function<std::optional<InputProblem>()> check;
    std::string expected; // "" when the input is accepted
};

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, RefusesWithTheDialogsMessage) {
    const auto problem = GetParam().check();
    EXPECT_EQ(problem ? problem->text : "", GetParam().expected);
    if (problem) {
        EXPECT_EQ(problem->caption, "Warning");
    }
}

const std::vector<std::string> kFilters = {"Big files", "Recent"};
const std::vector<std::string> kAccounts = {"\\\\PC1", "\\\\NAS\\share"};
const std::vector<std::string> kHosts = {"files.example"};

AccountInput Account(std::string resource, std::string user, std::string password,
                     std::string confirmation) {
    return {std::move(resource), std::move(user), std::move(password), std::move(confirmation)};
}

// An account marked "Use my domain ticket".
AccountInput TicketAccount(std::string user, std::string password, std::string confirmation) {
    AccountInput input = Account("PC2", std::move(user), std::move(password),
                                 std::move(confirmation));
    input.useTicket = true;
    return input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Check,
    ::testing::Values(
        CheckCase{"ConfigurationNameEmpty", [] { return ConfigurationNameProblem(""); },
                  "Input configuration name!"},
        CheckCase{"ConfigurationNameGiven", [] { return ConfigurationNameProblem("Office"); }, ""},
        CheckCase{"ResourceListed",
                  [] {
                      return ResourceListedProblem("\\\\PC1", {"\\\\PC0", "\\\\PC1"});
                  },
                  "The name of a computer already is in the list!"},
        CheckCase{"ResourceComparedExactly",
                  [] { return ResourceListedProblem("\\\\pc1", {"\\\\PC1"}); }, ""},
        CheckCase{"FilterNameBlank", [] { return FilterNameProblem("   ", kFilters); },
                  "Please input filter name!"},
        CheckCase{"FilterNameOtherCase", [] { return FilterNameProblem("big FILES", kFilters); },
                  "The name of the filter already is in the list!"},
        CheckCase{"FilterNameNew", [] { return FilterNameProblem("Big", kFilters); }, ""},
        CheckCase{"AccountWithoutResource",
                  [] { return AccountProblem(Account("", "bob", "pw", "pw"), kAccounts, true); },
                  "You haven't entered a Resource name. Try again."},
        CheckCase{"AccountForAListedComputerTypedBare",
                  [] { return AccountProblem(Account("pc1", "bob", "pw", "pw"), kAccounts, true); },
                  "The name of a computer already is in the list!"},
        CheckCase{
            "AccountListedWhenEditing",
            [] { return AccountProblem(Account("pc1", "bob", "pw", "pw"), kAccounts, false); }, ""},
        CheckCase{"AccountWithoutUser",
                  [] { return AccountProblem(Account("PC2", "", "pw", "pw"), kAccounts, true); },
                  "You haven't entered a User name. Try again."},
        CheckCase{"AccountEmptyPassword",
                  [] { return AccountProblem(Account("PC2", "bob", "", ""), kAccounts, true); },
                  "You have entered different passwords. Try again."},
        CheckCase{"AccountConfirmationInOtherCase",
                  [] { return AccountProblem(Account("PC2", "bob", "pw", "PW"), kAccounts, true); },
                  "You have entered different passwords. Try again."},
        CheckCase{"AccountAccepted",
                  [] { return AccountProblem(Account("PC2", "bob", "pw", "pw"), kAccounts, true); },
                  ""},
        CheckCase{"TicketAccountNeedsNoUserNorPassword",
                  [] { return AccountProblem(TicketAccount("", "", ""), kAccounts, true); }, ""},
        CheckCase{"TicketAccountPasswordMustBeConfirmed",
                  [] { return AccountProblem(TicketAccount("", "pw", ""), kAccounts, true); },
                  "You have entered different passwords. Try again."},
        CheckCase{"TicketAccountStillNeedsANewResource",
                  [] {
                      AccountInput input = TicketAccount("ann", "", "");
                      input.resource = "pc1";
                      return AccountProblem(input, kAccounts, true);
                  },
                  "The name of a computer already is in the list!"},
        CheckCase{"FtpHostEmpty", [] { return FtpServerProblem("", kHosts, true); },
                  "Input ftp host name! Try again."},
        CheckCase{"FtpSchemeAlone", [] { return FtpServerProblem("ftp://", kHosts, true); },
                  "Input ftp host name! Try again."},
        CheckCase{"FtpHostListedTypedWithScheme",
                  [] { return FtpServerProblem("ftp://FILES.example", kHosts, true); },
                  "The ftp host already is in the list. Try again."},
        CheckCase{"FtpHostListedWhenEditing",
                  [] { return FtpServerProblem("files.example", kHosts, false); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountResourceName, NamesTheTargetItIsFor) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"PC1", "\\\\PC1"},
        {"\\\\PC1", "\\\\PC1"},
        {"\\\\PC1\\share\\dir", "\\\\PC1\\share\\dir"},
        // A share typed without its two backslashes still names \\PC3\docs.
        {"PC3\\docs", "\\\\PC3\\docs"},
        {"\\PC3\\docs", "\\\\PC3\\docs"},
        {"smb://PC3/docs/", "\\\\PC3\\docs"},
        {"//PC3/docs", "\\\\PC3\\docs"},
        {"10.0.0.5", "\\\\10.0.0.5"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountResourceName(c.typed), c.stored) << "typed: " << c.typed;
}

TEST(NumberSettingProblem, TheDialogsRangesWithTheirMessage) {
    struct Case {
        const NumberSetting* setting;
        std::optional<long long> value;
        const char* message; // empty: accepted
    };
    const char* threads = "Max number of threads must be a number from 2 to 100!";
    const Case cases[] = {
        {&kThreadsCountSetting, 1, threads},
        {&kThreadsCountSetting, 2, ""},
        {&kThreadsCountSetting, 100, ""},
        {&kThreadsCountSetting, 101, threads},
        {&kThreadsCountSetting, std::nullopt, threads},
        {&kMinSimilaritySetting, 0, ""},
        {&kMinSimilaritySetting, -1,
         "Fuzzy Search Min. Similarity must be a number from 0 to 100!"},
    };
    for (const Case& c : cases) {
        const auto problem = NumberSettingProblem(*c.setting, c.value);
        EXPECT_EQ(problem ? problem->text : "", c.message)
            << c.setting->caption << " " << (c.value ? std::to_string(*c.value) : "(none)");
        if (problem) {
            EXPECT_EQ(problem->caption, "Warning");
        }
    }
}

TEST(FtpHostWithoutScheme, RemovesTheFirstSchemeOnly) {
    EXPECT_EQ(FtpHostWithoutScheme("ftp://host"), "host");
    EXPECT_EQ(FtpHostWithoutScheme("host"), "host");
    EXPECT_EQ(FtpHostWithoutScheme("ftp://ftp://host"), "ftp://host");
}

// The index server's connection string is stored in config.tbl: a password in any of the
// forms libpq reads is refused, while user names, ports, several hosts and words that merely
// contain "password" pass.
TEST(IndexServerProblem, RefusesAPasswordInEitherForm) {
    struct Case {
        const char* connection;
        bool refused;
    };
    const Case cases[] = {
        {"", false},
        {"host=db.office.lan dbname=ferrisk user=crawler", false},
        {"host=db dbname=ferrisk user=crawler password=secret", true},
        {"password=secret host=db", true},
        {"host=db PASSWORD = secret", true},
        {"host=db\tpassword\t='two words'", true},
        {"host=db passfile=/home/me/.pgpass", false},
        {"host=db application_name=nopassword=", false},
        {"postgresql://crawler@db.office.lan:5432/ferrisk", false},
        {"postgresql://crawler:secret@db.office.lan/ferrisk", true},
        {"postgres://crawler:@db/ferrisk", true},
        {"POSTGRESQL://crawler:secret@db/ferrisk", true},
        {"postgresql://db1:5432,db2:5433/ferrisk?user=crawler", false},
        {"postgresql://db/ferrisk?user=crawler&password=secret", true},
        {"postgresql://db/ferrisk?password=secret", true},
        {"postgresql://crawler@db/ferrisk?target_session_attrs=any#a:b@c", false},
    };
    for (const Case& c : cases) {
        const auto problem = IndexServerProblem(c.connection);
        EXPECT_EQ(problem.has_value(), c.refused) << c.connection;
        if (problem) {
            EXPECT_EQ(problem->text, "The index server must not hold a password: put it in "
                                     "~/.pgpass.");
            EXPECT_EQ(problem->caption, "Warning");
        }
    }
}

} // namespace
} // namespace ferrisk
