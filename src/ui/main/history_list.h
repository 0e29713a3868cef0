// HistoryList: a history of entered texts (file masks in "wildcards.txt", search texts in
// "sh_strings.txt") kept in the data folder, oldest first, one entry per line.
#pragma once

#include <QString>
#include <QStringList>

namespace ferrisk {

class HistoryList {
public:
    /// A list kept in `path` whose entries start as `defaults` (used when the file is missing).
    explicit HistoryList(QString path = {}, QStringList defaults = {});

    /// When the file exists, its lines replace the entries. Lines may end in CR LF or LF.
    void Load();
    /// Appends `text` when no entry equals it without regard to case, and then writes the whole
    /// list. Returns true when the text was appended. Throws std::runtime_error when the file
    /// cannot be written (the entry stays appended in memory).
    bool Remember(const QString& text);
    /// Writes every entry, each ended by CR LF, replacing the file atomically.
    void Save() const;

    const QStringList& Entries() const { return entries_; }
    bool Contains(const QString& text) const;
    const QString& Path() const { return path_; }

private:
    QString path_;
    QStringList entries_;
};

/// The default entries of the mask history.
QStringList DefaultMaskHistory();

/// Appends one line (ended by CR LF) to a text file, creating it when missing; failures are
/// ignored, since the search history log must never stop a search.
void AppendLine(const QString& path, const QString& line);

} // namespace ferrisk
