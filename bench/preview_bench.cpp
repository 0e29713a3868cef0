// The preview of a 100 MB text file: how long the first hit takes to show, how long the hits
// take to be counted to the end of the file, and the longest the window's event loop waits
// between two turns meanwhile (its longest frame). Runs on the offscreen platform: build with
// -DFERRISK_BUILD_BENCHMARKS=ON and run build/preview_bench [MiB] [runs].
#include "ui/preview/preview_pane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ferrisk;

namespace {

// A log of `mib` MiB with "beacon" in its first line, in its middle and in its last line.
std::string MakeFile(int mib) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ferrisk-preview-bench-" + std::to_string(getpid()) + ".log"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() < 1024 * 1024)
        block += "ordinary log line without anything of note in it\n";
    out << "start: the beacon is lit\n";
    for (int k = 0; k < mib; ++k) {
        if (k == mib / 2)
            out << "middle: the beacon is checked\n";
        out << block;
    }
    out << "end: the beacon is out\n";
    return path;
}

struct Figures {
    double firstHitMs = 0;
    double allHitsMs = 0;
    double longestFrameMs = 0;
    int hits = 0;
};

Figures Measure(PreviewPane& pane, const QString& path) {
    Figures f;
    QElapsedTimer clock;
    QElapsedTimer frame;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        f.longestFrameMs = std::max(f.longestFrameMs, frame.nsecsElapsed() / 1e6);
        frame.restart();
    });
    QEventLoop loop;
    auto shown = QObject::connect(&pane, &PreviewPane::windowShown, [&] {
        if (f.firstHitMs == 0)
            f.firstHitMs = clock.nsecsElapsed() / 1e6;
    });
    auto done = QObject::connect(&pane, &PreviewPane::finished, [&] {
        f.allHitsMs = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    clock.start();
    frame.start();
    tick.start();
    pane.ShowResult(path);
    loop.exec();
    tick.stop();
    QObject::disconnect(shown);
    QObject::disconnect(done);
    f.hits = pane.HitCount();
    pane.ShowResult(QString());
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string file = MakeFile(mib);
    PreviewPane pane([] { return PreviewQuestion{"beacon", true, false, 0}; });
    pane.resize(900, 400);
    pane.show();
    std::printf("file: %d MiB, first hit in its first line; %d runs (the first one reads the "
                "file from the disk unless it is cached)\n",
                mib, runs);
    std::printf("%-4s %14s %14s %18s %6s\n", "run", "first hit ms", "all hits ms",
                "longest frame ms", "hits");
    for (int run = 1; run <= runs; ++run) {
        const Figures f = Measure(pane, QString::fromStdString(file));
        std::printf("%-4d %14.1f %14.1f %18.1f %6d\n", run, f.firstHitMs, f.allHitsMs,
                    f.longestFrameMs, f.hits);
    }
    std::filesystem::remove(file);
    return 0;
}
