#pragma once
// The branch (and its ARC number) of an interface record whose branch is
// missing or unknown.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QLabel;
class QPushButton;
class TQLXComboARCNo;
class TQLXComboBranch;

class TSelBranch : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TSelBranch(QWidget *Owner = nullptr);

    TQLXComboBranch *EditBranch = nullptr;
    TQLXComboARCNo *EditARCNo = nullptr;
    // Says where ARC numbers are set when there are none to choose from.
    QLabel *LblNoARCNo = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // In: shown when not -1 (ARC number when above 0); out after OK.
    qint32 BranchNo = -1;
    qint32 ARCNo = -1;

    std::function<void(const QString &)> ShowError;

    void BtnOKClick();

protected:
    void FormShow() override;
};
