#pragma once
// "Modify UDID Descriptions": the names of the agency's user-defined invoice fields and
// whether each is in use; none added or deleted. Saved together on Ok.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalUDID;

class TfmModifyUDIDDescDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmModifyUDIDDescDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmModifyUDIDDescDlg() override;

    // The "Active" column: "No" only for a field stored inactive.
    static QString ActiveText(const QString &IsActive);

    QLineEdit *EditUDIDNo = nullptr; // read only
    QLineEdit *EditDescription = nullptr;
    QCheckBox *CheckBoxInactive = nullptr;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void FieldChange();
    // The list in landscape, long descriptions wrapped.
    void PrintButtonClick();

private:
    std::unique_ptr<TDMLocalUDID> m_provider;
};
