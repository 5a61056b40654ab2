#include "USpinEdit.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

TSpinEdit::TSpinEdit(const TSpinField& Field, QWidget* Parent) : QSpinBox(Parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAlignment(Qt::AlignRight);
    Show(Field);
    // One width for every field, wide enough for the longest limit.
    setFixedWidth(std::max(64, sizeHint().width()));
}

void TSpinEdit::Show(const TSpinField& Field) {
    setRange(Field.Min, Field.Max);
    setSingleStep(Field.Step);
    setValue(Field.Value);
}

int TSpinEdit::Taken(const TSpinField& Field) const {
    TSpinField f = Field;
    f.Type(lineEdit()->text());
    return f.Value;
}

QValidator::State TSpinEdit::validate(QString& Input, int& Pos) const {
    const QValidator::State own = QSpinBox::validate(Input, Pos);
    if (own != QValidator::Invalid) return own;
    // Any number may be typed; leaving the field brings it into range.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d*\\s*$"));
    return number.match(Input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void TSpinEdit::fixup(QString& Input) const {
    TSpinField f{minimum(), maximum(), singleStep(), minimum()};
    f.Type(Input);
    Input = QString::number(f.Value);
}
