#pragma once

#include <QChar>
#include <QString>

struct TFormatSettings;

// How a negative amount is written.
enum class TNegativeAmountForm {
    LeadingMinus,  // -1,234.56 (the "#,##0.00" form the program prints)
    TrailingMinus, // 1,234.56-
    Parentheses,   // (1,234.56)
};

// Amounts of cents as text, "#,##0.00" with the session's separators.
class TMoneyFormat
{
public:
    QChar DecimalSeparator = u'.';
    // Null for no grouping; also ignored when it equals the decimal separator.
    QChar ThousandSeparator = u',';
    TNegativeAmountForm NegativeForm = TNegativeAmountForm::LeadingMinus;

    static TMoneyFormat FromSettings(const TFormatSettings &settings);
    // From TFormatSettings::Current(), negatives with a leading minus.
    static TMoneyFormat Current();

    // Two decimals always: 0 gives "0.00", -123456 gives "-1,234.56".
    QString Format(qint64 cents) const;

    // The amount typed in this format. Accepted: blanks around the text;
    // a sign as "-" or "+" in front, "-" behind, or parentheses around,
    // whatever NegativeForm says; the thousand separator only between whole
    // groups of three digits (any blank counts when the separator is a
    // blank, as with no-break spaces); at most two decimals; at least one
    // digit. Anything else raises EMoneyFormatError "Invalid amount: <text>
    // (<why>)"; an amount beyond 64 bits of cents raises EMoneyOverflow.
    qint64 Parse(const QString &text) const;

private:
    bool Grouping() const;
    bool IsThousandSeparator(QChar c) const;
};
