// FileIconCache: icons per extension from the icon theme, with a generic fall-back.
#include "ui/results/file_icon_cache.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

#include <algorithm>

namespace ferrisk {

FileIconCache& FileIconCache::Instance() {
    // A function-local static is built on the first call and kept until the process exits.
    static FileIconCache cache;
    return cache;
}

QString FileIconCache::ExtensionOf(const QString& fileName) {
    // Both kinds of separator count. For example, "C:\\a.b\\file" has its dot before its last
    // slash and gives "", while "x/y.tar.gz" gives ".gz", with the dot included.
    const qsizetype slash = std::max(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\'));
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return {};
    return fileName.mid(dot);
}

QIcon FileIconCache::lookUp(const QString& key) const {
    static const QMimeDatabase mimes;
    // A made-up name with the extension: matched by name only, nothing is read.
    const QMimeType type = mimes.mimeTypeForFile("file" + key, QMimeDatabase::MatchExtension);
    // The icons are tried from the type's own icon, to its generic icon, to the provider's plain
    // file icon.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) {
        static const QFileIconProvider provider;
        icon = provider.icon(QAbstractFileIconProvider::File);
    }
    return icon;
}

int FileIconCache::IndexOf(const QString& key) {
    // The key is cut to 255 characters, so two longer keys that share their first 255 share one
    // entry.
    const QString k = key.left(255);
    const auto found = indexOf_.constFind(k);
    if (found != indexOf_.constEnd())
        return *found;
    // Indices are handed out in the order keys are added. keys_ and icons_ grow together, so each
    // index returned is valid for Icon.
    const int index = static_cast<int>(keys_.size());
    keys_.append(k);
    icons_.append(lookUp(k));
    indexOf_.insert(k, index);
    return index;
}

QIcon FileIconCache::Icon(int index) const {
    // For example, -1, or any index from Count() on, gives a null icon.
    return index >= 0 && index < icons_.size() ? icons_[index] : QIcon();
}

QIcon FileIconCache::IconForFile(const QString& fileName) {
    return Icon(IndexOf(ExtensionOf(fileName)));
}

} // namespace ferrisk
