// PreviewPane: the text of the current result below the results grid, with every hit of the
// search marked, the number of hits, and the next and previous hit. The text is read on a thread
// of the pane's own (PreviewJob), a window at a time, and a new row cancels the reading of the
// last one.
#pragma once

#include "transfers/file_transfer.h"
#include "ui/preview/preview_job.h"

#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace ferrisk {

class TfrmGrid;

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    /// What the search looked for, asked each time a row is shown.
    using QuestionSource = std::function<PreviewQuestion()>;

    explicit PreviewPane(QuestionSource question, QWidget* parent = nullptr);
    ~PreviewPane() override;

    /// How files on shares are opened (null: they are not previewed).
    void SetShareOpener(ShareFileOpener opener) { openShare_ = std::move(opener); }

    /// Shows the result at `location` (an empty file: none), cancelling the reading of the one
    /// shown before.
    void ShowResult(const ItemLocation& location);
    /// Moves to the next or previous hit, from the last to the first and back.
    void NextHit();
    void PreviousHit();

    /// The hit marked as current (0 on), or -1.
    int CurrentHit() const { return current_; }
    /// Hits found in the result shown so far.
    int HitCount() const;
    /// True from the start of a row's reading until its end has been shown.
    bool Loading() const;
    /// The name of the result shown, as its row shows it (empty: none).
    QString ResultName() const { return QString::fromStdString(ShownName(location_)); }
    /// True when no reading (of this row or a row shown before) is still under way.
    bool Idle() const { return pool_.activeThreadCount() == 0; }
    /// Offset in the text of the first byte of the window shown.
    std::int64_t WindowStart() const { return window_.start; }

signals:
    /// A window of text is shown (the first one of a result, or one moved to).
    void windowShown();
    /// The reading of the result ended.
    void finished();

private:
    void startJob();
    void showWindow(PreviewWindow window, int hit);
    void markHits();
    void goToHit(int index);
    void updateStatus();
    void updateButtons();

    QuestionSource question_;
    ShareFileOpener openShare_;
    QThreadPool pool_;
    std::shared_ptr<PreviewJob> job_;
    unsigned generation_ = 0;
    ItemLocation location_;
    PreviewWindow window_;
    int current_ = -1;
    int pendingHit_ = -1;
    bool loading_ = false; // until the end of the row's reading has reached the pane
    QLabel* lblStatus_ = nullptr;
    QLabel* lblPosition_ = nullptr;
    QToolButton* btnPrevious_ = nullptr;
    QToolButton* btnNext_ = nullptr;
    QPlainTextEdit* memText_ = nullptr;
};

/// The preview's place in the main window: the pane goes below `grid` in the splitter that
/// holds the grid, shows the grid's current row, and `view` gets "&Preview" (F3, shown or hidden
/// as the user left it), "&Next Hit" (F4) and "P&revious Hit" (Shift+F4).
PreviewPane* PlaceResultPreview(TfrmGrid& grid, QMenu& view, PreviewPane::QuestionSource question);

/// Whether the preview was left shown, and remembering it (in the user's preview.ini).
bool PreviewShownSetting();
void RememberPreviewShown(bool shown);

} // namespace ferrisk
