// DigitSpinEdit: a number field that accepts typed digits (and Backspace) only, up to a number of
// characters, with up/down buttons that step within a range. What is typed is not held to the
// range: the dialog that reads the field decides what an empty or far value means.
#pragma once

#include <QAbstractSpinBox>

#include <optional>

namespace ferrisk {

class DigitSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    /// A field stepping from `minimum` to `maximum`, at most `maxLength` digits.
    DigitSpinEdit(int minimum, int maximum, int maxLength, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    /// The number typed; nothing for an empty field or one beyond the 32-bit range.
    std::optional<int> Value() const;
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

signals:
    /// The text changed, by typing or stepping.
    void textEdited(const QString& text);

protected:
    StepEnabled stepEnabled() const override;

private:
    int minimum_;
    int maximum_;
    int maxLength_;
};

} // namespace ferrisk
