// PreviewPane: the jobs on the pane's pool post what they read back to the pane with the number
// of the row they were started for; what arrives for a row no longer shown is dropped.
#include "ui/preview/preview_pane.h"

#include "network/smb_options.h"
#include "transfers/share_file_source.h"
#include "ui/common/dialog_state_store.h"
#include "ui/results/frm_grid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ferrisk {

namespace {

// Hits marked in one window at most; the count and the moves still reach every hit.
constexpr std::size_t kMostMarkedHits = 5000;

// The preview's own settings file, in the config folder.
QString PreviewSettingsPath() {
    return ConfigFolderPath() + "/preview.ini";
}

QString HitsText(int count, bool limit) {
    // At the limit the count is written with the locale's grouping, for example "More than 100,000
    // hits" in an English locale.
    if (limit)
        return QString("More than %1 hits").arg(QLocale().toString(count));
    if (count == 0)
        return "No hits";
    if (count == 1)
        return "1 hit";
    return QString("%1 hits").arg(QLocale().toString(count));
}

} // namespace

bool PreviewShownSetting() {
    // Without a config folder nothing is stored and the pane starts hidden; the stored default is
    // hidden too.
    if (ConfigFolderPath().isEmpty())
        return false;
    QSettings settings(PreviewSettingsPath(), QSettings::IniFormat);
    return settings.value("Preview/Shown", false).toBool();
}

void RememberPreviewShown(bool shown) {
    if (ConfigFolderPath().isEmpty())
        return;
    // The config folder is made before writing, since QSettings writes into it.
    MakeConfigFolder();
    QSettings settings(PreviewSettingsPath(), QSettings::IniFormat);
    settings.setValue("Preview/Shown", shown);
}

PreviewPane::PreviewPane(QuestionSource question, QWidget* parent)
    : QWidget(parent), question_(std::move(question)) {
    setObjectName("pnlPreview");
    // At most four threads run at once, shared by reading jobs and the window reads of goToHit.
    pool_.setMaxThreadCount(4);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblPreviewStatus");
    lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPosition_ = new QLabel(this);
    lblPosition_->setObjectName("lblPreviewPosition");
    btnPrevious_ = new QToolButton(this);
    btnPrevious_->setObjectName("btnPreviousHit");
    btnPrevious_->setText("Previous Hit");
    btnPrevious_->setToolTip("The previous hit (Shift+F4)");
    btnNext_ = new QToolButton(this);
    btnNext_->setObjectName("btnNextHit");
    btnNext_->setText("Next Hit");
    btnNext_->setToolTip("The next hit (F4)");
    memText_ = new QPlainTextEdit(this);
    memText_->setObjectName("memPreview");
    memText_->setReadOnly(true);
    memText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memText_->setFont(QFont("Monospace"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(lblStatus_, 1);
    bar->addWidget(lblPosition_);
    bar->addWidget(btnPrevious_);
    bar->addWidget(btnNext_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(memText_, 1);

    connect(btnNext_, &QToolButton::clicked, this, &PreviewPane::NextHit);
    connect(btnPrevious_, &QToolButton::clicked, this, &PreviewPane::PreviousHit);
    // An empty location shows the hint text and disables the hit buttons.
    ShowResult(ItemLocation{});
}

PreviewPane::~PreviewPane() {
    // Cancelling first lets Run end within its piece, and waitForDone keeps any pool task from
    // touching the pane after it is gone.
    if (job_)
        job_->Cancel();
    pool_.waitForDone();
}

int PreviewPane::HitCount() const {
    return job_ ? static_cast<int>(job_->HitCount()) : 0;
}

bool PreviewPane::Loading() const {
    return loading_;
}

void PreviewPane::ShowResult(const ItemLocation& location) {
    if (job_)
        job_->Cancel();
    // The pane lets go of the old job, but the running task holds its own shared_ptr, so the job
    // lives until Run returns.
    job_.reset();
    // The new generation makes every event still queued from the old job, or from an old window
    // read, be dropped.
    ++generation_;
    location_ = location;
    window_ = {};
    current_ = -1;
    pendingHit_ = -1;
    loading_ = false;
    memText_->setExtraSelections({});
    memText_->clear();
    lblPosition_->clear();
    if (location.file.empty()) {
        lblStatus_->setText("Select a result to see its text here.");
        updateButtons();
        return;
    }
    lblStatus_->setText("Reading the file...");
    loading_ = true;
    startJob();
    updateButtons();
}

void PreviewPane::startJob() {
    // The question is taken when the job starts, so a later change of the search does not change
    // this job.
    auto job = std::make_shared<PreviewJob>(location_, question_ ? question_() : PreviewQuestion{},
                                            openShare_);
    job_ = job;
    const unsigned generation = generation_;
    pool_.start([this, job, generation] {
        PreviewJob::Events events;
        // Posted to the pane's thread; the pane waits for its jobs before it goes, and events
        // still queued for it then go with it.
        events.window = [this, generation](PreviewWindow window) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, window = std::move(window)]() mutable {
                    if (generation == generation_)
                        showWindow(std::move(window), HitCount() > 0 ? 0 : -1);
                },
                Qt::QueuedConnection);
        };
        events.progress = [this, generation] {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == generation_) {
                        markHits();
                        updateStatus();
                    }
                },
                Qt::QueuedConnection);
        };
        events.finished = [this, generation] {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    // A finished event from a replaced job is dropped, so loading_ and the status
                    // belong to the job now shown.
                    if (generation != generation_)
                        return;
                    loading_ = false;
                    markHits();
                    updateStatus();
                    emit finished();
                },
                Qt::QueuedConnection);
        };
        job->Run(events);
    });
}

void PreviewPane::showWindow(PreviewWindow window, int hit) {
    window_ = std::move(window);
    memText_->setPlainText(
        QString::fromUtf8(window_.bytes.data(), static_cast<qsizetype>(window_.bytes.size())));
    current_ = hit;
    // A shown window settles any window read still waited for.
    pendingHit_ = -1;
    markHits();
    updateStatus();
    emit windowShown();
}

// Marks the hits that lie in the window, the current one apart, and brings the current one into
// view. Byte offsets become character positions segment by segment.
void PreviewPane::markHits() {
    // Without a job or a window there is nothing to mark, but the buttons still follow the hit
    // count.
    if (!job_ || window_.bytes.empty()) {
        updateButtons();
        return;
    }
    const std::int64_t end = window_.start + static_cast<std::int64_t>(window_.bytes.size());
    std::size_t first = 0;
    // At most kMostMarkedHits are marked; first is the overall index of the first, so first + k
    // can be compared with current_.
    const std::vector<TextHit> hits = job_->HitsIn(window_.start, end, kMostMarkedHits, first);
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat plain;
    plain.setBackground(QColor(255, 226, 80));
    plain.setForeground(Qt::black);
    QTextCharFormat current = plain;
    current.setBackground(QColor(255, 140, 0));
    std::size_t byte = 0;
    int position = 0;
    QTextCursor currentCursor;
    for (std::size_t k = 0; k < hits.size(); ++k) {
        // The offset of each hit is turned into a character position by adding the characters of
        // the bytes since the previous hit's start; with the bytes "é x" (é being two bytes) a hit
        // at byte 3 lands at position 2.
        const auto from = static_cast<std::size_t>(hits[k].offset - window_.start);
        position += static_cast<int>(
            QString::fromUtf8(window_.bytes.data() + byte, static_cast<qsizetype>(from - byte))
                .size());
        const auto length = static_cast<int>(
            QString::fromUtf8(window_.bytes.data() + from, static_cast<qsizetype>(hits[k].length))
                .size());
        // byte moves to this hit's start, not its end, because position has only been counted up
        // to that start.
        byte = from;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(memText_->document());
        mark.cursor.setPosition(position);
        mark.cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        const bool isCurrent = static_cast<int>(first + k) == current_;
        mark.format = isCurrent ? current : plain;
        if (isCurrent)
            currentCursor = mark.cursor;
        marks << mark;
    }
    memText_->setExtraSelections(marks);
    if (!currentCursor.isNull()) {
        QTextCursor place = currentCursor;
        // The cursor is put at the start of the current hit without selecting it, and the view is
        // centred on it.
        place.setPosition(currentCursor.selectionStart());
        memText_->setTextCursor(place);
        memText_->centerCursor();
    }
    updateButtons();
}

void PreviewPane::NextHit() {
    const int count = HitCount();
    if (count == 0)
        return;
    // Moves forward and wraps: with 5 hits, hit 4 goes to 0, and no current hit goes to 0.
    goToHit(current_ < 0 ? 0 : (current_ + 1) % count);
}

void PreviewPane::PreviousHit() {
    const int count = HitCount();
    if (count == 0)
        return;
    // Moves back and wraps: from hit 0, or with no current hit, it goes to the last one.
    goToHit(current_ <= 0 ? count - 1 : current_ - 1);
}

void PreviewPane::goToHit(int index) {
    if (!job_)
        return;
    const std::optional<TextHit> hit = job_->Hit(static_cast<std::size_t>(index));
    if (!hit)
        return;
    const std::int64_t end = window_.start + static_cast<std::int64_t>(window_.bytes.size());
    // A hit wholly inside the window shown only needs marking again.
    if (!window_.bytes.empty() && hit->offset >= window_.start &&
        hit->offset + hit->length <= end) {
        current_ = index;
        markHits();
        updateStatus();
        return;
    }
    // Another part of the text: read on the pool, shown when it comes.
    pendingHit_ = index;
    const unsigned generation = generation_;
    std::shared_ptr<PreviewJob> job = job_;
    pool_.start([this, job, generation, index, at = hit->offset] {
        PreviewWindow window = job->ReadWindow(at);
        QMetaObject::invokeMethod(
            this,
            [this, generation, index, window = std::move(window)]() mutable {
                // Both checks must hold: the same result still shown, and this hit still the one
                // asked for.
                if (generation == generation_ && pendingHit_ == index)
                    showWindow(std::move(window), index);
            },
            Qt::QueuedConnection);
    });
}

void PreviewPane::updateStatus() {
    if (!job_)
        return;
    const std::string failure = job_->Failure();
    // A failure takes the place of the hit count and the position.
    if (!failure.empty()) {
        lblStatus_->setText(QString::fromStdString(failure));
        lblPosition_->clear();
        return;
    }
    const int count = HitCount();
    // When the file is not searched, the text tells an empty or inclusive question apart from an
    // exclusive one, both showing the file's first lines.
    if (!job_->Searches()) {
        const PreviewQuestion q = question_ ? question_() : PreviewQuestion{};
        lblStatus_->setText(q.text.empty() || q.inclusive
                                ? "The search had no text to find: the file's first lines are "
                                  "shown."
                                : "The search looked for files without its text: the file's "
                                  "first lines are shown.");
    } else if (job_->Finished()) {
        lblStatus_->setText(HitsText(count, job_->HitLimitReached()));
    } else {
        lblStatus_->setText(QString("%1 so far...").arg(HitsText(count, false)));
    }
    // Positions are shown 1-based, as "Hit 3 of 12".
    lblPosition_->setText(
        current_ >= 0 ? QString("Hit %1 of %2")
                            .arg(QLocale().toString(current_ + 1), QLocale().toString(count))
                      : QString());
}

void PreviewPane::updateButtons() {
    const bool hits = HitCount() > 0;
    btnNext_->setEnabled(hits);
    btnPrevious_->setEnabled(hits);
}

PreviewPane* PlaceResultPreview(TfrmGrid& grid, QMenu& view, PreviewPane::QuestionSource question) {
    // When the grid sits in a splitter, a vertical splitter takes its place there and holds the
    // grid over the pane, in a ratio of 3 to 2.
    auto* host = qobject_cast<QSplitter*>(grid.parentWidget());
    auto* column = new QSplitter(Qt::Vertical);
    column->setObjectName("splPreview");
    if (host != nullptr)
        host->replaceWidget(host->indexOf(&grid), column);
    column->addWidget(&grid);
    auto* pane = new PreviewPane(std::move(question), column);
    column->addWidget(pane);
    column->setStretchFactor(0, 3);
    column->setStretchFactor(1, 2);
    // Share files are opened with default SMB options.
    pane->SetShareOpener(
        [](const std::string& path, Status& status) -> std::unique_ptr<ByteSource> {
            return ShareFileSource::Open(path, SmbOptions{}, status);
        });

    auto showCurrent = [&grid, pane] {
        // A hidden pane is given an empty location, so no file is read while it cannot be seen.
        pane->ShowResult(pane->isVisibleTo(pane->parentWidget()) ? grid.CurrentLocation()
                                                                 : ItemLocation{});
    };
    // A change of the current row and a reset of the model both load the preview again.
    QObject::connect(grid.Grid().selectionModel(), &QItemSelectionModel::currentChanged, pane,
                     showCurrent);
    if (QAbstractItemModel* model = grid.Grid().model())
        QObject::connect(model, &QAbstractItemModel::modelReset, pane, showCurrent);

    view.addSeparator();
    QAction* shown = view.addAction("&Preview");
    shown->setObjectName("mnuPreview");
    shown->setCheckable(true);
    shown->setShortcut(Qt::Key_F3);
    QAction* next = view.addAction("&Next Hit");
    next->setObjectName("mnuNextHit");
    next->setShortcut(Qt::Key_F4);
    QAction* previous = view.addAction("P&revious Hit");
    previous->setObjectName("mnuPreviousHit");
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    for (QAction* action : {shown, next, previous})
        action->setShortcutContext(Qt::WindowShortcut);
    // On the window too, so the keys work while a run disables the menu bar.
    if (QWidget* window = grid.window(); window != nullptr && window != &grid)
        window->addActions({shown, next, previous});
    QObject::connect(next, &QAction::triggered, pane, &PreviewPane::NextHit);
    QObject::connect(previous, &QAction::triggered, pane, &PreviewPane::PreviousHit);
    // Toggling shows or hides the pane, enables the hit actions, stores the choice and loads or
    // drops the current result.
    QObject::connect(shown, &QAction::toggled, pane, [pane, next, previous, showCurrent](bool on) {
        pane->setVisible(on);
        next->setEnabled(on);
        previous->setEnabled(on);
        RememberPreviewShown(on);
        showCurrent();
    });
    const bool on = PreviewShownSetting();
    // setChecked(true) fires toggled, which loads the current result; when the stored value is off
    // nothing fires, so visibility and the actions are also set here.
    shown->setChecked(on);
    pane->setVisible(on);
    next->setEnabled(on);
    previous->setEnabled(on);
    return pane;
}

} // namespace ferrisk
