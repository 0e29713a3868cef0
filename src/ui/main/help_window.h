// HelpWindow: the user guide (docs/USER-GUIDE.md, compiled into the program) in a window of its
// own, opened with F1 or "&Application Help", at the section of the focused control when it has
// one.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace ferrisk {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    /// The guide's Markdown text (empty when it is missing from the program).
    static QString GuideText();
    /// Shows the window at the heading that starts with `topic` (the top when empty or unknown).
    void ShowTopic(const QString& topic);
    QTextBrowser& Browser() const { return *browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};

} // namespace ferrisk
