// The run plan: what MakeRunPlan reads from a configuration and a request, and that a run keeps
// its plan when the configuration changes while it goes on.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/plan/run_plan.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ferrisk {
namespace {

using Kind = RunTarget::Kind;

// Members are initialised in declaration order, so the temporary folder exists and the environment
// variable is set before DataFolder::Ensure runs, and the configuration is built last.
class RunPlanTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure(); // before the configuration loads its tables
    TConfig config{ConfigRole::ReadOnly};
};

TEST(SearchScope, StoredOptionsBecomeScopes) {
    // Options 0, 1 and 2 map to their own scopes; any other value, 3 or -1 here, falls back to
    // ListedOnly.
    const std::pair<int, SearchScope> cases[] = {
        {0, SearchScope::WholeNetwork},
        {1, SearchScope::ListedOnly},
        {2, SearchScope::AllButListed},
        {3, SearchScope::ListedOnly},
        {-1, SearchScope::ListedOnly},
    };
    for (const auto& [option, scope] : cases)
        EXPECT_EQ(SearchScopeOf(option), scope) << option;
}

TEST_F(RunPlanTest, ListedComputersSharesAndRangesAreQueuedInListOrder) {
    config.SEARCHOPTION = 1;
    config.THREADSCOUNT = 3;
    // A five-field ';' entry is a range. "10;0;0;7;8" expands in place to two Network targets,
    // while "10;0;0;9;300" yields none here; the other entries keep their list order.
    config.ListComputers = {"\\\\PC1", "10;0;0;7;8", "10;0;0;9;300", "\\\\PC2\\docs\\x"};
    const RunPlan plan = MakeRunPlan(&config, {});
    EXPECT_EQ(plan.targets, (std::vector<RunTarget>{{Kind::Network, "\\\\PC1"},
                                                    {Kind::Network, "\\\\10.0.0.7"},
                                                    {Kind::Network, "\\\\10.0.0.8"},
                                                    {Kind::Network, "\\\\PC2\\docs\\x"}}));
    EXPECT_FALSE(plan.discover);
    EXPECT_TRUE(plan.excluding.Empty());
    EXPECT_EQ(plan.threadLimit, 3);
    EXPECT_EQ(plan.scope, SearchScope::ListedOnly);
}

TEST_F(RunPlanTest, SelectedResourcesAreTheOnlyTargets) {
    config.SEARCHOPTION = 1;
    config.SEARCHONLOCAL = true;
    config.ListComputers = {"\\\\PC1"};
    SearchRequest request;
    request.onlySelected = true;
    // With onlySelected set, these resources replace the configured list. A path starting with
    // "\\\\" becomes a Network target and a plain path a Local one.
    request.selectedResources = {"/srv/a", "\\\\PC3\\share"};
    const RunPlan plan = MakeRunPlan(&config, request);
    EXPECT_EQ(plan.targets, (std::vector<RunTarget>{{Kind::Local, "/srv/a"},
                                                    {Kind::Network, "\\\\PC3\\share"}}));
    EXPECT_FALSE(plan.discover);
}

TEST_F(RunPlanTest, AllButListedDiscoversAndKeepsTheListToLeaveOut) {
    config.SEARCHOPTION = 2;
    // In scope 2 the list is not queued but parsed into exclusion lines. Each line keeps its text
    // and an upper-case form for comparison, and a range line keeps its expanded addresses.
    config.ListComputers = {"\\\\Pc1", "10;0;0;1;2", "10;0;0;9;1"};
    const RunPlan plan = MakeRunPlan(&config, {});
    EXPECT_TRUE(plan.discover);
    EXPECT_TRUE(plan.targets.empty()); // the listed ones are not searched
    ASSERT_EQ(plan.excluding.lines.size(), 3u);
    EXPECT_EQ(plan.excluding.lines[0].text, "\\\\Pc1");
    EXPECT_EQ(plan.excluding.lines[0].upper, "\\\\PC1");
    EXPECT_FALSE(plan.excluding.lines[0].range);
    EXPECT_EQ(plan.excluding.lines[1].addresses,
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(plan.excluding.lines[2].range);
    EXPECT_TRUE(plan.excluding.lines[2].addresses.empty()); // no range: compared with nothing

    // Same configuration in scope 0: discovery stays on, but the exclusion list comes out empty.
    config.SEARCHOPTION = 0; // the whole network: the list leaves nothing out
    EXPECT_TRUE(MakeRunPlan(&config, {}).excluding.Empty());
    EXPECT_TRUE(MakeRunPlan(&config, {}).discover);
}

TEST_F(RunPlanTest, ValuesOfTheConfigurationAndNoneWithout) {
    config.MINSIMILARITY = 70;
    config.SEARCHDOCUMENTS = true;
    config.ARCHIVEDEPTH = 2;
    config.SEARCHONFTP = true;
    config.ListFtp = {"4", "7"};
    config.NAME = "Nightly";
    // The third argument fills plan.index: its flag becomes index.feed and its text becomes
    // index.server.
    RunPlan plan = MakeRunPlan(&config, {}, {true, "host=db"});
    EXPECT_TRUE(plan.configured);
    EXPECT_EQ(plan.configName, "Nightly");
    EXPECT_EQ(plan.minSimilarity, 70);
    EXPECT_TRUE(plan.documents);
    EXPECT_TRUE(plan.archives.enabled);
    EXPECT_EQ(plan.archives.limits.maxDepth, 2);
    EXPECT_TRUE(plan.searchFtp);
    EXPECT_EQ(plan.listFtp, (std::vector<std::string>{"4", "7"}));
    EXPECT_TRUE(plan.index.feed);
    EXPECT_EQ(plan.index.server, "host=db");
    EXPECT_FALSE(plan.filter); // no filter is loaded

    config.SEARCHDOCUMENTS = false; // archives are searched with documents only
    EXPECT_FALSE(MakeRunPlan(&config, {}).archives.enabled);

    // A null configuration gives a plan of defaults: one thread, ListedOnly scope, no targets, and
    // discovery, FTP, archives and the index feed all off.
    plan = MakeRunPlan(nullptr, {});
    EXPECT_FALSE(plan.configured);
    EXPECT_EQ(plan.threadLimit, 1);
    EXPECT_EQ(plan.scope, SearchScope::ListedOnly);
    EXPECT_TRUE(plan.targets.empty());
    EXPECT_FALSE(plan.discover);
    EXPECT_FALSE(plan.searchFtp);
    EXPECT_FALSE(plan.archives.enabled);
    EXPECT_FALSE(plan.index.feed);
}

TEST_F(RunPlanTest, TheActiveFilterIsCopiedWhenLoaded) {
    config.Filters.Reset();
    config.Filters.FILTER_FILESIZESEL = true;
    config.Filters.FILTER_FILESIZE = 5;
    // AppendCurrent stores the current filter fields and returns an id. LoadActiveFilter must
    // succeed before MakeRunPlan copies the filter, so the later edit to FILTER_FILESIZE does not
    // reach the plan.
    const auto id = config.Filters.AppendCurrent();
    ASSERT_TRUE(id.ok());
    config.ACTIVEFILTERID = id.id;
    ASSERT_TRUE(config.LoadActiveFilter());
    const RunPlan plan = MakeRunPlan(&config, {});
    ASSERT_TRUE(plan.filter);
    EXPECT_EQ(plan.activeFilterId, id.id);
    config.Filters.FILTER_FILESIZE = 9; // the plan keeps its own copy
    EXPECT_EQ(plan.filter->FILTER_FILESIZE, 5);
}

// A real run over a tree of two files. The plan is built at Start, and the configuration is then
// changed in scope, list and thread count; the run still finds exactly the two files, and its plan
// keeps the values read at the start.
TEST_F(RunPlanTest, ARunKeepsItsPlanWhenTheConfigurationChanges) {
    const auto root = dir.path() / "tree";
    std::filesystem::create_directories(root / "sub");
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "sub" / "b.txt") << "b";
    EventLoopDispatcher dispatcher;
    TThreadManager manager(dispatcher);
    SearchRequest request;
    request.onlySelected = true;
    request.selectedResources = {root.string()};
    config.SEARCHOPTION = 1;
    config.THREADSCOUNT = 1;
    bool finished = false;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
    manager.Start(MakeRunPlan(&config, request));
    // Edits of the configuration after the start reach no thread of the run.
    config.SEARCHOPTION = 2;
    config.ListComputers = {root.string()};
    config.THREADSCOUNT = 0;
    // Blocks until the predicate holds, that is until OnFinished has run, so the checks below see
    // a finished run.
    dispatcher.WaitUntil([&] { return finished; });
    EXPECT_EQ(manager.Results().Count(), 2);
    EXPECT_EQ(manager.Plan().threadLimit, 1);
    EXPECT_EQ(manager.Plan().scope, SearchScope::ListedOnly);
}

} // namespace
} // namespace ferrisk
