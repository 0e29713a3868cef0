// DigitSpinEdit: digits only, stepping clamped to the range.
#include "ui/common/digit_spin_edit.h"

#include <QLineEdit>

#include <algorithm>

namespace ferrisk {

// The line edit's max length and validate both hold the field to `maxLength` characters.
DigitSpinEdit::DigitSpinEdit(int minimum, int maximum, int maxLength, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), maxLength_(maxLength) {
    lineEdit()->setMaxLength(maxLength);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // Every text change, whether typed, set with SetText or made by stepping, is passed on as
    // textEdited.
    connect(lineEdit(), &QLineEdit::textChanged, this, &DigitSpinEdit::textEdited);
}

QString DigitSpinEdit::Text() const {
    return lineEdit()->text();
}

void DigitSpinEdit::SetText(const QString& text) {
    lineEdit()->setText(text);
}

// toInt fails both for an empty text and for digits beyond int, e.g. "99999999999", so both give
// nullopt.
std::optional<int> DigitSpinEdit::Value() const {
    bool ok = false;
    const int value = Text().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Returns only Invalid or Acceptable. An empty input passes the loop, so the field can be cleared;
// any non-digit, including a minus sign, is refused.
QValidator::State DigitSpinEdit::validate(QString& input, int&) const {
    if (input.size() > maxLength_)
        return QValidator::Invalid;
    for (const QChar c : input)
        if (c < '0' || c > '9')
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

// Worked with range 1..10: empty gives "1" without stepping, "50" gives "10", "0" gives "1", and
// "5" stepped by 1 gives "6". long long keeps value plus steps from overflowing int before the
// final clamp.
void DigitSpinEdit::stepBy(int steps) {
    // A field that is empty, or holds a number beyond the range, steps from the nearer end.
    const std::optional<int> current = Value();
    long long value = current ? *current : minimum_;
    value = std::clamp<long long>(value, minimum_, maximum_);
    if (current && *current >= minimum_ && *current <= maximum_)
        value += steps;
    value = std::clamp<long long>(value, minimum_, maximum_);
    SetText(QString::number(value));
}

// An empty or unreadable field enables both buttons, as stepping then shows the minimum. A value
// above the range enables only down, and a value below it enables only up.
QAbstractSpinBox::StepEnabled DigitSpinEdit::stepEnabled() const {
    const std::optional<int> current = Value();
    if (!current)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (*current < maximum_)
        enabled |= StepUpEnabled;
    if (*current > minimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

} // namespace ferrisk
