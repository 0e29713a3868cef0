// DialogHeader: the header panel at the top of the catalogue and task dialogs: a bold title and a
// line that says what the dialog is for.
#pragma once

#include <QWidget>

class QLabel;

namespace ferrisk {

class DialogHeader : public QWidget {
    Q_OBJECT
public:
    DialogHeader(const QString& title, const QString& description, QWidget* parent = nullptr);

    QString Title() const;
    QString Description() const;
    void SetTitle(const QString& title);
    void SetDescription(const QString& description);

private:
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
};

} // namespace ferrisk
