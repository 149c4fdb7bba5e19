/*
 * Serves payable records by handing the work to a TdmServerNewPayable built with the nested
 * dataset names used here. The instance from MakeNewer answers the calls made through Rules(),
 * while a second one, m_layout, supplies field definitions.
 */
#include "payments/server/TdmServerPayable.h"

#include "framework/server/ServerModuleRegistration.h"
#include "payments/server/TdmServerNewPayable.h"
#include "platform/Exception.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPayable)

namespace {
const QString kJE = QStringLiteral("JEQuery");
const QString kLines = QStringLiteral("JEDtlQuery");
}

TdmServerPayable::TdmServerPayable() = default;
TdmServerPayable::~TdmServerPayable() = default;

std::unique_ptr<TdmServerBaseUpdateDataset> TdmServerPayable::MakeNewer()
{
    return std::make_unique<TdmServerNewPayable>(kJE, kLines);
}

TdmServerNewPayable &TdmServerPayable::Rules()
{
    // The unchecked cast holds as long as Newer() hands back what MakeNewer builds, so the two
    // must change together.
    return static_cast<TdmServerNewPayable &>(Newer());
}

void TdmServerPayable::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The layout is the newer module's, kept by a module of its own (the
    // entry's list is linked, not copied); writes never go through it.
    m_layout = std::make_unique<TdmServerNewPayable>(kJE, kLines);
    m_layout->CreateVeskoFieldDefs(FieldDefs);
    // Both hooks are cleared on the payable and its entry, and the update hook on the lines, so an
    // update is not dispatched to m_layout.
    FieldDefs.OnProcessUpdates = nullptr;
    FieldDefs.ServerDM = nullptr;
    if (TVeskoFieldDef *je = FieldDefs.FindField(kJE))
        if (TVeskoFieldDefs *child = je->ChildDefs()) {
            child->OnProcessUpdates = nullptr;
            child->ServerDM = nullptr;
            if (TVeskoFieldDef *lines = child->FindField(kLines))
                if (TVeskoFieldDefs *grandChild = lines->ChildDefs())
                    grandChild->OnProcessUpdates = nullptr;
        }
}

bool TdmServerPayable::CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo)
{
    return Rules().CheckDupeInvoiceRef(InvoiceRef, ProfileNo, PayableNo);
}
