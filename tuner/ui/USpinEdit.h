#pragma once

#include "USettingsModel.h"

#include <QSpinBox>

// A spin field that takes any typed number and, when it loses focus, pulls it to the nearest
// limit (text that is no number counts as the minimum), as TSpinField::Type says.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(const TSpinField& Field, QWidget* Parent = nullptr);

    void Show(const TSpinField& Field);
    // The shown value, as the field would keep it.
    int Taken(const TSpinField& Field) const;

protected:
    QValidator::State validate(QString& Input, int& Pos) const override;
    void fixup(QString& Input) const override;
};
