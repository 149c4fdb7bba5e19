/*
 * Defines a reconciliation dataset with a header row and nested PaymentRecon lines, and keeps a
 * payment module beside it. The constructor makes the payment module through the factory, if one
 * is registered under the expected name. SetDatabaseDM then hands the same database module to
 * both, so they work on one database. The payment module may be absent, so code that uses it has
 * to check the pointer first.
 */
#include "reconciliation/server/TdmServerNewPegasusNPCRec.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewPegasusNPCRec)

namespace
{
// Has to match the name the payment module is registered under. With a different name the lookup
// in the constructor finds nothing, and fDMServerPayment stays null without an error.
const QString kPaymentModule = QStringLiteral("TdmServerNewPayment");
} // namespace

TdmServerNewPegasusNPCRec::TdmServerNewPegasusNPCRec()
{
    // The payment area comes later in the link order: its module is made by name.
    if (ServerModuleFactory::IsRegistered(kPaymentModule)) {
        // Held as the general module type until the cast shows that it is an update dataset.
        std::unique_ptr<TdmBaseDataSnap> module = ServerModuleFactory::Create(kPaymentModule);
        // Ownership moves only after the cast has succeeded. If the module is of another type, the
        // cast gives null, the local pointer still owns the module and deletes it at the end of
        // the block.
        if (auto *payment = dynamic_cast<TdmServerBaseUpdateDataset *>(module.get())) {
            // Has to come before the end of the block: without the release, both pointers would
            // own the module and it would be deleted twice.
            module.release();
            fDMServerPayment.reset(payment);
        }
    }
}

TdmServerNewPegasusNPCRec::~TdmServerNewPegasusNPCRec() = default;

// Passes each change on, so the payment module cannot keep an earlier database module after this
// one has moved to another.
void TdmServerNewPegasusNPCRec::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    if (fDMServerPayment)
        fDMServerPayment->SetDatabaseDM(Value);
}

// Lays out the header fields first and the nested lines after them. In both, amounts are large
// integers and rates plain integers.
void TdmServerNewPegasusNPCRec::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    // The lines below carry a field of the same name and type, so the two definitions should be
    // changed together.
    FieldDefs.Add(QStringLiteral("PaymentRecon_RecNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Provider"), ftInteger);
    FieldDefs.Add(QStringLiteral("PayorProfile_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Bank_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("ACHCheckNo"), 40);
    FieldDefs.Add(QStringLiteral("PayDate"), ftDate);
    FieldDefs.Add(QStringLiteral("PayMethod"), ftInteger);
    FieldDefs.Add(QStringLiteral("ServFee"), ftInteger);
    FieldDefs.AddString(QStringLiteral("Description"), 80);
    // Fields added through this pointer belong to the nested PaymentRecon set and not to the
    // header row.
    TVeskoFieldDefs *lines = FieldDefs.AddChild(QStringLiteral("PaymentRecon"));
    lines->Add(QStringLiteral("PaymentRecon_RecNo"), ftLargeint);
    lines->Add(QStringLiteral("IndexNo"), ftInteger);
    lines->Add(QStringLiteral("VendorType"), ftInteger);
    lines->AddString(QStringLiteral("VendorName"), 80);
    lines->AddString(QStringLiteral("CustName"), 80);
    // Holds 30 characters, while BConfirmNo further down holds 80, so a value taken from there may
    // not fit here.
    lines->AddString(QStringLiteral("ConfirmNo"), 30);
    lines->Add(QStringLiteral("StartDate"), ftDate);
    lines->Add(QStringLiteral("EndDate"), ftDate);
    lines->Add(QStringLiteral("Gross"), ftLargeint);
    lines->Add(QStringLiteral("CommAmt"), ftLargeint);
    lines->Add(QStringLiteral("CommRate"), ftInteger);
    lines->AddString(QStringLiteral("ServicingCarrier"), 80);
    lines->AddString(QStringLiteral("Notes"), 80);
    lines->AddString(QStringLiteral("ChainCode"), 2);
    lines->AddString(QStringLiteral("RecStatus"), 1);
    lines->Add(QStringLiteral("Booking_LinkNo"), ftLargeint);
    lines->Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    lines->Add(QStringLiteral("TravelCategory_LinkNo"), ftInteger);
    lines->Add(QStringLiteral("SortGross"), ftLargeint);
    lines->Add(QStringLiteral("ARCNo"), ftInteger);
    lines->AddString(QStringLiteral("RecLoc"), 6);
    lines->AddString(QStringLiteral("CityCode"), 3);
    lines->AddString(QStringLiteral("VoidBkg"), 1);
    lines->Add(QStringLiteral("GSTAmt"), ftLargeint);
    lines->Add(QStringLiteral("GSTRate"), ftInteger);
    lines->Add(QStringLiteral("IssueDate"), ftDate);
    // BGross and BCommAmt have the same type as Gross and CommAmt above, so the pairs can be
    // compared or subtracted without conversion.
    for (const char *name : {"BGross", "BCommAmt", "BGST", "CommVariance"})
        lines->Add(QString::fromLatin1(name), ftLargeint);
    lines->Add(QStringLiteral("BStartDate"), ftDate);
    lines->Add(QStringLiteral("BEndDate"), ftDate);
    for (const char *name : {"BCustName", "BConfirmNo", "BVendorName", "BNotes"})
        lines->AddString(QString::fromLatin1(name), 80);
    // Added to the lines only; the header gets no such call here.
    lines->AddAgencyLinkNo();
}

void TdmServerNewPegasusNPCRec::PerformReconciliation(const QDateTime &, qint32, qint32, qint32, bool, bool, bool, bool,
                                                      qint32)
{
}

void TdmServerNewPegasusNPCRec::BuildExistReconList(QString &, QString &)
{
}

void TdmServerNewPegasusNPCRec::ApplyPayment(const QDateTime &, qint32, qint32, qint64, qint32, const QString &,
                                             const QString &, qint32, qint64, qint32, qint32, qint32, qint32,
                                             const QString &, qint64, qint64, qint32, const QString &)
{
}
