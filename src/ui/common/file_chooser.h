// FileChooser: the folder browser and the file dialogs that the result views use, behind one
// interface, so that the program shows Qt's dialogs and tests answer them.
#pragma once

#include <QString>

class QWidget;

namespace ferrisk {

class FileChooser {
public:
    virtual ~FileChooser() = default;

    /// Asks for an existing folder; empty when the user cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& caption,
                                 const QString& startFolder) = 0;
    /// Asks for a file name to write, starting in `folder`. `filter` lists the file types in
    /// Qt's form ("Description (*.ext);;..."); `selectedFilter` receives the type the user chose.
    /// Does not confirm overwriting: the caller does, once it knows the final name. Empty when
    /// the user cancelled.
    virtual QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter, QString* selectedFilter) = 0;
    /// Asks for an existing file to read, starting in `folder`; empty when the user cancelled.
    virtual QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter) = 0;
};

} // namespace ferrisk
