#include "ledger/client/TDMLocalGLList.h"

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
        auto *server = dynamic_cast<TdmServerGLList *>(LocalAppServer());
        if (!server)
            throw Exception(QStringLiteral("%1 Not Available Over This Connection").arg(fGLCategoryCDS->ProviderName));
        server->GLCategoryDataSetProviderGetData(*fGLCategoryCDS);
    });
    fGLCategoryCDS->SetIndexFieldNames(QStringLiteral("CategoryNo"));
    fGLCategoryCDS->First();
    return fGLCategoryCDS.get();
}
