#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QToolButton;
class TDateEdit;
class TParams;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// The criteria of the agent reports: how each commission category is dated
// or left out, the payment status each category must have, the period,
// the agent or agent group, the agent's kind, action and reconciliation
// state, travel types, branches and the vendor's preference.
class TfmBaseAgentQueryDialog : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmBaseAgentQueryDialog(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmBaseAgentQueryDialog() override;

    QComboBox *ComboBoxFormat = nullptr;
    TVKComboCheckList *TravelTypeList = nullptr, *ComboBoxAActionList = nullptr, *BranchList = nullptr;
    QComboBox *ComboBoxARCNonCC = nullptr, *ComboBoxARCCC = nullptr, *ComboBoxARCDCMemos = nullptr,
              *ComboBoxSuppNonCC = nullptr, *ComboBoxSuppCC = nullptr, *ComboBoxSuppCCNoRemit = nullptr,
              *ComboBoxQuorvel = nullptr;
    QComboBox *ComboBoxARCCS = nullptr, *ComboBoxARCVS = nullptr, *ComboBoxSuppCS = nullptr, *ComboBoxSuppVS = nullptr,
              *ComboBoxQuorvelVS = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QComboBox *ComboBoxAStatus = nullptr, *ComboBoxAPStatus = nullptr, *VendorStatus = nullptr,
              *ComboBoxAgentGroup = nullptr;
    TQLXComboNumCDS *ComboBoxBranchGroup = nullptr;
    TVKProfileEdit *EditName = nullptr;
    QToolButton *AgentButton = nullptr;
    QCheckBox *PrintSelCriteria = nullptr;
    // Picks an agent for the typed name (0: none chosen); the profile search when unset.
    std::function<qint64(const QString &Name)> PickAgent;

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;

    // Which status combos the category datings allow; one that is not
    // allowed goes back to "All".
    void UpdateARCStatusCombos();
    void UpdateSupplierStatusCombos();
    void UpdateQuorvelStatusCombo();
    // Caption, TAB, shown value of the combo or check list named.
    QString CriteriaLine(QWidget *Control) const;

protected:
    // Where a descendant adds its own controls (two label/control columns).
    QGridLayout *Grid = nullptr;
    int NextRow = 0;
    void Place(const QString &Caption, QWidget *Control, const char *Name, int Column = -1);
    virtual TParams &QueryParams() = 0;
};
