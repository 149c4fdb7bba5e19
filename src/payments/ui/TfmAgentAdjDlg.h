#pragma once
// One agent commission adjustment: entered, edited or copied. A new one may
// be entered for several picked agents at once, one adjustment each.

#include "controls/TfmBaseEditDlg.h"
#include "payments/client/TAgentAdjEntry.h"

#include <QVector>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TDMAppServerClient;
class TDMLocalAgentAdj;
class TDateEdit;
class TDecimalEdit;
class TQLXComboHomeAgencyNo;
class TQLXComboHostAgencyNo;
class TVKProfileEdit;

class TfmAgentAdjDlg : public TfmBaseEditDlg
{
    Q_OBJECT

public:
    // Connection null: the process-wide one.
    explicit TfmAgentAdjDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmAgentAdjDlg() override;

    TDecimalEdit *EditAmount = nullptr;
    TDateEdit *EditAdjustmentDate = nullptr;
    QPushButton *AgentButton = nullptr;
    TVKProfileEdit *EditAgent = nullptr;
    QLabel *LabelMultipleAgents = nullptr;
    QPlainTextEdit *MemoRemark = nullptr;
    TDateEdit *EditDatePaid = nullptr;
    QLabel *LabelICCode = nullptr;
    TQLXComboHomeAgencyNo *ComboBoxICCode = nullptr;
    QLabel *LabelHostCode = nullptr;
    TQLXComboHostAgencyNo *ComboBoxHostCode = nullptr;
    QPushButton *BtnGroup = nullptr;
    QComboBox *ComboBoxGroup = nullptr;

    // The agents picked for a new adjustment.
    QVector<qint64> ProfileList;

    TDMLocalAgentAdj &DMAgentAdj() { return *m_dmAgentAdj; }

    // The agent pickers, a new agent with a typed name, the group editor and
    // the note after several were created; tests put their own.
    std::function<void(const QString &Name, QVector<qint64> &Picked)> PickAgents;
    std::function<qint64(const QString &Name)> PickAgent;
    std::function<qint64(const QString &Name)> CreateAgent;
    std::function<QString()> EditGroups;
    std::function<void(const QString &Text)> ShowInfo;

    // What the controls hold, as the checks and the save read it.
    TAgentAdjEntry Entry();

    bool Validate() override;
    void LoadRecord(qint64 RecNo, qint64 CopyRecNo) override;
    bool SaveRecord(QObject *Sender) override;

public slots:
    void AgentButtonClick();
    void EditAgentCreateNew();
    void EditAgentDblClick();
    void BtnGroupClick();
    void BtnHistoryClick();

protected:
    void FormShow() override;

private:
    void ShowSingleAgent(bool Single);
    void FillGroupList();
    void SetAgent(qint64 ProfileNo);

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalAgentAdj> m_dmAgentAdj;
};

// A new adjustment (CopyRecNo -1 or a number that matches none: blank; an
// adjustment's number: a copy of it), modeless.
TfmAgentAdjDlg *NewAgentAdjustment(qint64 CopyRecNo, TfmBaseRecQueryDlg *QueryFm, QWidget *Owner,
                                   TDMAppServerClient *Connection = nullptr);
// Adjustment RecNo; modal: the modal result, else 0.
int ShowAgentAdjustment(bool Modal, TfmBaseRecQueryDlg *QueryFm, QWidget *Owner, qint64 RecNo,
                        TDMAppServerClient *Connection = nullptr);
