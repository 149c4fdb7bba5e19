#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

// A provider client module that also edits: loads one record, hands out
// provisional keys, copies records and deletes.
class TDMBaseLocalDSEditProvider : public TDMBaseLocalDSProvider
{
public:
    explicit TDMBaseLocalDSEditProvider(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMBaseLocalDSEditProvider() override;

    QString ClassName() const override { return QStringLiteral("TDMBaseLocalDSEditProvider"); }

    // -2, -3, -4 ... per instance.
    int RecNoIndex();

    // RecNo >= 0 loads that record and returns RecNo; a negative RecNo runs
    // the query without a key, inserts a row in edit mode and returns -1: the
    // next provisional key, -2: a key from the server's generator, else 0.
    qint64 LoadRecord(qint64 RecNo, const QString &ParamName, bool LogView);
    // Reads record RecNo into CopyDataset().
    void CopyRecord(qint64 RecNo, const QString &ParamName);
    TClientDataSet &CopyDataset();
    // Always answers an empty text.
    QString DeleteRecord(qint64 RecNo) override;
    void Disconnect() override;

private:
    std::unique_ptr<TClientDataSet> m_copyCDS;
    int m_recNoIndex = 0;
};
