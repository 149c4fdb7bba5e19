#pragma once
// The ARC numbers: eight digits with leading zeros and the name.

#include "controls/TQLXComboNum.h"

class TQLXComboARCNo : public TQLXComboNum
{
    Q_OBJECT

public:
    explicit TQLXComboARCNo(QWidget* Parent = nullptr);

    qint64 ARCNo() { return GetNumber(); }
    void SetARCNo(qint64 Value) { SetNumber(Value); }

protected:
    QString FormatText(int I) const override;
};
