// ElidedLabel.
#include "ui/main/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace ferrisk {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::SetFullText(const QString& text) {
    full_ = text;
    refit();
}

QSize ElidedLabel::minimumSizeHint() const {
    // The label may become as narrow as its layout wants: the text is elided, not the label.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::refit() {
    const int room = contentsRect().width() - 2 * margin() - 4;
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(room, 0));
    elided_ = shown != full_;
    setText(shown);
    setToolTip(elided_ ? full_ : QString());
}

} // namespace ferrisk
