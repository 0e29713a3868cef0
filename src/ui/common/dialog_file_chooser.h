// DialogFileChooser: the program's FileChooser, with Qt's folder and file dialogs.
#pragma once

#include "ui/common/file_chooser.h"

namespace ferrisk {

// Each override passes its arguments straight to the matching static QFileDialog function, so the
// program shows Qt's own dialogs while tests can put another FileChooser in its place.
class DialogFileChooser : public FileChooser {
public:
    QString ChooseFolder(QWidget* parent, const QString& caption,
                         const QString& startFolder) override;
    QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter, QString* selectedFilter) override;
    QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
};

} // namespace ferrisk
