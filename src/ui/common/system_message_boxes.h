// SystemMessageBoxes: the message boxes of the program, shown with QMessageBox.
#pragma once

#include "ui/common/message_boxes.h"

namespace ferrisk {

class SystemMessageBoxes : public MessageBoxes {
public:
    Answer Show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                Buttons buttons) override;
};

} // namespace ferrisk
