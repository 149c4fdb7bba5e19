/*
 * Loads check layouts with their nested item rows and finds a layout by number. RunQuery binds
 * m_items to the LegacyCWItems field of the main query, so the item rows belong to the current
 * layout.
 */
#include "payments/client/TdmLocalNewCheckWriter.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "payments/server/TdmServerNewCheckWriter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TdmLocalNewCheckWriter)

TdmLocalNewCheckWriter::TdmLocalNewCheckWriter(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_items(std::make_unique<TClientDataSet>())
{
}

TdmLocalNewCheckWriter::~TdmLocalNewCheckWriter()
{
    m_items->Close();
}

void TdmLocalNewCheckWriter::RunQuery()
{
    // The item set hangs on a field of the previous result, so it is closed before that result is
    // replaced and bound again afterwards.
    m_items->Close();
    TDMLocalBaseUpdateDataset::RunQuery();
    m_items->SetDataSetField(static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("LegacyCWItems"))));
}

void TdmLocalNewCheckWriter::SetCurrentCheckWriterNo(qint64 CheckWriterNo)
{
    TClientDataSet &layouts = *MainQueryDataset();
    if (!layouts.IsEmpty() && layouts.Fields(0)->AsLargeInt() == CheckWriterNo)
        return;
    for (layouts.First(); !layouts.Eof(); layouts.Next())
        if (layouts.Fields(0)->AsLargeInt() == CheckWriterNo)
            return;
    layouts.Last();
}

QString TdmLocalNewCheckWriter::GetCWItemList()
{
    return CallServer(QStringLiteral("TDMLocalCheckWriter.GetCWItemList"), [&] {
        // A server object in this process is called directly; otherwise the cast gives null and
        // the call goes over the channel.
        if (auto *server = dynamic_cast<TdmServerNewCheckWriter *>(LocalAppServer()))
            return server->GetCWItemList();
        return TransportValues::ToText(Channel().Call(QStringLiteral("GetCWItemList")));
    });
}
