#pragma once

#include <QtGui/QValidator>

// Turns whatever is typed or pasted into an edit to upper case (codes).
class TUpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &Input, int &) const override
    {
        Input = Input.toUpper();
        return Acceptable;
    }
};
