#pragma once
// The G/L branches the user may use: number and name.

#include "controls/TQLXComboNum.h"

class TQLXComboGLBranch : public TQLXComboNum
{
    Q_OBJECT

public:
    explicit TQLXComboGLBranch(QWidget* Parent = nullptr);

    qint64 GLBranchNo() { return GetNumber(); }
    void SetGLBranchNo(qint64 Value) { SetNumber(Value); }

protected:
    QString FormatText(int I) const override;
};
