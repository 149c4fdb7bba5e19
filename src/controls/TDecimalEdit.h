#pragma once
// A fixed-point amount edit. Its value is an integer in units of 10^-Decimals (cents for
// two decimals); the text shows it as "#,##0.00" right-aligned. Min and Max are given in
// whole units scaled by Digits (Digits 3: Max 500 means 50000 hundredths).

#include "controls/TBaseEdit.h"

class TDecimalEdit : public TBaseEdit
{
    Q_OBJECT

public:
    explicit TDecimalEdit(QWidget* Parent = nullptr);

    // The decimals a new edit takes, and IsCurrency goes back to: the program's currency.
    static int CurrencyDecimals();
    static void SetCurrencyDecimals(int Decimals);

    // Validates, then the scaled value.
    qint64 Value();
    qint64 IntValue() { return Value(); }
    // Shows V; fires no change.
    void SetValue(qint64 V);

    qint64 Min() const { return m_min; }
    void SetMin(qint64 V);
    qint64 Max() const { return m_max; }
    void SetMax(qint64 V);
    int Digits() const { return m_digits; }
    void SetDigits(int Digits);
    int Decimals() const { return m_decimals; }
    void SetDecimals(int Decimals);
    qint64 CalcMin() const { return m_calcMin; }
    qint64 CalcMax() const { return m_calcMax; }
    void SetAllowBlank(bool Allow);
    bool BlankZero() const { return m_blankZero; }
    void SetBlankZero(bool On);
    bool IsCurrency() const { return m_isCurrency; }
    void SetIsCurrency(bool On);

    // The text as a scaled value: separators, blanks and letters are skipped, a second "-"
    // or decimal separator makes it invalid (false), surplus decimals round half up.
    bool ParseAmount(const QString& Text, qint64& V) const;
    QString FormatValue(qint64 V) const;

    void SetEditText(const QString& Text) override;
    void ValidateEdit() override;
    // When not blank, P takes the scaled value as a 64-bit integer.
    void SetParamValue(TParam& P) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;

protected:
    bool AcceptsChar(QChar C) const override;
    void SetNumericValue(qint64 V) override { SetValue(V); }

private:
    void RecalcLimits();
    QString RangeMessage() const;

    qint64 m_min = 0;
    qint64 m_max = 0;
    qint64 m_calcMin = 0;
    qint64 m_calcMax = 0;
    int m_decimals = 2;
    int m_digits = 0;
    qint64 m_divisor = 100;
    bool m_blankZero = false;
    bool m_isCurrency = false;
};
