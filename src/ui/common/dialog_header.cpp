// DialogHeader: a white band with a bold title over a description line.
#include "ui/common/dialog_header.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace ferrisk {

DialogHeader::DialogHeader(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    setObjectName("pnlHeader");
    // The Base colour of the palette (the colour of text fields) becomes the Window colour.
    // autoFillBackground is needed for it to be painted; without it the header would show its
    // parent's background.
    setAutoFillBackground(true);
    QPalette band = palette();
    band.setColor(QPalette::Window, palette().color(QPalette::Base));
    setPalette(band);
    title_ = new QLabel(title, this);
    title_->setObjectName("lblHeaderTitle");
    // The title starts from the label's own font and only turns on bold, so it keeps the size the
    // style gives.
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    description_ = new QLabel(description, this);
    description_->setObjectName("lblHeaderDescription");
    auto* layout = new QVBoxLayout(this);
    // Title and description sit 2 pixels apart inside 10/8 margins.
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(2);
    layout->addWidget(title_);
    layout->addWidget(description_);
}

// The getters read the labels back, so they return the text of the constructor or of the last
// SetTitle or SetDescription call.
QString DialogHeader::Title() const {
    return title_->text();
}

QString DialogHeader::Description() const {
    return description_->text();
}

void DialogHeader::SetTitle(const QString& title) {
    title_->setText(title);
}

void DialogHeader::SetDescription(const QString& description) {
    description_->setText(description);
}

} // namespace ferrisk
