/*
 * Runs the card processor query, binds the nested Card rows to a client dataset of their own, and
 * fetches a processor's user name and password either by a direct call on an in-process server
 * object or by a named call over the channel.
 */
#include "setup/client/TDMLocalNewCCProcessor.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/server/TdmServerNewCCProcessor.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewCCProcessor)

TDMLocalNewCCProcessor::TDMLocalNewCCProcessor(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_cardCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalNewCCProcessor::~TDMLocalNewCCProcessor()
{
    m_cardCDS->Close();
}

void TDMLocalNewCCProcessor::RunQuery()
{
    // The nested dataset lets go of the old rows before the main query reloads them, and it is
    // bound again afterwards to the Card field of the new result.
    m_cardCDS->Close();
    TDMLocalBaseUpdateDataset::RunQuery();
    m_cardCDS->SetDataSetField(static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("Card"))));
}

void TDMLocalNewCCProcessor::GetDecyrptedUserNamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo,
                                                          QString &UserName, QString &Password)
{
    CallServer(QStringLiteral("TDMLocalCCProcessor.GetDecyrptedUserNamePassword"), [&] {
        if (auto *server = dynamic_cast<TdmServerNewCCProcessor *>(LocalAppServer())) {
            server->GetDecyrptedUsernamePassword(BankNo, CCProcessorTypeNo, BranchNo, UserName, Password);
            return;
        }
        // Arguments go by position: 0 to 2 are the keys, 3 and 4 carry the user name and password
        // out and back. Changing this order means changing the reads of args[3] and args[4] as
        // well.
        TTransportValues args{TransportValues::FromInt32(BankNo), TransportValues::FromInt32(CCProcessorTypeNo),
                              TransportValues::FromInt32(BranchNo), TransportValues::FromText(UserName),
                              TransportValues::FromText(Password)};
        Channel().Call(QStringLiteral("GetDecyrptedUsernamePassword"), args);
        UserName = TransportValues::ToText(args[3]);
        Password = TransportValues::ToText(args[4]);
    });
}
