// FileIconCache: the process-wide cache of small file-type icons, keyed by file extension, which
// the results grid and the task results window draw before file names.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QVector>

namespace ferrisk {

class FileIconCache {
public:
    /// The cache of the process (used on the main thread only).
    static FileIconCache& Instance();

    /// The extension of a result name: from the last "." of its last part on ("" when none).
    static QString ExtensionOf(const QString& fileName);

    /// Index of the icon for `key` (an extension, compared with case). A key not seen before gets
    /// the icon of its file type, looked up by name only (the disk is never touched), and is kept
    /// for the life of the process.
    int IndexOf(const QString& key);
    /// The icon at `index` (null icon for an unknown index).
    QIcon Icon(int index) const;
    /// Shorthand for Icon(IndexOf(ExtensionOf(fileName))).
    QIcon IconForFile(const QString& fileName);

    /// Number of cached keys.
    int Count() const { return static_cast<int>(keys_.size()); }

private:
    QIcon lookUp(const QString& key) const;

    QVector<QString> keys_;       // in the order they were added
    QVector<QIcon> icons_;        // icons_[i] belongs to keys_[i]
    QHash<QString, int> indexOf_; // the same look-up as a linear search, in constant time
};

} // namespace ferrisk
