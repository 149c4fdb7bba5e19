#include "reconciliation/client/gateways/TCCChargeGateway.h"

#include "reconciliation/client/gateways/TCCGatewaySettings.h"

TCCChargeGateway::TCCChargeGateway(const TCCGatewaySettings &settings)
    : m_settings(std::make_unique<TCCGatewaySettings>(settings))
{
}

TCCChargeGateway::~TCCChargeGateway() = default;

QString TCCChargeGateway::ProcessorTypeName(int processorType)
{
    switch (processorType) {
    case ptEcho: return QStringLiteral("Echo");
    case ptTicketMaster: return QStringLiteral("TicketMaster");
    case ptPRI: return QStringLiteral("PRI");
    case ptPinnacle: return QStringLiteral("Pinnacle");
    case ptCardServicesIntl: return QStringLiteral("Card Services Intl");
    case ptPinnaclePPS: return QStringLiteral("Pinnacle PPS");
    case ptNTC: return QStringLiteral("NTC");
    case ptCaledon: return QStringLiteral("Caledon");
    default: return {};
    }
}

bool TCCChargeGateway::MissingSetting(const QString &value, const QString &name, TResult &result)
{
    if (!value.trimmed().isEmpty())
        return false;
    result.Approved = false;
    result.Message = QStringLiteral("Gateway Setting Not Specified: ") + name;
    return true;
}

std::unique_ptr<TCCChargeGateway> TCCChargeGateway::Create(int processorType, const TCCGatewaySettings &settings)
{
    (void)processorType;
    (void)settings;
    return nullptr;
}
