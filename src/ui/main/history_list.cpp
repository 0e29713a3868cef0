// HistoryList: loading, remembering and writing history entries.
#include "ui/main/history_list.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace ferrisk {

// The entries are the defaults until Load finds a file.
HistoryList::HistoryList(QString path, QStringList defaults)
    : path_(std::move(path)), entries_(std::move(defaults)) {}

QStringList DefaultMaskHistory() {
    return {"*.*", "*.mp3;*.avi;*.mov", "*.txt;*.ini", "*.doc;*.xls", "*.vbs"};
}

// A missing or unreadable file keeps the current entries. For example, "a\r\nb\r\n" splits into
// "a\r", "b\r" and "". The trailing "" is dropped and the "\r" is cut, which leaves a and b.
void HistoryList::Load() {
    QFile file(path_);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split('\n');
    // The last line break ends the last entry; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    entries_ = lines;
}

bool HistoryList::Contains(const QString& text) const {
    return entries_.contains(text, Qt::CaseInsensitive);
}

// A text already present, compared without regard to case, returns false without writing the file.
bool HistoryList::Remember(const QString& text) {
    if (Contains(text))
        return false;
    entries_.append(text);
    Save();
    return true;
}

void HistoryList::Save() const {
    // QSaveFile writes to a temporary file and replaces the target only on commit. After a throw,
    // the old file stays as it was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " +
                                 file.errorString().toStdString());
    QByteArray bytes;
    for (const QString& entry : entries_)
        bytes += entry.toUtf8() + "\r\n";
    file.write(bytes);
    if (!file.commit())
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " +
                                 file.errorString().toStdString());
}

// The file is opened in append mode, so earlier lines stay. A file that cannot be opened is
// skipped silently.
void AppendLine(const QString& path, const QString& line) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + "\r\n");
}

} // namespace ferrisk
