/*
 * Adds editing to the query base. LoadRecord fetches a record or adds a new row, the caller edits
 * the main dataset, and ApplyUpdates sends the change log. RunQuery and ApplyUpdates both merge
 * the log, so later edits are counted from that state. Calls that write go through CallServerOnce,
 * which supplies the key passed on to the channel.
 */
#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include "platform/dataset/ClientDataSet.h"

int TDMLocalBaseUpdateDataset::RecNoIndex()
{
    // The start value 0 is above -2, so the first call gives -2; the next gives -3, then -4. -1 is
    // never handed out.
    m_recNoIndex = m_recNoIndex > -2 ? -2 : m_recNoIndex - 1;
    return m_recNoIndex;
}

void TDMLocalBaseUpdateDataset::RunQuery()
{
    TDMLocalBaseDataset::RunQuery();
    // The fetched rows are the unchanged base: the change count then counts
    // only the user's edits.
    if (m_mainCDS->Active() && m_mainCDS->ChangeCount() > 0)
        m_mainCDS->MergeChangeLog();
}

qint64 TDMLocalBaseUpdateDataset::LoadRecord(qint64 RecNo, const QString &ParamName, bool LogView)
{
    qint64 number = 0;
    if (RecNo == -1 || RecNo == -3)
        number = RecNoIndex();
    else if (RecNo == -2)
        number = GetNewRecNo();
    else if (RecNo >= 0)
        number = RecNo;

    // With -3 the open dataset keeps its rows, and the new row joins them.
    if (RecNo != -3) {
        PrepareQuery();
        if (!ParamName.isEmpty() && RecNo >= 0)
            ParamByName(ParamName).SetAsLargeInt(RecNo);
        ParamByName(QStringLiteral("logView")).SetAsBoolean(LogView);
        RunQuery();
    }
    if (RecNo < 0) {
        m_mainCDS->Insert();
        m_mainCDS->Edit();
    }
    return number;
}

void TDMLocalBaseUpdateDataset::CopyRecord(qint64 RecNo, const QString &ParamName)
{
    // The key must be set after preparing, which clears the values; RunRefreshQuery then finds the
    // query prepared and does not clear them again.
    PrepareRefreshQuery();
    RefreshParams().ParamByName(ParamName).SetAsLargeInt(RecNo);
    RunRefreshQuery();
}

qint64 TDMLocalBaseUpdateDataset::ApplyUpdates(const QString &)
{
    qint64 result = 0;
    // Ends an edit still in progress before the changes are counted.
    m_mainCDS->CheckBrowseMode();
    if (m_mainCDS->ChangeCount() > 0)
        result = CallServerOnce(QStringLiteral("TDMLocalBaseUpdateDataset.ApplyUpdates"),
                                [this](const QString &key) { return Channel().ApplyUpdates(*m_mainCDS, key); });
    // A failed call throws before this merge, so the edits stay in the log and can be sent again.
    if (m_mainCDS->Active())
        m_mainCDS->MergeChangeLog();
    return result;
}

qint64 TDMLocalBaseUpdateDataset::GetNewRecNo()
{
    return CallServerOnce(QStringLiteral("TDMLocalBaseUpdateDataset.GetNewRecNo"),
                          [this](const QString &key) { return Channel().GetNewRecNo(key); });
}

QString TDMLocalBaseUpdateDataset::DeleteRecord(qint64 RecNo)
{
    return CallServerOnce(QStringLiteral("TDMLocalBaseUpdateDataset.DeleteRecord"),
                          [&](const QString &key) { return Channel().DeleteRecord(RecNo, key); });
}

QString TDMLocalBaseUpdateDataset::DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo)
{
    return CallServerOnce(QStringLiteral("TDMLocalBaseUpdateDataset.DecryptCCNo"),
                          [&](const QString &key) { return Channel().DecryptCCNo(CCRecNo, ParentRecNo, key); });
}
