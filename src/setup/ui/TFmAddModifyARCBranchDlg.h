#pragma once
// "Add/Modify %STRARC% Numbers": the agency's airline-settlement numbers with
// their names and addresses; one that invoices carry cannot be deleted.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalARCBranch;

class TFmAddModifyARCBranchDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    explicit TFmAddModifyARCBranchDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TFmAddModifyARCBranchDlg() override;

    QLineEdit *EditARCNo = nullptr;
    QLineEdit *EditName = nullptr;
    QLineEdit *EditAddress = nullptr;
    QLineEdit *EditCityStZip = nullptr;
    QCheckBox *CheckBoxSTP = nullptr; // hidden; carried from the row shown last
    std::unique_ptr<TDMLocalARCBranch> DMARCBranch;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    bool EnableDelete() override;

    // How the list shows a number: eight digits with leading zeros.
    static QString ListedARCNo(qint64 ARCNo);

public slots:
    void FieldChange();
    void EditARCNoTextChange();

private:
    QString m_shownNo;
};
