#pragma once
// A whole-number edit: digits and "-" only, an optional range (0 = no bound), leading
// zeros to the width of Max, and a 32-bit kind that refuses what an Integer cannot hold.

#include "controls/TBaseEdit.h"

enum TVkNumType { vkntComp, vkntInteger };

class TNumEdit : public TBaseEdit
{
    Q_OBJECT

public:
    explicit TNumEdit(QWidget* Parent = nullptr);

    // Validates, then the number.
    qint64 Value();
    qint64 IntValue() { return Value(); }
    // Range-checked; fires no change.
    void SetValue(qint64 V);

    qint64 Min() const { return m_min; }
    void SetMin(qint64 V);
    qint64 Max() const { return m_max; }
    void SetMax(qint64 V);
    bool LeadZeros() const { return m_leadZeros; }
    void SetLeadZeros(bool On);
    int Size() const { return m_size; }
    void SetAllowBlank(bool Allow);
    bool BlankZero() const { return m_blankZero; }
    void SetBlankZero(bool On);
    TVkNumType NumType() const { return m_numType; }
    void SetNumType(TVkNumType Type);

    bool GetIsBlank() const override;
    void SetEditText(const QString& Text) override;
    void ValidateEdit() override;
    // When not blank, P takes the number as a 64-bit integer.
    void SetParamValue(TParam& P) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;

protected:
    bool AcceptsChar(QChar C) const override;
    void SetNumericValue(qint64 V) override { SetValue(V); }

private:
    void CheckRange(qint64 V) const;
    void Reshow();
    void ShowValue(qint64 V);
    qint64 LowerLimit() const;
    qint64 UpperLimit() const;

    qint64 m_min = 0;
    qint64 m_max = 0;
    bool m_leadZeros = false;
    int m_size = 10;
    bool m_blankZero = false;
    TVkNumType m_numType = vkntComp;
};
