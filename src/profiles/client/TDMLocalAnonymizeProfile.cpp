/*
 * Runs the check and the anonymizing of a profile on the server by one of two routes. If the
 * server module lives in this process, it is called directly; otherwise the arguments are packed
 * as transport values and sent through the channel. CallServer wraps both routes.
 */
#include "profiles/client/TDMLocalAnonymizeProfile.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TServerModuleChannel.h"
#include "profiles/server/TdmServerAnonymizeProfile.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalAnonymizeProfile, "")

namespace {
const QString Label = QStringLiteral("TDMLocalAnonymizeProfile.Anonymize");
}

void TDMLocalAnonymizeProfile::CheckAnonymize(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    CallServer(Label, [&] {
        if (auto *server = dynamic_cast<TdmServerAnonymizeProfile *>(LocalAppServer()))
            return server->CheckAnonymize(ProfileNo, ErrorMsg, WarningMsg);
        // Positions follow the server method's parameters: 0 is the profile number, 1 and 2 are
        // empty places the call fills with the error and the warning. If the call raises, the
        // caller's strings stay as they were.
        TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromText(QString()),
                              TransportValues::FromText(QString())};
        Channel().Call(QStringLiteral("CheckAnonymize"), args);
        ErrorMsg = TransportValues::ToText(args[1]);
        WarningMsg = TransportValues::ToText(args[2]);
    });
}

QString TDMLocalAnonymizeProfile::Anonymize(qint64 ProfileNo)
{
    return CallServer(Label, [&] {
        if (auto *server = dynamic_cast<TdmServerAnonymizeProfile *>(LocalAppServer()))
            return server->Anonymize(ProfileNo);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("Anonymize"), TTransportValues{TransportValues::FromInt64(ProfileNo)}));
    });
}
