#pragma once
// The bank accounts the user may use: number and remarks, inactive ones marked.

#include "controls/TQLXComboNum.h"

class TQLXComboBank : public TQLXComboNum
{
    Q_OBJECT

public:
    explicit TQLXComboBank(QWidget* Parent = nullptr);

    qint64 BankNo() { return GetNumber(); }
    void SetBankNo(qint64 Value) { SetNumber(Value); }
    QString CurrCode() const { return SelectedField(3); }
    // The selected account's conversion rate scaled to four decimals (10000 = 1.0000).
    qint64 ConvRate() const;
    qint64 GLBranchNo() const;
    // A rate text ("1.25") scaled to four decimals, the fifth rounding half up; 0 when empty.
    static qint64 ParseConvRate(const QString& Text);

protected:
    bool IsItemActive(const QString& Line) const override;
    QString FormatText(int I) const override;
};
