#pragma once

#include "statements/ui/TfmBaseBalanceQuery.h"

#include <functional>
#include <memory>

class TDMLocalClientBalances;

// "Client Balance Report": what clients owe today or as of a day, by
// client (optionally aged, in summary or with the invoices) or by agent, as
// a report or a mail-merge file.
class TfmClientBalanceQuery : public TfmBaseBalanceQuery
{
    Q_OBJECT

public:
    explicit TfmClientBalanceQuery(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmClientBalanceQuery() override;

    TVKProfileEdit *EditClientName = nullptr;
    QToolButton *ClientButton = nullptr;
    QComboBox *EditClientGroup = nullptr;

    // The client picker. Replaceable.
    static std::function<qint64(const QString &Name)> PickClient;

    TDMLocalClientBalances &ClientBalancesDM() const { return *m_dm; }

    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;

    // The report's title and subtitle for the current criteria.
    QString Title();
    QString SubTitle();

protected:
    void FormCreate() override;
    qint64 PickProfile(const QString &Name) override { return PickClient ? PickClient(Name) : 0; }

private:
    std::unique_ptr<TDMLocalClientBalances> m_dm;
};
