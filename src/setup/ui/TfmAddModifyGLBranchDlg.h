#pragma once
// "Add/Modify G/L Branches": the branches of the general ledger, to which
// journal lines are posted; one with posted lines cannot be deleted.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalGLBranch;

class TfmAddModifyGLBranchDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    explicit TfmAddModifyGLBranchDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyGLBranchDlg() override;

    QLineEdit *EditGLBranchNo = nullptr;
    QLineEdit *EditName = nullptr;
    QCheckBox *CheckBoxAllowSTP = nullptr; // hidden; carried from the row shown last
    std::unique_ptr<TDMLocalGLBranch> DMGLBranch;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    bool EnableDelete() override;

public slots:
    void FieldChange();

private:
    QString m_shownNo; // the number of the row shown last
};
