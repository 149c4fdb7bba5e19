/*
 * Fetches the check layouts and keeps a second dataset bound to the nested items of the current
 * layout. Each run releases that view, fetches, then binds it to the new rows. The item kinds come
 * from a separate server call.
 */
#include "payments/client/TDMLocalCheckWriter.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "payments/server/TdmServerCheckWriter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCheckWriter, "")

TDMLocalCheckWriter::TDMLocalCheckWriter(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), m_items(std::make_unique<TClientDataSet>())
{
}

TDMLocalCheckWriter::~TDMLocalCheckWriter()
{
    // Released here because the base class, with the main dataset, is torn down after this body.
    m_items->SetDataSetField(nullptr);
}

void TDMLocalCheckWriter::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_items->SetDataSetField(nullptr);
    TDMBaseLocalDSProvider::RunQuery();
    m_items->SetDataSetField(static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("LegacyCWItems"))));
}

void TDMLocalCheckWriter::SetCurrentCheckWriterNo(qint64 CheckWriterNo)
{
    TClientDataSet &layouts = *MainQueryDataset();
    // The early return avoids a rescan. With layouts 3, 5 and 8, asking for 6 ends on 8.
    if (!layouts.IsEmpty() && layouts.FieldByName(QStringLiteral("CWNo"))->AsLargeInt() == CheckWriterNo)
        return;
    for (layouts.First(); !layouts.Eof(); layouts.Next())
        if (layouts.FieldByName(QStringLiteral("CWNo"))->AsLargeInt() == CheckWriterNo)
            return;
}

QString TDMLocalCheckWriter::GetCWItemList()
{
    return CallServer(QStringLiteral("TDMLocalCheckWriter.GetCWItemList"), [&] {
        // A null cast means the server module is not in-process, so the call goes over the
        // channel.
        if (auto *server = dynamic_cast<TdmServerCheckWriter *>(LocalAppServer()))
            return server->GetCWItemList();
        return TransportValues::ToText(Channel().Call(QStringLiteral("GetCWItemList")));
    });
}
