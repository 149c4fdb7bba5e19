#pragma once
// "Add/Modify Fare Codes": the agency's two-character fare codes, edited on the dialog and
// saved together on Ok. Also a picker: after Ok SelectedFareCode holds the code in the edit.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QLineEdit;
class TDMAppServerClient;
class TDMLocalFareCode;

class TfmAddModifyFareCodeDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmAddModifyFareCodeDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyFareCodeDlg() override;

    QLineEdit *EditFareCode = nullptr;
    QLineEdit *EditFareDesc = nullptr;

    // After Ok, the code in the edit.
    QString SelectedFareCode;
    // A double click on a row acts as Ok.
    bool AllowDoubleClickToSelect = false;

    std::unique_ptr<TDMLocalFareCode> DMLocalFareCode;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // "Fare Code Cannot Be Blank"; "Duplicate Fare Code" for another row with
    // the code (any row when adding, any but the selected one when updating).
    void CheckAddUpdate(bool IsAdd) override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void EditFareCodeChange();
    void EditFareDescChange();
    void AddModifyListViewDblClick();
};

// Opens the dialog as a picker; the chosen code, or empty when cancelled.
QString SelectFareCode(QWidget *Owner = nullptr);
