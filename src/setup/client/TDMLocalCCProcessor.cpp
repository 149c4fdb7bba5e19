/*
 * Keeps a second dataset tied to the nested card rows of the processor query, and fetches one
 * processor's credentials through the server. The constructor makes that dataset unbound; each
 * RunQuery closes it, reloads the processors and binds it to the new result. The credentials call
 * goes straight to the server object when that lives in this process, and over the channel
 * otherwise.
 */
#include "setup/client/TDMLocalCCProcessor.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/server/TdmServerCCProcessor.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCCProcessor)

TDMLocalCCProcessor::TDMLocalCCProcessor(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), m_cardCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalCCProcessor::~TDMLocalCCProcessor()
{
    m_cardCDS->Close();
}

void TDMLocalCCProcessor::RunQuery()
{
    m_cardCDS->Close();
    TDMBaseLocalDSProvider::RunQuery();
    m_cardCDS->SetDataSetField(
        static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("CardQuery"))));
}

void TDMLocalCCProcessor::GetDecyrptedUserNamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo,
                                                       QString &UserName, QString &Password)
{
    CallServer(QStringLiteral("TDMLocalCCProcessor.GetDecyrptedUserNamePassword"), [&] {
        if (auto *server = dynamic_cast<TdmServerCCProcessor *>(LocalAppServer())) {
            server->GetDecyrptedUsernamePassword(BankNo, CCProcessorTypeNo, BranchNo, UserName, Password);
            return;
        }
        // Arguments are positional: the last two slots go out as empty text and are read back
        // after the call as args[3] and args[4], so their order must stay.
        TTransportValues args{TransportValues::FromInt32(BankNo), TransportValues::FromInt32(CCProcessorTypeNo),
                              TransportValues::FromInt32(BranchNo), TransportValues::FromText(QString()),
                              TransportValues::FromText(QString())};
        Channel().Call(QStringLiteral("GetDecyrptedUsernamePassword"), args);
        UserName = TransportValues::ToText(args[3]);
        Password = TransportValues::ToText(args[4]);
    });
}
