// ElidedLabel: a one-line label that never cuts its text off: a text wider than the label is
// shortened with an ellipsis in the middle, and the whole text shows in its tooltip.
#pragma once

#include <QLabel>
#include <QString>

namespace ferrisk {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// Sets the whole text; what shows is elided to the label's width.
    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }
    /// True while the text shown is shortened.
    bool Elided() const { return elided_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();

    QString full_;
    bool elided_ = false;
};

} // namespace ferrisk
