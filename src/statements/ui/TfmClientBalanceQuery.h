#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QToolButton;
class TDateEdit;
class TDMLocalClientBalances;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// "Client Balance Report": what clients owe today or as of a day, by
// client (optionally aged, in summary or with the invoices) or by agent, as
// a report or a mail-merge file.
class TfmClientBalanceQuery : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmClientBalanceQuery(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmClientBalanceQuery() override;

    TDateEdit *deAsOf = nullptr;
    QComboBox *cbFormat = nullptr, *cbAging = nullptr, *cbSortBy = nullptr, *ComboFormat = nullptr,
              *EditClientGroup = nullptr;
    TVKComboCheckList *neBranch = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    QToolButton *ClientButton = nullptr;
    TQLXComboNumCDS *ComboBoxBranchGroup = nullptr;

    // The client picker: the typed name in, the chosen profile number out
    // (0 when cancelled). Replaceable.
    static std::function<qint64(const QString &Name)> PickClient;

    TDMLocalClientBalances &ClientBalancesDM() const { return *m_dm; }
    bool DetailFormat() const;

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 106; }

    // The report's title and subtitle for the current criteria.
    QString Title();
    QString SubTitle();

public slots:
    void cbSortByChange();
    void ClientButtonClick();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalClientBalances> m_dm;
};
