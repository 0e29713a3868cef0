// TSearchThread: the worker that searches one target of a run: a computer (all its disk shares),
// a share or a folder below one, or a local folder. It walks every folder in post-order, tests
// each file with the matching rules and hands the matches to the coordinator on the main thread.
#pragma once

#include "catalogues/search_filter_values.h"
#include "engine/content_test.h"
#include "engine/entry_source.h"
#include "engine/mask_match.h"
#include "engine/results_table.h"
#include "engine/run_thread.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ferrisk {

class ShareClient;

class TSearchThread : public TRunThread {
public:
    /// The file under test.
    struct FileUnderTest {
        std::string path;
        std::int64_t size = 0;
        TDateTime date = 0;      ///< last-write date and time (two-second resolution)
        TDateTime time = 0;      ///< its time of day
        std::string attrText;
        std::string relevancy;
    };

    /// Takes copies of the run's request and of `target`.
    TSearchThread(TThreadManager& manager, std::string target);
    ~TSearchThread() override;

    const std::string& Target() const { return target_; }

    /// Appends the disk shares of a computer; sets ErrorText when there are none.
    void EnumShares(const std::string& target, std::vector<std::string>& list);
    /// Walks the folders below `folder` (post-order) and then tests the files of `folder`.
    void WalkFolder(const std::string& folder);

protected:
    void Execute() override;

private:
    void searchFiles(const std::string& folder, const std::vector<DirEntry>& files);
    bool folderExcluded(const std::string& folder) const;
    void testFile(const std::string& folder, DirEntry entry);
    void addResult();
    void flushResults();
    void maybeFlush();
    void showProgress(const std::string& folder);
    void showPendingProgress();
    /// Called for every block a content test reads: a long file must not hold back the rows
    /// found before it, nor the folder shown in the threads view.
    void keepWindowCurrent();
    void setRow(int column, const std::string& text);

    std::vector<std::string> masks_;
    std::vector<CompiledMask> compiledMasks_; // Enumeration flavour when inclusive, else Plain
    bool masksInclusive_;
    ContentCriteria content_;
    std::string target_;
    const SearchFilterValues* filter_ = nullptr;
    int searchOption_ = 0;
    std::vector<std::string> listComputersUpper_;
    std::string runLabel_;
    bool interactive_ = false;

    std::unique_ptr<ShareClient> shareClient_;
    std::unique_ptr<EntrySource> localSource_;
    EntrySource* source_ = nullptr;

    FileUnderTest current_;
    std::vector<ResultRow> pending_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::chrono::steady_clock::time_point lastProgress_;
    std::string progressFolder_; // the folder being searched
    bool progressShown_ = true;  // whether the threads view shows progressFolder_ yet
};

} // namespace ferrisk
