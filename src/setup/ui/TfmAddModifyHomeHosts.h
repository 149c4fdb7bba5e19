#pragma once
// "Add/Modify IC/Host Codes": the agency's IC and host codes with their export branch,
// edited on the dialog and saved together on Ok. A code that invoices or bookings use
// keeps its type and is not deleted.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QComboBox;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalHomeHost;
class TQLXComboBranch;

class TfmAddModifyHomeHosts : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmAddModifyHomeHosts(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyHomeHosts() override;

    static QStringList TypeNames(); // TypeNo = position + 1
    static QString TypeText(int TypeNo);
    // The messages of the checks; empty when the change may go ahead. CodeInUse: invoices
    // or bookings use the stored code.
    static QString CodeMessage(const QString &Code);
    static QString TypeChangeMessage(bool Stored, int OldTypeNo, int NewTypeNo, bool CodeInUse);
    static QString DeleteMessage(bool Stored, bool CodeInUse);

    QComboBox *ComboBoxType = nullptr;
    QLineEdit *EditCode = nullptr;
    QLineEdit *EditDescription = nullptr;
    TQLXComboBranch *ComboBranch = nullptr; // "Export Branch"; blank for none

    std::unique_ptr<TDMLocalHomeHost> dmHomeHost;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    void DeleteRecord() override;

public slots:
    void TypeChange();
    void CodeChange();
    void OtherChange();

private:
    // Asks the server only for a stored row.
    bool CodeInUse(qint64 HomeHostNo);
};
