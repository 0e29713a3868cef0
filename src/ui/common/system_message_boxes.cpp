// SystemMessageBoxes: QMessageBox with the caption, text, icon and buttons asked for.
#include "ui/common/system_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace ferrisk {

MessageBoxes::Answer SystemMessageBoxes::Show(QWidget* parent, const QString& text,
                                              const QString& caption, Icon icon, Buttons buttons) {
    QString lines = text;
    // "\r\n" is replaced first so that it becomes one break, not two: "a\r\nb" gives "a\nb". Only
    // then does a lone '\r' become '\n'.
    lines.replace("\r\n", "\n").replace('\r', '\n');
    // With no parent, the box sits over the application's active window.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(lines);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result, such as the Cancel button or a close, counts as No on a Yes/No box, whose
    // Escape button was set to No above. On every other kind of box it counts as Cancel.
    default:
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

} // namespace ferrisk
