#pragma once
// The Agents page of leisure and corporate profiles: the agents who earn commission on the
// client, each with an amount or a rate (never both), a validity period and whether the
// agent works inside or outside the agency.

#include "controls/TfmBaseAddModifyCDSFrame.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TVKProfileEdit;

class TfmProfileAgentInfoframe1 : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmProfileAgentInfoframe1(QWidget *Parent = nullptr);
    ~TfmProfileAgentInfoframe1() override;

    TDMLocalProfile *ProfileDM = nullptr;

    TVKProfileEdit *Agent = nullptr;
    TDecimalEdit *Amount = nullptr; // cents
    TDecimalEdit *Rate = nullptr;   // hundredths of a percent
    TDateEdit *ValidFrom = nullptr;
    TDateEdit *ValidTo = nullptr;
    QLineEdit *Remarks = nullptr;
    QGroupBox *AgentStatus = nullptr;
    QRadioButton *StatusInside = nullptr;
    QRadioButton *StatusOutside = nullptr;

    // Binds ProfileDM's agents (ProfileDM is set first).
    void Initialize(QObject *DM) override;
    void ClearFields() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;

private:
    void FieldsChanged();
    bool m_loading = false;
};
