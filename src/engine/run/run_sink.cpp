// TableSink and TeeSink.
#include "engine/run/run_sink.h"

#include "engine/results/result_store.h"

namespace ferrisk {

// own_ is declared before table_, so it already holds the new store when table_ takes its address.
TableSink::TableSink() : own_(std::make_unique<ResultStore>()), table_(own_.get()) {}

// The sink borrows the caller's table and owns nothing; the table must outlive the sink.
TableSink::TableSink(ResultStore& table) : table_(&table) {}

TableSink::~TableSink() = default;

// The target number is ignored; rows go to the table in the order given, and the answer is never
// Stop.
SinkAnswer TableSink::RowsFound(int, std::span<const ResultRow> rows) {
    for (const auto& row : rows)
        table_->Append(row);
    return SinkAnswer::Continue();
}

// Progress is wanted when either sink wants it; each forwarding method then hands the event to
// both sinks, whatever each one answers here.
bool TeeSink::WantsProgress() const { return first_.WantsProgress() || second_.WantsProgress(); }

void TeeSink::RunStarted() {
    first_.RunStarted();
    second_.RunStarted();
}

void TeeSink::TargetsQueued(int count, bool discovered) {
    first_.TargetsQueued(count, discovered);
    second_.TargetsQueued(count, discovered);
}

void TeeSink::ActiveWorkers(int count) {
    first_.ActiveWorkers(count);
    second_.ActiveWorkers(count);
}

void TeeSink::TargetStarted(int target, TargetKind kind, const std::string& name) {
    first_.TargetStarted(target, kind, name);
    second_.TargetStarted(target, kind, name);
}

void TeeSink::TargetProgress(int target, TargetStage stage, const std::string& where) {
    first_.TargetProgress(target, stage, where);
    second_.TargetProgress(target, stage, where);
}

SinkAnswer TeeSink::RowsFound(int target, std::span<const ResultRow> rows) {
    // Both get the rows, whatever the first answers.
    const SinkAnswer first = first_.RowsFound(target, rows);
    // The overloaded || does not short-circuit, so the second sink always gets the rows; when both
    // stop, the first sink's reason wins.
    return first || second_.RowsFound(target, rows);
}

void TeeSink::FileNotSearched(int target, const std::string& path, const std::string& why) {
    first_.FileNotSearched(target, path, why);
    second_.FileNotSearched(target, path, why);
}

void TeeSink::TargetEnded(int target, const TargetEnd& end) {
    first_.TargetEnded(target, end);
    second_.TargetEnded(target, end);
}

void TeeSink::RunFinished(const RunTotals& totals) {
    first_.RunFinished(totals);
    second_.RunFinished(totals);
}

bool TeeSink::WantsListings() const { return first_.WantsListings() || second_.WantsListings(); }

// Only a sink that wants listings is handed one; when neither does, the answer stays Continue, and
// a first Stop keeps its reason.
SinkAnswer TeeSink::FolderListed(const FolderListing& listing) {
    SinkAnswer answer = SinkAnswer::Continue();
    if (first_.WantsListings())
        answer = first_.FolderListed(listing);
    if (second_.WantsListings())
        answer = answer || second_.FolderListed(listing);
    return answer;
}

} // namespace ferrisk
