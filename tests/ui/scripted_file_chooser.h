// ScriptedFileChooser: answers the folder browser and the file dialogs of the result views from
// queues, and records what was asked. An empty queue answers as a cancelled dialog.
#pragma once

#include "ui/common/file_chooser.h"

#include <QStringList>

#include <deque>
#include <utility>

namespace ferrisk::test {

class ScriptedFileChooser : public FileChooser {
public:
    struct Asked {
        QString kind; ///< "folder", "save" or "open"
        QString caption;
        QString folder;
        QString filter;
    };

    std::deque<QString> folders;
    /// Save answers: the file name and the file type chosen (empty: the first of the filter).
    std::deque<std::pair<QString, QString>> saves;
    std::deque<QString> opens;
    std::vector<Asked> asked;

    QString ChooseFolder(QWidget*, const QString& caption, const QString& startFolder) override {
        asked.push_back({"folder", caption, startFolder, {}});
        return take(folders);
    }
    QString ChooseSaveFile(QWidget*, const QString& caption, const QString& folder,
                           const QString& filter, QString* selectedFilter) override {
        asked.push_back({"save", caption, folder, filter});
        if (saves.empty())
            return {};
        auto [name, type] = saves.front();
        saves.pop_front();
        if (selectedFilter)
            *selectedFilter = type.isEmpty() ? filter.section(";;", 0, 0) : type;
        return name;
    }
    QString ChooseOpenFile(QWidget*, const QString& caption, const QString& folder,
                           const QString& filter) override {
        asked.push_back({"open", caption, folder, filter});
        return take(opens);
    }

private:
    static QString take(std::deque<QString>& queue) {
        if (queue.empty())
            return {};
        QString answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace ferrisk::test
