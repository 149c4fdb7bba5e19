/*
 * Offers the bank accounts the user is allowed and reads further fields of the selected line, such
 * as its rate and G/L branch. Rates are handled as integers scaled by 10000, so no floating point
 * is involved.
 */
#include "controls/TQLXComboBank.h"

#include "foundation/money/MoneyMath.h"
#include "framework/client/TGlobalLookupLists.h"

namespace {
const QString Inactive = QStringLiteral(" (Inactive)");
constexpr int RateDecimals = 4;
} // namespace

TQLXComboBank::TQLXComboBank(QWidget* Parent)
    : TQLXComboNum(Parent)
{
    // The title is set first because SetLists raises an error naming it when the user's allowed
    // list is empty.
    ItemTitle = QStringLiteral("Bank Account");
    TGlobalLookupLists& L = TGlobalLookupLists::Instance();
    SetLists(&L.BankList, &L.AllowedBankList);
}

bool TQLXComboBank::IsItemActive(const QString& Line) const
{
    return Field(Line, 6) == QLatin1String("Y");
}

QString TQLXComboBank::FormatText(int I) const
{
    const QString& Line = m_itemList.at(I);
    QString S = Field(Line, 1) + QLatin1Char(' ') + Field(Line, 2);
    if (!IsItemActive(Line))
        S += Inactive;
    return S;
}

qint64 TQLXComboBank::ConvRate() const
{
    return ParseConvRate(SelectedField(4));
}

qint64 TQLXComboBank::GLBranchNo() const
{
    const QString S = SelectedField(5).trimmed();
    // -1 stands for no selection as well as for an empty field.
    return S.isEmpty() ? -1 : S.toLongLong();
}

qint64 TQLXComboBank::ParseConvRate(const QString& Text)
{
    // The decimal point counts: "1.25" is 1.2500, never 125.
    const QString T = Text.trimmed();
    const qsizetype Point = T.indexOf(QLatin1Char('.'));
    const QString Whole = Point < 0 ? T : T.left(Point);
    QString Fraction = Point < 0 ? QString() : T.mid(Point + 1);
    bool RoundUp = false;
    // The fifth decimal alone decides the rounding: "1.23456" keeps "2345", and its 6 rounds 12345
    // up to 12346.
    if (Fraction.size() > RateDecimals) {
        RoundUp = Fraction.at(RateDecimals) >= QLatin1Char('5');
        Fraction.truncate(RateDecimals);
    }
    Fraction = Fraction.leftJustified(RateDecimals, QLatin1Char('0'));
    // The sign is read from the text because the whole part of "-0.5" is zero and would lose it;
    // the result is -5000. Rounding acts on the magnitude, before the sign is applied.
    const bool Negative = Whole.startsWith(QLatin1Char('-'));
    const QString Digits = (Negative ? Whole.mid(1) : Whole) + Fraction;
    qint64 V = 0;
    for (QChar C : Digits)
        if (C.isDigit())
            V = Money::Add(Money::Multiply(V, 10), C.digitValue());
    if (RoundUp)
        V = Money::Add(V, 1);
    return Negative ? -V : V;
}
