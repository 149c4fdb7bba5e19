/*
 * Loads the category rows into one dataset that the module owns, filled directly by a server in
 * this process or copied from the channel's answer. Each call fetches again and returns the same
 * pointer, so callers must not delete it or use it after the module is gone.
 */
#include "ledger/client/TDMLocalGLList.h"

#include "foundation/datasetjson/TransportValues.h"
#include "ledger/server/TdmServerGLList.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLList, "")

TDMLocalGLList::TDMLocalGLList(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), fGLCategoryCDS(std::make_unique<TClientDataSet>())
{
    fGLCategoryCDS->ProviderName = TdmServerGLList::CategoryProviderName();
}

TDMLocalGLList::~TDMLocalGLList() = default;

TClientDataSet *TDMLocalGLList::GetGLCategoryDataset()
{
    CallServer(QStringLiteral("TDMLocalGLList.GetGLCategoryDataset"), [&] {
        if (auto *server = dynamic_cast<TdmServerGLList *>(LocalAppServer())) {
            server->GLCategoryDataSetProviderGetData(*fGLCategoryCDS);
            return;
        }
        std::unique_ptr<TClientDataSet> answer =
            TransportValues::ToDataset(Channel().Call(QStringLiteral("GetGLCategories")));
        // Closed before the check, so a missing answer raises without leaving the previous rows
        // open.
        fGLCategoryCDS->Close();
        if (!answer)
            throw Exception(QStringLiteral("The G/L categories could not be read from the application server."));
        fGLCategoryCDS->CopyDataFrom(*answer);
    });
    // Order and position are set after loading, for both routes.
    fGLCategoryCDS->SetIndexFieldNames(QStringLiteral("CategoryNo"));
    fGLCategoryCDS->First();
    return fGLCategoryCDS.get();
}
