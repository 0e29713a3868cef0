// A million kept results: the memory they take, and how long the window takes to load a saved
// set of them, to sort it by each column and to scroll to its end. Runs on the offscreen
// platform: build with -DFERRISK_BUILD_BENCHMARKS=ON and run build/results_bench [rows].
#include "engine/results/result_set_file.h"
#include "engine/results/result_store.h"
#include "ui/main/user_prompts.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

using namespace ferrisk;

namespace {

// Answers every question with "no": the benchmark never asks one.
class SilentPrompts : public UserPrompts {
public:
    // Every yes-or-no question gets 0, every warning gets Cancel and messages are dropped, so
    // nothing waits for a user.
    int AskYesNo(const QString&, const QString&, bool, int, DialogIcon) override { return 0; }
    void ShowMessage(const QString&, const QString&, bool, int, DialogIcon) override {}
    Choice AskWarning(const QString&) override { return Choice::Cancel; }
};

// Resident memory in KiB from the VmRSS line of /proc/self/status, or -1 if there is no such line.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Same as residentKiB but from VmHWM, the highest resident size the process has reached so far.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Rows that look like a file server's: folders four to seven levels deep under a few shares,
// twelve files a folder on average, names of words and numbers, sizes and times spread wide.
void fillStore(ResultStore& store, int rows) {
    static const char* const words[] = {"report", "budget", "Invoice", "scan",  "photo",
                                        "draft",  "minutes", "Plan",  "notes", "backup",
                                        "Q3",     "final",   "old",   "copy",  "archive"};
    static const char* const extensions[] = {".docx", ".pdf", ".xlsx", ".txt", ".jpg", ".zip"};
    // A fixed seed, so every run builds the same rows.
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string folder;
    for (int row = 0; row < rows; ++row) {
        // A new folder every twelve rows, so each folder holds twelve consecutive rows (fewer in
        // the last), four to seven word-and-number levels deep.
        if (row % 12 == 0) {
            folder = "\\\\FILES" + std::to_string(pick(8)) + "\\share" + std::to_string(pick(4));
            for (int depth = 4 + pick(4); depth > 0; --depth)
                folder += std::string("\\") + words[pick(15)] + " " + std::to_string(pick(2000));
            folder += "\\";
        }
        const std::string name = folder + words[pick(15)] + "_" + std::to_string(row) +
                                 extensions[pick(6)];
        // A quarter get "A", a quarter "AR" (3/4 × 1/3) and the rest nothing.
        const std::string attr = pick(4) == 0 ? "A" : pick(3) == 0 ? "AR" : "";
        // The size is below 50,000,000 and the time runs from 36526 to just under 45526 in steps
        // of 1/86400; one row in five gets a text of 50% to 100%.
        store.Append({name, static_cast<std::int64_t>(random() % 50'000'000),
                      36526.0 + pick(9000) + pick(86400) / 86400.0, attr,
                      pick(5) == 0 ? std::to_string(50 + pick(51)) + "%" : "", {}, {}});
    }
}

double seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ferrisk-bench-" + std::to_string(::getpid()) + ".srd"))
            .string();

    // The store alone, before Qt is started, as ferrisk-cli keeps it.
    const long before = residentKiB();
    {
        // Scoped so the store is freed before Qt starts; the resident figure is the growth over
        // the reading taken before it.
        ResultStore store;
        QElapsedTimer timer;
        timer.start();
        fillStore(store, rows);
        const double filled = seconds(timer);
        std::printf("store: %d rows appended in %.2f s, %.1f MiB held (%.1f bytes a row), "
                    "resident +%.1f MiB\n",
                    rows, filled, static_cast<double>(store.MemoryBytes()) / 1048576.0,
                    static_cast<double>(store.MemoryBytes()) / rows,
                    static_cast<double>(residentKiB() - before) / 1024.0);
        timer.restart();
        // A failed save prints its message and ends the run with 1.
        if (Status s = SaveResultSet(store, path); !s) {
            std::fprintf(stderr, "%s\n", s.message().c_str());
            return 1;
        }
        std::printf("save: %.2f s, %.1f MiB file, peak resident %.1f MiB\n", seconds(timer),
                    static_cast<double>(std::filesystem::file_size(path)) / 1048576.0,
                    static_cast<double>(peakKiB()) / 1024.0);
    }

    QApplication app(argc, argv);
    SilentPrompts prompts;
    // shown is declared before grid, so it is destroyed after the grid that was given its address.
    ResultStore shown;
    TfrmGrid grid(prompts);
    grid.SetStore(&shown);
    grid.resize(1000, 700);
    grid.show();
    // Lets the first show and layout finish before the timer starts, so they are not counted in
    // the load.
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    const bool loaded = grid.LoadResultsFrom(QString::fromStdString(path));
    QApplication::processEvents();
    std::printf("window load: %.2f s (%s, %d rows), resident %.1f MiB\n", seconds(timer),
                loaded ? "loaded" : "FAILED", grid.Model().rowCount(),
                static_cast<double>(residentKiB()) / 1024.0);
    for (int column = 0; column < ResultsModel::ColumnCount; ++column) {
        timer.restart();
        // Each sort starts from the order the previous column left.
        grid.SortColumn(column);
        QApplication::processEvents();
        std::printf("sort by %s: %.2f s\n",
                    ResultsModel::ColumnHeader(column).toStdString().c_str(), seconds(timer));
    }
    // If no table view is found, the scroll loop is skipped and the printed time is near zero.
    auto* view = grid.findChild<QTableView*>();
    timer.restart();
    for (int step = 0; step < 20 && view; ++step) {
        QScrollBar* bar = view->verticalScrollBar();
        // Step k goes to k/20 of the range: with a maximum of 1000000 it goes to 50000 first and
        // exactly 1000000 last.
        bar->setValue(bar->maximum() * (step + 1) / 20);
        // repaint draws at once, so each step's painting falls inside the timed span.
        view->viewport()->repaint();
        QApplication::processEvents();
    }
    std::printf("scroll to the end in 20 steps: %.3f s (%.1f ms a step)\n", seconds(timer),
                seconds(timer) * 1000 / 20);
    std::printf("peak resident of the whole run: %.1f MiB\n", static_cast<double>(peakKiB()) / 1024.0);
    std::filesystem::remove(path);
    return loaded ? 0 : 1;
}
