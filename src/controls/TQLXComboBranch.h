#pragma once
// The branches the user may use: number, id and name, inactive ones marked.

#include "controls/TQLXComboNum.h"

class TQLXComboBranch : public TQLXComboNum
{
    Q_OBJECT

public:
    explicit TQLXComboBranch(QWidget* Parent = nullptr);

    qint64 BranchNo() { return GetNumber(); }
    void SetBranchNo(qint64 Value) { SetNumber(Value); }
    // The selected branch's defaults, -1 when empty.
    qint64 DefaultARCNo() const { return Link(4); }
    qint64 DefaultBankNo() const { return Link(7); }
    qint64 DefaultCCMerchBankNo() const { return Link(8); }
    qint64 DefaultEFTBankNo() const { return Link(9); }
    // The visible text of a branch line: number, id and name, or number and name when the
    // id is the number.
    static QString BranchText(const QString& Line);

protected:
    bool IsItemActive(const QString& Line) const override;
    QString FormatText(int I) const override;

private:
    qint64 Link(int Field) const;
};
