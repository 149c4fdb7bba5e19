#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

// The client base of server modules that also write: loads one record for
// editing, hands out provisional keys for new records, copies, deletes and
// sends the change log back.
class TDMLocalBaseUpdateDataset : public TDMLocalBaseDataset
{
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;
    QString ClassName() const override { return QStringLiteral("TDMLocalBaseUpdateDataset"); }

    // Provisional keys of records made on the client: -2, -3, -4 ... per
    // instance; the server replaces them when the change log is applied.
    int RecNoIndex();
    // The copy source after CopyRecord.
    TClientDataSet &CopyDataset() { return RefreshQueryDataset(); }

    void RunQuery() override;

    // RecNo >= 0 loads that record and returns RecNo. A negative RecNo runs
    // the query without a key (the structure only), appends a row in edit
    // mode and returns the key the caller writes into it: -1 the next
    // provisional key, -2 a real key from the server's generator, -3 a
    // provisional key without running the query (the main dataset must be
    // open), any other negative value 0.
    qint64 LoadRecord(qint64 RecNo, const QString &ParamName, bool LogView);
    void CopyRecord(qint64 RecNo, const QString &ParamName);

    // Sends the change log when there is one and returns the key the server
    // gave the saved record (0 when nothing was sent); the log is merged in
    // every case that does not fail.
    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;
    QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo);


private:
    int m_recNoIndex = 0;
};
