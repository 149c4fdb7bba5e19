/*
 * Selects host codes by number, with HostNo and SetHostNo passing straight to the inherited number
 * methods.
 */
#pragma once
// The host codes, by code.

#include "controls/TQLXComboNum.h"

class TQLXComboHostAgencyNo : public TQLXComboNum
{
    Q_OBJECT

public:
    explicit TQLXComboHostAgencyNo(QWidget* Parent = nullptr);

    qint64 HostNo() { return GetNumber(); }
    void SetHostNo(qint64 Value) { SetNumber(Value); }

protected:
    QString FormatText(int I) const override;
};
