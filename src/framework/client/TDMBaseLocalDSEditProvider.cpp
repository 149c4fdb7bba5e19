/*
 * Loads, copies and deletes single records through the server module's provider. LoadRecord runs
 * the inherited query steps and, for a negative record number, opens a new row in the main
 * dataset. CopyRecord fills a separate copy dataset, so the main one is left alone.
 */
#include "framework/client/TDMBaseLocalDSEditProvider.h"

#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"

TDMBaseLocalDSEditProvider::TDMBaseLocalDSEditProvider(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), m_copyCDS(std::make_unique<TClientDataSet>())
{
    m_copyCDS->ProviderName = TServerModuleChannel::ProviderName();
}

TDMBaseLocalDSEditProvider::~TDMBaseLocalDSEditProvider() = default;

int TDMBaseLocalDSEditProvider::RecNoIndex()
{
    // Counts down -2, -3, -4, so new records get distinct negative numbers and never -1.
    m_recNoIndex = m_recNoIndex > -2 ? -2 : m_recNoIndex - 1;
    return m_recNoIndex;
}

qint64 TDMBaseLocalDSEditProvider::LoadRecord(qint64 RecNo, const QString &ParamName, bool LogView)
{
    qint64 number = 0;
    // -1 asks for a temporary negative number, -2 for one from GetNewRecNo; other negative values
    // return 0.
    if (RecNo == -1)
        number = RecNoIndex();
    else if (RecNo == -2)
        number = GetNewRecNo();
    PrepareQuery();
    if (!ParamName.isEmpty() && RecNo >= 0)
        ParamByName(ParamName).SetAsLargeInt(RecNo);
    ParamByName(QStringLiteral("logView")).SetAsBoolean(LogView);
    RunQuery();
    if (RecNo >= 0)
        return RecNo;
    TClientDataSet &main = *GetMainQueryDataset();
    // The query has to be open before a row can be inserted. The number is only returned, not
    // written to the row here.
    main.Insert();
    main.Edit();
    return number;
}

TClientDataSet &TDMBaseLocalDSEditProvider::CopyDataset()
{
    // In-process, the server module's own copy dataset is used when it has one.
    if (LocalAppServer())
        if (TClientDataSet *server = Channel().ProviderCopyDataset())
            return *server;
    return *m_copyCDS;
}

void TDMBaseLocalDSEditProvider::CopyRecord(qint64 RecNo, const QString &ParamName)
{
    CallServer(QStringLiteral("TDMBaseLocalDSEditProvider.CopyRecord"), [&] {
        TClientDataSet &copy = CopyDataset();
        // The order matters: close the old result, fetch the parameter list, set the record number
        // in it, then open.
        copy.Close();
        Channel().ProviderFetchParams(copy);
        copy.Params().ParamByName(ParamName).SetAsLargeInt(RecNo);
        Channel().ProviderOpen(copy);
    });
}

QString TDMBaseLocalDSEditProvider::DeleteRecord(qint64 RecNo)
{
    CallServerOnce(QStringLiteral("TDMBaseLocalDSEditProvider.DeleteRecord"),
                   [&](const QString &key) { return Channel().DeleteRecord(RecNo, key); });
    return QString();
}

void TDMBaseLocalDSEditProvider::Disconnect()
{
    // During a reconnect the copied record stays open, while the inherited Disconnect still runs.
    if (!DMAppServerClient().Reconnecting())
        m_copyCDS->Close();
    TDMBaseLocalDSProvider::Disconnect();
}
