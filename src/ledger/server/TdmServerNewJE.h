#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "ledger/server/TdmServerNewJEMethods.h"

#include <QDate>
#include <map>
#include <set>

// Journal entries: one entry of the session agency with its nested lines,
// saved by the update base under the ledger's rules (the opening end of
// period before the agency's first one, the branch flag from the agency,
// payment links, balanced entries, posted entries kept as they were
// posted); posting pending entries into the running balances; the void of
// the latest end-of-period or year-end entry.
class TdmServerNewJE : public TdmServerBaseUpdateDataset, public TdmServerNewJEMethods
{
public:
    // LinesName names the nested dataset of the lines; the first-generation
    // module reads and builds its entries through this one as "JEDtlQuery".
    explicit TdmServerNewJE(const QString &LinesName = QStringLiteral("JEDtl"));
    QString ClassName() const override { return QStringLiteral("TdmServerNewJE"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;
    void EndApplyUpdates() override;

    // Server methods.
    void CheckVoidJE(int JETypeNo, QDateTime &FromDate, QDateTime &ToDate, bool &IsPosted) override;
    void VoidJE(int JETypeNo) override;
    int PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly, qint64 JERecNo) override;

    // Entries built in the module's own dataset between StartTransaction
    // and CommitTransaction, for other server modules. A Posted entry is
    // stored with CreateDate as its post date and is never posted again.
    qint64 InsertJE(int JEType, const QDateTime &CreateDate, const QString &Remarks, bool PostByBranch,
                    qint64 PaymentNo, qint64 PayableNo, bool Posted);
    // Nothing for two zero amounts; otherwise IndexNo moves on by one.
    void Insert_JEDtl(qint64 JENo, int &IndexNo, const QString &GL_Name, qint32 GL_No, qint32 BranchNo,
                      qint64 DebitAmt, qint64 CreditAmt, const QString &Remarks);

    // The latest date of the agency's entries of the type; null when none.
    QDate GetMaxCreationDate(int JEType);

protected:
    void UnbindQueries() override;

private:
    struct TLatestEntry
    {
        qint64 RecNo = 0;
        QDate Date;
        bool Posted = false;
        QDate PreviousDate; // the entry of the type before it; null when none
    };
    TLatestEntry LatestEntry(int JETypeNo);
    void ProcessJE(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs);
    void ProcessLine(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs);
    void InsertOpeningEndOfPeriod(const QDate &Date);
    void CheckBalanced();
    void CheckNoPseudoEOP(const QDateTime &AsOfDate);
    int PostPending(const QDateTime &AsOfDate, qint64 JERecNo);
    void DeleteJE(qint64 RecNo);
    qint64 WriteReversingEntry(qint64 RecNo);
    qint64 Exec(TModuleQuery &Query, const QString &SQL, const QVariantMap &Params);

    const QString m_linesName;
    TClientDataSet m_lines;
    TModuleQuery m_work{QStringLiteral("JEWorkQuery"), true};
    TModuleQuery m_read{QStringLiteral("JEReadQuery")};
    TModuleQuery m_updateBranch{QStringLiteral("UpdateGLBalancesBranch"), true};
    TModuleQuery m_updateNoBranch{QStringLiteral("UpdateGLBalancesNoBranch"), true};
    // Entries written by the apply in progress, checked for balance at its end.
    std::set<qint64> m_touched;
    // Batch entries asked for as posted, with their post dates, stamped
    // at the end of the apply.
    std::map<qint64, QDate> m_postedBatch;
};
