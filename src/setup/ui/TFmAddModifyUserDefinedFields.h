#pragma once
// "Add/Modify User-Defined Fields": the values offered for the agency's two user-defined
// fields (lookup categories 54 and 55), and whether a value outside the list may be typed.
// Saved together on Ok.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TdmLocalLookupItem;

class TFmAddModifyUserDefinedFields : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    static constexpr int FirstFieldCatNo = 54;
    static constexpr int LastFieldCatNo = 55;

    // Connection: the session's connection (null: the process-wide one).
    explicit TFmAddModifyUserDefinedFields(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TFmAddModifyUserDefinedFields() override;

    // The filter of the two fields' categories, and of one of them.
    static QString FieldsFilter();
    static QString FieldFilter(int CatNo);

    QComboBox *ComboBoxField = nullptr; // the fields' names; item data the category number
    QLabel *LabelValue = nullptr;       // the selected field's name
    QLineEdit *EditValue = nullptr;
    QCheckBox *CheckBoxFreeFlow = nullptr;

    std::unique_ptr<TdmLocalLookupItem> dmLookupItem;

    // The category shown; 0 without one.
    int SelectedCatNo() const;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void FieldSelected();
    void FreeFlowClick();
    void ValueChange();
};
