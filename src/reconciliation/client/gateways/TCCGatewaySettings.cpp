/*
 * Moves the gateway settings between memory and the machine-wide registry store. One table pairs
 * each stored name with a pointer to its field, and Load and Save both walk it, so reading and
 * writing cannot disagree about a name.
 */
#include "reconciliation/client/gateways/TCCGatewaySettings.h"

#include "platform/RegistryStore.h"

namespace
{
struct TEntry
{
    const char *name;
    QString TCCGatewaySettings::*field;
};

// A field left out of this table is neither loaded nor saved. Changing a name here makes Load look
// in a new place, and a value stored under the old name no longer arrives.
const TEntry Entries[] = {
    {"PRIHost", &TCCGatewaySettings::PRIHost},
    {"NTCHost", &TCCGatewaySettings::NTCHost},
    {"NTCRegKey", &TCCGatewaySettings::NTCRegKey},
    {"NTCVendorId", &TCCGatewaySettings::NTCVendorId},
    {"CCWSHost", &TCCGatewaySettings::CCWSHost},
    {"ATCANWSHost", &TCCGatewaySettings::ATCANWSHost},
    {"ATCANWSNamespace", &TCCGatewaySettings::ATCANWSNamespace},
    {"EFSnetHost", &TCCGatewaySettings::EFSnetHost},
    {"EFSnetNamespace", &TCCGatewaySettings::EFSnetNamespace},
    {"EFSnetActionBase", &TCCGatewaySettings::EFSnetActionBase},
    {"UATPHost", &TCCGatewaySettings::UATPHost},
    {"UATPNamespace", &TCCGatewaySettings::UATPNamespace},
    {"UATPAccessKeyId", &TCCGatewaySettings::UATPAccessKeyId},
    {"SmartPaymentsHost", &TCCGatewaySettings::SmartPaymentsHost},
    {"SmartPaymentsNamespace", &TCCGatewaySettings::SmartPaymentsNamespace},
    {"CAFile", &TCCGatewaySettings::CAFile},
};

QString Key()
{
    // The closing slash lets Load and Save append the bare value name.
    return RegistryStore::KeyPath(QStringLiteral("\\Software\\VESKO\\CardGateways")) + QLatin1Char('/');
}
} // namespace

TCCGatewaySettings TCCGatewaySettings::Load()
{
    TCCGatewaySettings result;
    auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString key = Key();
    // Blanks around a stored value are cut here, while Save writes the field as it stands.
    for (const TEntry &e : Entries)
        result.*e.field = s->value(key + QLatin1String(e.name)).toString().trimmed();
    return result;
}

void TCCGatewaySettings::Save() const
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString key = Key();
    for (const TEntry &e : Entries)
        s->setValue(key + QLatin1String(e.name), this->*e.field);
}
