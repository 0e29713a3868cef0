// Micro-benchmarks: the exact content search, the mask matcher and the fuzzy word similarity.
#include "engine/match/content_search.h"
#include "engine/match/fuzzy_similarity.h"
#include "engine/match/mask_match.h"
#include "engine/match/text_scanner.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace ferrisk;

// A file of pseudo-random lower-case text with the needle at its very end.
class TextFile {
public:
    // Needs a size of at least 6; the fixed seed gives the same text on every run.
    explicit TextFile(std::size_t size) {
        char pattern[] = "/tmp/ferrisk-bench-XXXXXX";
        // mkstemp only makes a unique empty file; its descriptor is closed at once and the text is
        // written later through the path.
        const int fd = ::mkstemp(pattern);
        ::close(fd);
        path_ = pattern;
        std::mt19937 random(7);
        std::string text(size, ' ');
        for (auto& c : text) {
            // Draws 0 to 26: 0 to 25 give 'a' to 'z' and 26 a blank, so about one byte in 27 is a
            // blank.
            const auto r = random() % 27; // 26 letters and a blank
            c = r == 26 ? ' ' : static_cast<char>('a' + r);
        }
        // The needle fills the last six bytes in upper case, while the benchmark searches for
        // "needle".
        text.replace(size - 6, 6, "NEEDLE");
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TextFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_FindTextInFile(benchmark::State& state) {
    TextFile file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindTextInFile(file.path(), "needle").offset);
    // Throughput counts the whole file per iteration, e.g. 65536 bytes for the 64 KiB argument.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindTextInFile)->Arg(64 << 10)->Arg(8 << 20);

// The scanner alone, in memory, over texts with no rare byte: evenly spread letters and blanks
// (arg 0), one letter repeated (arg 1), and random bytes (arg 2); the text is not in them.
void BM_TextScanner(benchmark::State& state) {
    // 8 MiB fed in 32 KiB blocks makes 256 Feed calls per iteration.
    constexpr std::size_t kSize = 8 << 20, kBlock = 32768;
    std::mt19937 random(11);
    std::string data(kSize, 'a');
    for (auto& c : data) {
        if (state.range(0) == 0) {
            const auto r = random() % 27;
            c = r == 26 ? ' ' : static_cast<char>('a' + r);
        } else if (state.range(0) == 2) {
            c = static_cast<char>(random() & 0xFF);
        }
    }
    // With arg 1 every byte is 'a', so every position matches seven of the needle's eight bytes
    // before failing on 'b'.
    const char* needle = state.range(0) == 1 ? "aaaaaaab" : "quasarneedle";
    for (auto _ : state) {
        // The scanner is built inside the loop, so its construction is timed with each pass over
        // the 8 MiB.
        TextScanner scanner(needle);
        for (std::size_t at = 0; at < kSize; at += kBlock)
            benchmark::DoNotOptimize(scanner.Feed(std::string_view(data).substr(at, kBlock)));
        benchmark::DoNotOptimize(scanner.Finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_TextScanner)->Arg(0)->Arg(1)->Arg(2);

void BM_MaskMatch(benchmark::State& state) {
    const std::string names[] = {"report-2026-03.TXT", "a.out", "IMG_0042.jpeg", "notes.txt.bak",
                                 "Makefile", "archive.tar.gz", "README", "data_set_17.csv"};
    // Arg 0 runs the Enumeration flavour and any non-zero arg the Plain one.
    const auto flavour = state.range(0) ? MaskFlavour::Plain : MaskFlavour::Enumeration;
    for (auto _ : state)
        for (const auto& name : names)
            benchmark::DoNotOptimize(MatchesMask(name, "*.t?t", flavour).taken);
    // Eight names are matched per iteration, one item each.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 8);
}
BENCHMARK(BM_MaskMatch)->Arg(0)->Arg(1);

void BM_WordSimilarity(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(WordSimilarity(std::string_view("network"), "netwrok"));
        benchmark::DoNotOptimize(WordSimilarity(std::string_view("configuration"), "configurtion"));
    }
    // Two word pairs per iteration, one with two letters swapped and one with a letter dropped.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_WordSimilarity);

void BM_TextRelevancy(benchmark::State& state) {
    std::mt19937 random(11);
    std::string text;
    const char* words[] = {"annual", "report", "network", "share", "file", "search", "the", "of"};
    // Words are appended whole until the text holds at least 100000 bytes.
    while (text.size() < 100000)
        text += std::string(words[random() % 8]) + ' ';
    for (auto _ : state)
        benchmark::DoNotOptimize(TextRelevancy("anual reprot", text, 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_TextRelevancy);

} // namespace

BENCHMARK_MAIN();
