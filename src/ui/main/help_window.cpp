// HelpWindow: shows the Markdown user guide.
#include "ui/main/help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace ferrisk {

// The window is not modal, and links in the guide open outside it. The guide text is read once,
// when the window is made.
HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("frmHelp");
    setWindowTitle("Ferrisk Help");
    setModal(false);
    resize(720, 640);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("txtHelp");
    browser_->setOpenExternalLinks(true);
    browser_->setMarkdown(GuideText());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
}

// The guide is read from the Qt resource path. If the resource cannot be opened, the text is
// empty.
QString HelpWindow::GuideText() {
    QFile file(":/help/USER-GUIDE.md");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void HelpWindow::ShowTopic(const QString& topic) {
    // The cursor goes to the top first, so an empty or unmatched topic shows the guide from its
    // start.
    QTextCursor top(browser_->document());
    browser_->setTextCursor(top);
    QTextBlock heading;
    if (!topic.isEmpty()) {
        // Headings are blocks with a heading level; the first one that starts with the topic wins.
        for (QTextBlock block = browser_->document()->begin(); block.isValid();
             block = block.next()) {
            // The match is a case-insensitive prefix, so the topic "Search" matches the heading
            // "Search options".
            if (block.blockFormat().headingLevel() > 0 &&
                block.text().startsWith(topic, Qt::CaseInsensitive)) {
                browser_->setTextCursor(QTextCursor(block));
                heading = block;
                break;
            }
        }
    }
    show();
    raise();
    activateWindow();
    // The section's heading at the top of the window.
    const int y =
        heading.isValid()
            ? static_cast<int>(
                  browser_->document()->documentLayout()->blockBoundingRect(heading).top())
            : 0;
    browser_->verticalScrollBar()->setValue(y);
}

} // namespace ferrisk
