// Two writers of one catalogue at once (two programs, a dialog and ferrisk-cli): every row either
// of them stores is kept, IDs are distinct and never issued twice, and references by ID (a
// configuration's FTP servers and filter) keep pointing at the rows they were given.
#include "catalogues/config.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_filters.h"
#include "catalogues/search_ftp.h"

#include "catalogue_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ferrisk {
namespace {

using test::CatalogueTest;

/// An object of a catalogue as a program holds it: read once, then rows added through it.
using AddRow = std::function<std::int32_t(const std::string& name)>; // the new ID, -1 on failure
using Rows = std::vector<std::pair<std::int32_t, std::string>>;      // ID and name, ID order

struct Catalogue {
    const char* name;
    std::function<AddRow()> open;
    std::function<Rows()> stored; ///< what a program that reads the file now sees
    friend void PrintTo(const Catalogue& c, std::ostream* os) { *os << c.name; }
};

template <typename T, typename Add> AddRow holding(Add add) {
    auto object = std::make_shared<T>();
    return [object, add](const std::string& name) { return add(*object, name); };
}

Rows logonRows(auto& catalogue, auto nameOf) {
    Rows rows;
    for (int n = 1; n <= catalogue.Count(); ++n)
        if (const auto row = catalogue.GetByRecNo(n))
            rows.emplace_back(row->id, nameOf(*row));
    return rows;
}

const Catalogue kCatalogues[] = {
    {"Filters",
     [] {
         return holding<TSearchFilters>([](TSearchFilters& f, const std::string& name) {
             f.Reset();
             f.FILTER_NAME = name;
             const RowChange change = f.AppendCurrent();
             return change.ok() ? change.id : -1;
         });
     },
     [] {
         TSearchFilters f;
         Rows rows;
         for (int n = 1; n <= f.Count(); ++n)
             if (const auto d = f.Describe(n))
                 rows.emplace_back(d->id, d->name);
         return rows;
     }},
    {"Credentials",
     [] {
         return holding<TNetworkPasswords>([](TNetworkPasswords& p, const std::string& name) {
             const RowChange change = p.Add("\\\\" + name, "user", "pw");
             return change.ok() ? change.id : -1;
         });
     },
     [] {
         TNetworkPasswords p;
         return logonRows(p,
                          [](const TNetworkPasswords::Entry& e) { return e.computer.substr(2); });
     }},
    {"FtpServers",
     [] {
         return holding<TSearchFTP>([](TSearchFTP& s, const std::string& name) {
             const RowChange change = s.Add(name, "anonymous", "pw");
             return change.ok() ? change.id : -1;
         });
     },
     [] {
         TSearchFTP s;
         return logonRows(s, [](const TSearchFTP::Server& e) { return e.host; });
     }},
    {"Configurations",
     [] {
         auto config = std::make_shared<TConfig>(ConfigRole::Main);
         return AddRow([config](const std::string& name) {
             config->NAME = name;
             config->MarkDefault(config->AppendCurrent());
             return config->SaveFile().ok() ? config->ID : -1;
         });
     },
     [] {
         TConfig c(ConfigRole::ReadOnly);
         Rows rows;
         for (int n = 1; c.LoadByRecNo(n); ++n)
             rows.emplace_back(c.ID, c.NAME);
         return rows;
     }},
};

class ConcurrentCatalogueEdits : public CatalogueTest,
                                 public ::testing::WithParamInterface<Catalogue> {};

TEST_P(ConcurrentCatalogueEdits, ObjectsReadBeforeEachOthersAddsKeepEveryRow) {
    const Catalogue& catalogue = GetParam();
    catalogue.open()("seed");
    const AddRow first = catalogue.open();
    const AddRow second = catalogue.open(); // both read the file holding "seed" only

    const std::int32_t a = first("a");
    const std::int32_t b = second("b");
    const std::int32_t c = first("c");

    EXPECT_EQ(catalogue.stored(), (Rows{{0, "seed"}, {a, "a"}, {b, "b"}, {c, "c"}}));
    EXPECT_EQ(std::set<std::int32_t>({0, a, b, c}).size(), 4u);
}

TEST_P(ConcurrentCatalogueEdits, TwoThreadsAddingAtOnceKeepEveryRowWithDistinctIds) {
    const Catalogue& catalogue = GetParam();
    constexpr int kEach = 25;
    std::vector<std::int32_t> ids[2];
    auto writer = [&](int which) {
        const AddRow add = catalogue.open();
        for (int i = 0; i < kEach; ++i)
            ids[which].push_back(add("w" + std::to_string(which) + "-" + std::to_string(i)));
    };
    std::thread one(writer, 0), two(writer, 1);
    one.join();
    two.join();

    const Rows stored = catalogue.stored();
    ASSERT_EQ(stored.size(), 2u * kEach);
    std::set<std::int32_t> storedIds;
    for (const auto& [id, name] : stored)
        storedIds.insert(id);
    EXPECT_EQ(storedIds.size(), 2u * kEach) << "no ID is given twice";
    for (int which = 0; which < 2; ++which)
        for (int i = 0; i < kEach; ++i) {
            const std::int32_t id = ids[which][static_cast<std::size_t>(i)];
            const std::string name = "w" + std::to_string(which) + "-" + std::to_string(i);
            EXPECT_TRUE(std::find(stored.begin(), stored.end(), std::pair(id, name)) !=
                        stored.end())
                << name << " has the ID its writer was told (" << id << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ConcurrentCatalogueEdits, ::testing::ValuesIn(kCatalogues),
                         [](const auto& info) { return std::string(info.param.name); });

class ConcurrentConfigurationEdits : public CatalogueTest {};

// The desktop reads config.tbl at start and writes it at exit; a configuration that ferrisk-cli
// saved in between stays, and the desktop's own changes are applied onto it.
TEST_F(ConcurrentConfigurationEdits, TheMainObjectWrittenAtExitKeepsWhatOthersSavedMeanwhile) {
    {
        TConfig cli(ConfigRole::Main);
        cli.NAME = "Home";
        cli.MarkDefault(cli.AppendCurrent());
    }
    auto desktop = std::make_unique<TConfig>(ConfigRole::Main);
    ASSERT_TRUE(desktop->LoadById(0));
    {
        TConfig cli(ConfigRole::Main);
        cli.NAME = "Office";
        cli.THREADSCOUNT = 7;
        cli.MarkDefault(cli.AppendCurrent());
        ASSERT_TRUE(cli.SaveFile().ok());
    }
    desktop->THREADSCOUNT = 9;
    ASSERT_TRUE(desktop->UpdateRow(0));
    desktop->NAME = "Laptop";
    const std::int32_t laptop = desktop->AppendCurrent();
    EXPECT_EQ(laptop, 1) << "in memory the desktop knows rows 0 only";
    desktop->MarkDefault(laptop);
    desktop.reset();

    TConfig reader(ConfigRole::ReadOnly);
    ASSERT_EQ(reader.Count(), 3);
    EXPECT_EQ(reader.FindIdByName("Office"), 1);
    EXPECT_EQ(reader.FindIdByName("Laptop"), 2);
    EXPECT_EQ(reader.DefaultId(), 2) << "the default the desktop marked is the row it added";
    ASSERT_TRUE(reader.LoadById(0));
    EXPECT_EQ(reader.THREADSCOUNT, 9);
    ASSERT_TRUE(reader.LoadById(1));
    EXPECT_EQ(reader.THREADSCOUNT, 7);
    EXPECT_FALSE(reader.LOADPREDCONFIG);
}

TEST_F(ConcurrentConfigurationEdits, SaveFileGivesTheCurrentIdOfTheAppendedRow) {
    TConfig stale(ConfigRole::Main);
    {
        TConfig other(ConfigRole::Main);
        other.NAME = "first";
        other.AppendCurrent();
    }
    stale.NAME = "mine";
    ASSERT_EQ(stale.AppendCurrent(), 0);
    ASSERT_TRUE(stale.SaveFile().ok());
    EXPECT_EQ(stale.ID, 1);
    EXPECT_EQ(stale.FindIdByName("first"), 0) << "the object shows the merged table";
    ASSERT_TRUE(stale.LoadById(1));
    EXPECT_EQ(stale.NAME, "mine");
}

TEST_F(ConcurrentConfigurationEdits, ReloadShowsConfigurationsStoredMeanwhile) {
    TConfig dialog(ConfigRole::Main);
    {
        TConfig other(ConfigRole::Main);
        other.NAME = "elsewhere";
        other.AppendCurrent();
    }
    EXPECT_EQ(dialog.Count(), 0);
    EXPECT_EQ(dialog.Reload(), "");
    EXPECT_EQ(dialog.FindIdByName("elsewhere"), 0);
}

TEST_F(ConcurrentConfigurationEdits, AnUpdateOfAConfigurationNoLongerStoredIsToldNotWritten) {
    {
        TConfig first(ConfigRole::Main);
        first.NAME = "Home";
        first.AppendCurrent();
    }
    TConfig stale(ConfigRole::Main);
    ASSERT_TRUE(stale.LoadById(0));
    // Another program replaces config.tbl by one that no longer holds that row.
    CatalogTable raw;
    ASSERT_TRUE(raw.loadFrom(tableFile("config.tbl").string(), StreamFormat::Binary).ok());
    raw.first();
    raw.deleteCurrent();
    ASSERT_TRUE(raw.saveTo(tableFile("config.tbl").string(), StreamFormat::Binary).ok());
    stale.THREADSCOUNT = 11;
    ASSERT_TRUE(stale.UpdateRow(0));

    const Status saved = stale.SaveFile();

    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find("ID 0"), std::string::npos) << saved.message();
    EXPECT_EQ(TConfig(ConfigRole::ReadOnly).Count(), 0);
}

// A configuration lists FTP servers and its filter by ID. A dialog that read the catalogues before
// another program stored a server and a filter (and a configuration using them) gives its own new
// rows other IDs, so each configuration still finds the server and filter it was given.
TEST_F(ConcurrentConfigurationEdits, ReferencesByIdPointAtTheRowsTheyWereGiven) {
    TSearchFTP dialogServers;
    TSearchFilters dialogFilters;
    const auto storeConfiguration = [](const std::string& name, const RowChange& server,
                                       const RowChange& filter) {
        ASSERT_TRUE(server.ok() && filter.ok());
        TConfig config(ConfigRole::Main);
        config.NAME = name;
        config.ListFtp = {std::to_string(server.id)};
        config.ACTIVEFILTERID = filter.id;
        config.AppendCurrent();
    };
    {
        TSearchFilters other;
        other.FILTER_NAME = "their filter";
        storeConfiguration("uses theirs", TSearchFTP().Add("their.example", "anonymous", "pw"),
                           other.AppendCurrent());
    }
    dialogFilters.FILTER_NAME = "my filter";
    const RowChange myServer = dialogServers.Add("my.example", "anonymous", "pw");
    storeConfiguration("uses mine", myServer, dialogFilters.AppendCurrent());

    const struct {
        const char* configuration;
        const char* host;
        const char* filter;
    } expected[] = {{"uses theirs", "their.example", "their filter"},
                    {"uses mine", "my.example", "my filter"}};
    for (const auto& e : expected) {
        TConfig config(ConfigRole::ReadOnly);
        ASSERT_TRUE(config.LoadById(config.FindIdByName(e.configuration))) << e.configuration;
        ASSERT_EQ(config.ListFtp.size(), 1u);
        const auto listed = TSearchFTP().GetById(std::stoi(config.ListFtp[0]));
        ASSERT_TRUE(listed) << e.configuration;
        EXPECT_EQ(listed->host, e.host) << e.configuration;
        EXPECT_TRUE(config.ActiveFilterLoaded()) << e.configuration;
        EXPECT_EQ(config.Filters.FILTER_NAME, e.filter) << e.configuration;
    }
}

} // namespace
} // namespace ferrisk
