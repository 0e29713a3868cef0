// DialogFileChooser: Qt's dialogs.
#include "ui/common/dialog_file_chooser.h"

#include <QFileDialog>

namespace ferrisk {

// Returns the folder picked in Qt's folder dialog, opened at `startFolder`, or an empty string
// when the user cancels.
QString DialogFileChooser::ChooseFolder(QWidget* parent, const QString& caption,
                                        const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

QString DialogFileChooser::ChooseSaveFile(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter,
                                          QString* selectedFilter) {
    // DontConfirmOverwrite keeps Qt from asking about an existing file, so the caller can ask once
    // it knows the final name; the chosen filter is written into `selectedFilter`.
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString DialogFileChooser::ChooseOpenFile(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter) {
    // Empty when the user cancels, like the other two choosers.
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

} // namespace ferrisk
