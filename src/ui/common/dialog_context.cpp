// DialogContext: the defaults of the dialogs' services.
#include "ui/common/dialog_context.h"

#include "ui/common/system_message_boxes.h"

#include <QDialog>

namespace ferrisk {

MessageBoxes& DialogContext::Boxes() const {
    if (boxes)
        return *boxes;
    static SystemMessageBoxes system; // holds no state
    return system;
}

int DialogContext::Run(QDialog& dialog) const {
    return run ? run(dialog) : dialog.exec();
}

TDateTime DialogContext::Now() const {
    return clock ? clock() : ferrisk::Now();
}

} // namespace ferrisk
