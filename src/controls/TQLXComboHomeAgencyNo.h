/*
 * Selects home codes by number, with HomeNo and SetHomeNo passing straight to the inherited number
 * methods.
 */
#pragma once
// The home codes, by code.

#include "controls/TQLXComboNum.h"

class TQLXComboHomeAgencyNo : public TQLXComboNum
{
    Q_OBJECT

public:
    explicit TQLXComboHomeAgencyNo(QWidget* Parent = nullptr);

    qint64 HomeNo() { return GetNumber(); }
    void SetHomeNo(qint64 Value) { SetNumber(Value); }

protected:
    QString FormatText(int I) const override;
};
