#pragma once
// "Agent Adjustment Query": agent adjustments by number, date, agent, amount,
// remarks, code and group. From the list an adjustment is opened, a new one
// started, one copied or voided.

#include "controls/TfmBaseRecQueryDlg.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalAgentAdjQuery;
class TDateEdit;
class TDecimalEdit;
class TQLXComboHomeAgencyNo;
class TQLXComboHostAgencyNo;
class TVKProfileEdit;

class TfmAgentAdjQueryDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TfmAgentAdjQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmAgentAdjQueryDlg() override;

    QLineEdit *EditRecNo = nullptr;
    TDateEdit *EditAgentAdjustmentDate1 = nullptr, *EditAgentAdjustmentDate2 = nullptr;
    QComboBox *ComboRemarks = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QPushButton *BtnAgentName = nullptr;
    TVKProfileEdit *EditAgentName = nullptr;
    QLabel *LabelICCode = nullptr;
    TQLXComboHomeAgencyNo *ComboBoxICCode = nullptr;
    QLabel *LabelHostCode = nullptr;
    TQLXComboHostAgencyNo *ComboBoxHostCode = nullptr;
    TDecimalEdit *EditAmountFrom = nullptr, *EditAmountTo = nullptr;
    QComboBox *ComboBoxAgentAdjGroup = nullptr;
    QPushButton *BtnVoid = nullptr;
    QPushButton *BtnCopy = nullptr;

    TDMLocalAgentAdjQuery &dmAgentAdjQuery() { return *m_query; }

    // The Yes/No question before a void, the agent picker and a new agent
    // with a typed name; tests answer them.
    std::function<bool(const QString &Text)> AskYesNo;
    std::function<qint64(const QString &Name)> PickAgent;
    std::function<qint64(const QString &Name)> CreateAgent;

    void Reset(bool LoadDefaults) override;
    void UpdateButtons() override;
    void ViewRecord() override;
    void NewRecord(QObject *Sender) override;
    void PrepareQuery() override;
    QString GetRegistryKeyName() const override { return QStringLiteral("AgentQuery"); }
    QString GetRecNoFieldName() const override { return QStringLiteral("AgentAdjNo"); }

public slots:
    void BtnCopyClick();
    void BtnVoidClick();
    void BtnAgentNameClick();
    void EditAgentNameCreateNew();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillGroupList();
    // The first selected row made current; false when none is selected.
    bool FirstSelected();

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalAgentAdjQuery> m_query;
};
