#pragma once

#include "ledger/ui/TfmBasePurge.h"

#include <memory>

class QLabel;
class TDateEdit;
class TDMLocalVoidQuorvel;
class TQLXComboBranch;
class TVKComboCheckList;

// The bulk void of open commission-tracking bookings on the purge window:
// issued up to a date, limited by depart date, branch and travel types.
class TfmVoidQuorvelDlg : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmVoidQuorvelDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmVoidQuorvelDlg() override;

    std::unique_ptr<TDMLocalVoidQuorvel> DMLocalVoidQuorvel;
    // The checked travel-type numbers as a comma list; empty for no limit.
    QString fTravelTypeCheckList;
    QLabel *Label2 = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    QLabel *Label3 = nullptr;
    TVKComboCheckList *TravelTypeComboCheckList = nullptr;
    QLabel *Label4 = nullptr;
    TDateEdit *DateEdit2 = nullptr;

    bool Validate() override;

protected:
    int RequestPurgeCount() override;
    void RequestPurge() override;
    TDMBaseLocalDatasnap *ProcessingModule() override;

private:
    void FormCreate();
    static QDateTime AtMidnight(const QDate &D);
    QDateTime m_issueDate;
    QDateTime m_departDate;
    qint32 m_branchNo = -1;
};
