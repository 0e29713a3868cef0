// Names from save dialogs.
#include "ui/results/save_file_names.h"

#include "ui/main/user_prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ferrisk {

QString WithFilterExtension(const QString& name, const QString& filter, const QString& fallback) {
    // A name is returned unchanged when it is empty, already has a suffix, or ends in '/'.
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty() || name.endsWith('/'))
        return name;
    // Captures the first "(*.ext" in the filter, from the dot up to a space, ';' or ')'. So "Text
    // (*.txt *.log)" gives ".txt".
    static const QRegularExpression pattern(QStringLiteral("\\(\\*(\\.[^ ;)]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return name + (match.hasMatch() ? match.captured(1) : fallback);
}

bool ConfirmReplaceFile(UserPrompts& prompts, const QString& path) {
    const QFileInfo info(path);
    // The symlink check also covers a link whose target is gone, for which exists() is false.
    if (!info.exists() && !info.isSymLink())
        return true;
    // Only an answer of 0 counts as agreement to replace.
    return prompts.AskYesNo(QString("%1 already exists.\rDo you want to replace it?\r")
                                .arg(QDir::toNativeSeparators(path)),
                            "Confirm Save As", false, 3, DialogIcon::Confirmation) == 0;
}

} // namespace ferrisk
