#pragma once

#include "controls/TfmBaseDlg.h"

#include <functional>
#include <memory>

class QPushButton;
class TCDSListView;
class TDMAppServerClient;
class TDMLocalHistory;

// Who did what to one record and when, newest first.
class THistoryForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit THistoryForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~THistoryForm() override;

    qint64 RecNo = 0;
    QString TableName;
    QString Title;

    TDMLocalHistory &DMLocalHistory() { return *m_dmHistory; }
    TCDSListView *HistoryListView = nullptr;
    QPushButton *BtnClose = nullptr;

    // Seen by tests: called with the window just before it is shown modally.
    static std::function<void(THistoryForm &)> &BeforeShowHook();

private:
    std::unique_ptr<TDMLocalHistory> m_dmHistory;
};

// Shows the history of one record modally; raises "No History For <Title>"
// when the log holds nothing for it.
void ShowRecordHistory(qint64 RecNo, const QString &TableName, const QString &Title,
                       TDMAppServerClient *Connection = nullptr);
