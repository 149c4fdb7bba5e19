/*
 * Reads, saves and deletes one reservation card of an agency together with everything nested below
 * it. CreateVeskoFieldDefs describes the tree and attaches the hooks that run while changes are
 * saved; RunQuery fills the same tree with a series of statements. The hooks give new travelers
 * their keys, clean up below deleted rows, handle the payment number and keep the attachment
 * links. Most statements run through Exec on the shared queries m_read and m_work, so a result has
 * to be used up before the next statement on the same query.
 */
#include "reservation/server/TdmServerNewRescard.h"

#include "database/permissions/BaseUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/Exception.h"
#include "platform/dataset/RowStore.h"
#include "profiles/server/TdmServerNewAttachment.h"

#include <QHash>

VESKO_REGISTER_SERVER_MODULE(TdmServerNewRescard)

namespace
{
// Application type whose users are judged by their ResCardAccessRights when they view, save or
// delete a card. Other types go by UserAuthorization.
constexpr int kCustomerRelationship = 2000;
// Never read into the client's record: agency keys, the enciphered number
// and attachment data.
const QString kNotRead = QStringLiteral("agency_LinkNo,pay1CheckCCNoEncrypt,data");
// Start, commit and rollback of DoDummyRescardUpdate are all given this one label, which also
// opens its error message in the log.
const QString kDummyUpdate = QStringLiteral("DoDummyRescardUpdate");

// Reservations, their children, the card's own children and its
// attachments, each statement for one card of the agency.
const QString kCardReservations = QStringLiteral(
    "select RR.ReservationNo from RESCARDRESERVATION RR where RR.ResCard_LinkNo=:ResCardNo and "
    "RR.Agency_LinkNo=:AgencyNo");
// Like the reservation list above, this is placed as a subselect into the deletes of
// DeleteRescardRows. It must return a single column, and a statement that contains it must be
// given ResCardNo; the agency is added by Exec.
const QString kCardProviders = QStringLiteral(
    "select RPr.ProviderNo from ResCardProvider RPr join RESCARDRESERVATION RR on RR.ReservationNo=RPr.Reservation_LinkNo "
    "and RR.Agency_LinkNo=RPr.Agency_LinkNo where RR.ResCard_LinkNo=:ResCardNo and RR.Agency_LinkNo=:AgencyNo");

TField *Field(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }

// The nested rows of the current row, or none: opening the nested dataset
// of a row without rows would give it an empty table.
TClientDataSet *NestedRows(TClientDataSet &Ds, const char *Name)
{
    // An absent field and one that is not a nested dataset both give null, so callers need only
    // one test.
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    if (!f || f->DataType() != ftDataSet)
        return nullptr;
    // The stored cell is examined directly, before the nested dataset is touched. A cell without a
    // row store, with a null store or with zero rows counts as having nothing nested.
    const QVariant cell = Ds.GetFieldData(f->Index());
    if (cell.metaType() != QMetaType::fromType<TRowStorePtr>())
        return nullptr;
    const TRowStorePtr store = cell.value<TRowStorePtr>();
    if (!store || store->RowCount() == 0)
        return nullptr;
    // The rows belong to the current row of Ds. After moving Ds the function has to be called
    // again, as the loops in RemapRescardPassengerLinks do.
    return static_cast<TDataSetField *>(f)->NestedDataSet();
}
} // namespace

TdmServerNewRescard::TdmServerNewRescard()
    : m_attachment(std::make_unique<TdmServerNewAttachment>())
{
    // The text of this statement does not change, so it is set once here, and DoDummyRescardUpdate
    // only fills in the two numbers.
    DummyUpdateQuery.SetSQL(QStringLiteral(
        "UPDATE RESCARD SET DATECHANGEFLAG=1 WHERE RESCARDNO = :RESCARDNO AND AGENCY_LINKNO = :AGENCYNO"));
}

TdmServerNewRescard::~TdmServerNewRescard() = default;

void TdmServerNewRescard::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    // The attachment module runs its own statements while a card is saved, so it has to work on
    // the same database module as the card.
    m_attachment->SetDatabaseDM(Value);
}

void TdmServerNewRescard::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    // These are the queries this class adds to those of the base class. A new query member belongs
    // in this list too, or it would stay prepared after the others are released.
    for (TModuleQuery *q : {&InsertAttachmentRescard, &DummyUpdateQuery, &m_read, &m_work})
        q->Unprepare();
}

// Describes the tree of datasets: the card holds attachments, travelers, reservations,
// destinations and extra fields; a reservation holds amounts, providers, passengers and extra
// fields; a provider holds segments and passengers. The key definitions card, resKey and provKey
// are kept in local variables because the child datasets link to them, so a parent has to be
// described before its children. Names given to AddChild are also used by RunQuery and by the
// client, so they must match in all these places.
void TdmServerNewRescard::CreateVeskoFieldDefs(TVeskoFieldDefs &D)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(D);
    D.SetName(QStringLiteral("ResCard"));
    D.TableName = QStringLiteral("ResCard");
    D.TableAlias = QStringLiteral("R");
    D.Description = QStringLiteral("ResCard");
    D.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *card = D.AddGeneratorField(QStringLiteral("resCardNo"), QStringLiteral("RescardNo_Generator"));
    D.AddAgencyLinkNo();
    D.Add(QStringLiteral("profile_LinkNo"), ftLargeint)->Flags.Include(tffRequired);
    D.Add(QStringLiteral("status"), ftInteger);
    D.AddString(QStringLiteral("tripLocator"), 20);
    D.AddString(QStringLiteral("tripTitle"), 30);
    D.Add(QStringLiteral("createDate"), ftDate);
    D.AddString(QStringLiteral("destinationByRegion"), 30);
    D.AddString(QStringLiteral("tripSource"), 30);
    D.AddString(QStringLiteral("groupName"), 128);
    D.AddString(QStringLiteral("billToAddress"), 256);
    D.AddString(QStringLiteral("shipToAddress"), 256);
    D.AddString(QStringLiteral("resCycle"), 30);
    D.Add(QStringLiteral("createAgent_LinkNo"), ftLargeint);
    D.Add(QStringLiteral("branch_LinkNo"), ftInteger);
    D.Add(QStringLiteral("tripStartDate"), ftDate);
    D.Add(QStringLiteral("tripEndDate"), ftDate);
    D.AddString(QStringLiteral("useProfBillTo"), 1);
    D.AddString(QStringLiteral("useProfShipTo"), 1);
    D.Add(QStringLiteral("agentRemarks"), ftMemo);
    D.Add(QStringLiteral("clientFeedback"), ftMemo);
    D.Add(QStringLiteral("region_LinkNo"), ftLargeint);
    D.AddString(QStringLiteral("allowTrackForeignCurr"), 1)->DefaultValue = QStringLiteral("N");
    // Travelers need their final keys before the rows that point to them are written. Those rows
    // hold the traveler in resCardPassenger_LinkNo, a plain column and not a relation, so nothing
    // else in these definitions would put the new key there.
    D.OnBeforeUpdateDataRow = [this](TClientDataSet &Card) { RemapRescardPassengerLinks(Card); };
    // The card row goes through a handler of its own because deleting a card involves checks and
    // further tables; inserts and updates are passed on to the usual processing.
    D.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        ProcessRescardDelta(Delta, Kind, Defs, Applied);
    };

    // The attachment module's rows, linked to the card through AttachmentResCard.
    TVeskoFieldDefs *attach = D.AddChild(QStringLiteral("Attachment"));
    attach->TableName = QStringLiteral("Attachment");
    attach->TableAlias = QStringLiteral("A");
    // The attachment module supplies its own column list, so the card and the module describe an
    // attachment in the same way.
    TdmServerNewAttachment::AddAttachmentFields(*attach, nullptr);
    // This link is a column of AttachmentResCard, hence the alias AR. It is marked custom because
    // it does not belong to the Attachment table; ProcessRescardAttachmentDelta writes it.
    TVeskoFieldDef *attachLink = attach->AddRelation(QStringLiteral("resCard_LinkNo"), card);
    attachLink->TableAlias = QStringLiteral("AR");
    attachLink->Flags.Include(tffCustom);
    attach->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        ProcessRescardAttachmentDelta(Delta, Kind, Defs, Applied);
    };

    TVeskoFieldDefs *pass = D.AddChild(QStringLiteral("resPass"));
    // Kept for RemapRescardPassengerLinks, which needs these definitions to draw a key for a new
    // traveler.
    RescardPassengersFieldDefs = pass;
    pass->TableName = QStringLiteral("ResCardPassengers");
    pass->TableAlias = QStringLiteral("RPa");
    pass->AddGeneratorField(QStringLiteral("resCardPassengerNo"), QStringLiteral("RESCARDPASSENGERNO_GENERATOR"));
    pass->AddRelation(QStringLiteral("resCard_LinkNo"), card);
    pass->AddAgencyLinkNo();
    pass->AddRelation(QStringLiteral("passenger_LinkNo"), QStringLiteral("Passenger"), QStringLiteral("PassengerNo"));
    pass->AddString(QStringLiteral("passName"), 150);
    pass->AddString(QStringLiteral("passLastName"), 50);
    pass->AddString(QStringLiteral("passFirstName"), 50);
    pass->AddString(QStringLiteral("passType"), 10);
    pass->AddString(QStringLiteral("primaryPassenger"), 1);
    pass->AddString(QStringLiteral("middleName"), 50);
    pass->Add(QStringLiteral("sortNo"), ftInteger);
    // These names and the courtesy title are calculated: RunQuery takes them from the joined
    // Passenger record. The stored columns passFirstName, middleName and passLastName are separate
    // from them.
    for (const char *name : {"firstName", "middleInit", "lastName"})
        pass->AddString(QString::fromLatin1(name), 50, TVeskoFieldFlagsSet{tffCalculated});
    pass->AddString(QStringLiteral("courtesyTitle"), 15, TVeskoFieldFlagsSet{tffCalculated});

    TVeskoFieldDefs *res = D.AddChild(QStringLiteral("resvtn"));
    ReservationFieldDefs = res;
    res->TableName = QStringLiteral("ResCardReservation");
    res->TableAlias = QStringLiteral("RR");
    TVeskoFieldDef *resKey = res->AddGeneratorField(QStringLiteral("reservationNo"), QStringLiteral("RESERVATIONNO_GENERATOR"));
    res->AddRelation(QStringLiteral("resCard_LinkNo"), card);
    res->AddAgencyLinkNo();
    res->Add(QStringLiteral("vendor_LinkNo"), ftLargeint)->Flags.Include(tffRequired);
    res->Add(QStringLiteral("resDate"), ftDate);
    res->AddString(QStringLiteral("confirmationNumber"), 20);
    res->AddString(QStringLiteral("recordLocator"), 20);
    res->AddString(QStringLiteral("sourceOfBooking"), 25);
    // These totals start at 0 on a new reservation, while the two percentages below have no
    // default.
    for (const char *name : {"totalBase", "totalTax", "totalCommission"})
        res->Add(QString::fromLatin1(name), ftLargeint)->DefaultValue = QStringLiteral("0");
    for (const char *name : {"totalTaxPercent", "totalCommPercent"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->Add(QStringLiteral("startDate"), ftDate);
    res->Add(QStringLiteral("endDate"), ftDate);
    for (const char *name : {"duration", "noOfUnits", "noOfPax", "chargedAs"})
        res->Add(QString::fromLatin1(name), ftInteger);
    res->AddString(QStringLiteral("status"), 20);
    res->Add(QStringLiteral("depositDueDate"), ftDate);
    res->Add(QStringLiteral("finalPymntDueDate"), ftDate);
    res->Add(QStringLiteral("ondrevia_LinkNo"), ftLargeint);
    res->Add(QStringLiteral("lastModifiedDate"), ftDateTime);
    res->AddString(QStringLiteral("issuedThroughARC"), 1);
    res->AddString(QStringLiteral("validAL"), 3);
    for (const char *name : {"tax1Amt", "tax2Amt", "tax3Amt", "tax4Amt", "tax1Rate", "tax2Rate", "tax3Rate", "tax4Rate"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->AddString(QStringLiteral("printIndicator"), 1);
    res->Add(QStringLiteral("sortNo"), ftInteger);
    res->AddString(QStringLiteral("includeGST"), 1);
    for (const char *name : {"clientGSTAmt", "clientGSTRate", "commGSTAmt", "commGSTRate"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->Add(QStringLiteral("resConfStatus_LinkNo"), ftInteger)->DefaultValue = QStringLiteral("2");
    res->AddString(QStringLiteral("invoiceOutOfQMP"), 1);
    res->AddString(QStringLiteral("allowMultiCurrency"), 1);
    res->AddString(QStringLiteral("vendorCurrency"), 3);
    for (const char *name : {"vendorBaseAmt", "vendorTaxAmt", "vendorTaxRate", "vendorCommAmt", "vendorCommRate",
                             "agencyConvRate"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->AddString(QStringLiteral("clientCurrency"), 3);
    for (const char *name : {"clientConvRate", "clientBaseAmt", "clientTaxAmt", "clientTaxRate", "clientCommAmt",
                             "clientCommRate", "inventoryInstance_LinkNo", "calcTotalBase", "calcTotalTax",
                             "calcTotalComm", "calcTotalGST", "CalcTotalFare", "homeHost_LinkNo"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->AddString(QStringLiteral("inter_LinkCode"), 1);
    res->Add(QStringLiteral("highFare"), ftLargeint);
    res->Add(QStringLiteral("lowFare"), ftLargeint);
    res->AddString(QStringLiteral("fareCode"), 6);
    res->Add(QStringLiteral("adjustmentType"), ftInteger);
    for (const char *name : {"adjustmentAmt", "adjustmentRate", "calcTotalAdjustment", "calcTotalAfterAdjust", "pay1TAmt"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->Add(QStringLiteral("pay1PayMethod_LinkNo"), ftInteger);
    // Written only by the card-number rule after the row.
    res->AddString(QStringLiteral("pay1CheckCCNo"), 35, TVeskoFieldFlagsSet{tffCustom});
    res->AddString(QStringLiteral("promoID"), 20);
    res->Add(QStringLiteral("itemizePrintOption"), ftInteger);
    res->AddString(QStringLiteral("plusAppTaxes"), 1);
    res->Add(QStringLiteral("agentRemarks"), ftMemo);
    res->Add(QStringLiteral("invoiceRemarks"), ftMemo);
    // This column is listed in kNotRead, so the statements of RunQuery leave it out. It is marked
    // custom because EncryptPay1CheckCCNo writes it after the row itself.
    res->AddEncryptedField(QStringLiteral("pay1CheckCCNoEncrypt"))->Flags.Include(tffCustom);
    res->AddString(QStringLiteral("ondreviaCreated"), 1);
    // Tells whether the number came in already masked. It takes only N or Y, starts as N and, like
    // the number, is written by EncryptPay1CheckCCNo.
    TVeskoFieldDef *masked = res->AddString(QStringLiteral("CCDataMasked"), 1, TVeskoFieldFlagsSet{tffCustom});
    masked->CheckValueList = QStringLiteral("N,Y");
    masked->DefaultValue = QStringLiteral("N");
    for (const char *name : {"clientQSTAmt", "clientQSTRate", "commQSTAmt", "commQSTRate"})
        res->Add(QString::fromLatin1(name), ftLargeint);
    res->AddString(QStringLiteral("groupID"), 128);
    res->AddString(QStringLiteral("groupRateCode"), 128);
    res->Add(QStringLiteral("travelCategory_LinkNo"), ftInteger)->Flags.Include(tffRequired);
    // The name is looked up through vendor_LinkNo and is read-only. To change the vendor, change
    // the link; a new text in this field is not stored.
    res->AddString(QStringLiteral("vendorName"), 150, QString(),
                   QStringLiteral("(SELECT NAME FROM PROFILE WHERE PROFILENO=RR.VENDOR_LINKNO AND "
                                  "AGENCY_LINKNO=RR.AGENCY_LINKNO)"))
        ->Flags.Include(tffReadOnly);
    // Runs after the reservation row has been processed. A deleted reservation takes its dependent
    // rows with it; for an inserted or updated one the payment number is written as a second step.
    res->OnAfterProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &) {
        if (Kind == ukDelete) {
            // The key is taken from the old values, which identify the row as it was stored.
            const qint64 key = FieldValueOfKind(*Field(Delta, "reservationNo"), fvtOld).toLongLong();
            const QString byReservation = QStringLiteral("Reservation_LinkNo=:ResNo and Agency_LinkNo=:AgencyNo");
            const QString providers = QStringLiteral(
                "select ProviderNo from ResCardProvider where Reservation_LinkNo=:ResNo and Agency_LinkNo=:AgencyNo");
            // The order matters. Segments and provider passengers are found through
            // ResCardProvider, so they go while the providers still exist. With the providers
            // deleted first, the subselect would return nothing and those rows would stay behind.
            for (const QString &sql :
                 {QStringLiteral("delete from ResCardSegment where Agency_LinkNo=:AgencyNo and Provider_LinkNo in (%1)")
                      .arg(providers),
                  QStringLiteral("delete from ResProvPassengers where Agency_LinkNo=:AgencyNo and Provider_LinkNo in (%1)")
                      .arg(providers),
                  QStringLiteral("delete from ResCardProvider where ") + byReservation,
                  QStringLiteral("delete from ResCardAmount where ") + byReservation,
                  QStringLiteral("delete from ResrvtnPassengers where ") + byReservation,
                  QStringLiteral("delete from ResCardMoreField where ") + byReservation})
                Exec(m_work, sql, {{QStringLiteral("ResNo"), key}});
            return;
        }
        // Must follow the row itself: the method updates the stored reservation by its key and
        // throws unless exactly one row is hit, which could not succeed before a new reservation
        // is inserted.
        EncryptPay1CheckCCNo(Delta, Kind);
    };

    TVeskoFieldDefs *amount = res->AddChild(QStringLiteral("resvtnAmt"));
    amount->TableName = QStringLiteral("ResCardAmount");
    amount->TableAlias = QStringLiteral("RA");
    amount->AddGeneratorField(QStringLiteral("amountNo"), QStringLiteral("AMOUNTNO_GENERATOR"));
    amount->AddRelation(QStringLiteral("reservation_LinkNo"), resKey);
    amount->AddAgencyLinkNo();
    amount->AddString(QStringLiteral("passenger"), 40);
    amount->AddString(QStringLiteral("description"), 100);
    amount->AddString(QStringLiteral("plusMinus"), 1);
    for (const char *name : {"taxPercent", "commPercent", "qty"})
        amount->Add(QString::fromLatin1(name), ftInteger);
    amount->AddString(QStringLiteral("remarks"), 500);
    // Amount lines hold these three values as floating point, while the columns of the same names
    // on providers and reservation passengers are large integers.
    for (const char *name : {"base", "tax", "commission"})
        amount->Add(QString::fromLatin1(name), ftFloat);
    amount->Add(QStringLiteral("travelCategory_LinkNo"), ftInteger);
    amount->AddString(QStringLiteral("printRemOnInv"), 1);
    amount->Add(QStringLiteral("sortNo"), ftInteger);
    // The category's name is read through the line's travelCategory_LinkNo and is not written
    // back.
    amount->AddString(QStringLiteral("travelCategory"), 40, QString(),
                      QStringLiteral("(select TravelCategory from TravelCategory where TravelCategoryNo = "
                                     "RA.TravelCategory_LinkNo)"))
        ->Flags.Include(tffReadOnly);

    TVeskoFieldDefs *prov = res->AddChild(QStringLiteral("resvtnProv"));
    RescardProviderFieldDefs = prov;
    prov->TableName = QStringLiteral("ResCardProvider");
    prov->TableAlias = QStringLiteral("RPr");
    TVeskoFieldDef *provKey = prov->AddGeneratorField(QStringLiteral("providerNo"), QStringLiteral("PROVIDERNO_GENERATOR"));
    prov->AddRelation(QStringLiteral("reservation_LinkNo"), resKey);
    prov->AddAgencyLinkNo();
    prov->Add(QStringLiteral("travelCategory_LinkNo"), ftInteger);
    prov->Add(QStringLiteral("startDate"), ftDate);
    prov->Add(QStringLiteral("endDate"), ftDate);
    prov->Add(QStringLiteral("base"), ftLargeint);
    prov->Add(QStringLiteral("tax"), ftLargeint);
    prov->Add(QStringLiteral("taxPercent"), ftInteger);
    prov->Add(QStringLiteral("commission"), ftLargeint);
    prov->Add(QStringLiteral("commPercent"), ftInteger);
    // Each pair is a column name and its greatest length, so addrZip takes up to 12 characters.
    const std::pair<const char *, int> address[] = {{"addrLine1", 50}, {"addrLine2", 50}, {"addrCity", 30},
                                                    {"addrState", 15}, {"addrZip", 12},   {"addrCountry", 20},
                                                    {"addrPhone", 40}, {"addrFax", 40},   {"category", 40},
                                                    {"description", 256}};
    for (const auto &[name, size] : address)
        prov->AddString(QString::fromLatin1(name), size);
    prov->Add(QStringLiteral("deductibles"), ftInteger);
    prov->Add(QStringLiteral("maxCoverege"), ftInteger);
    prov->AddString(QStringLiteral("shipDeck"), 20);
    prov->AddString(QStringLiteral("cabinRoom"), 20);
    prov->AddString(QStringLiteral("dining"), 30);
    prov->AddString(QStringLiteral("smoking"), 1);
    prov->Add(QStringLiteral("startTime"), ftDateTime);
    prov->Add(QStringLiteral("endTime"), ftDateTime);
    const std::pair<const char *, int> travel[] = {
        {"serviceProviderName", 150}, {"serviceProviderCode", 8}, {"flightNo", 10},    {"departCityCode", 3},
        {"departCityName", 80},       {"arriveCityCode", 3},      {"arriveCityName", 80}, {"connectingFlight", 1},
        {"aircraftType", 15},         {"mealService", 35},        {"flightLength", 6}};
    for (const auto &[name, size] : travel)
        prov->AddString(QString::fromLatin1(name), size);
    prov->Add(QStringLiteral("checkInTime"), ftDateTime);
    prov->AddString(QStringLiteral("checkInTerminal"), 20);
    prov->AddString(QStringLiteral("checkOutTerminal"), 20);
    prov->Add(QStringLiteral("segmentMileage"), ftInteger);
    prov->AddString(QStringLiteral("aircraftLocator"), 12);
    prov->Add(QStringLiteral("noOfStops"), ftInteger);
    prov->AddString(QStringLiteral("miscellaneous"), 128);
    prov->Add(QStringLiteral("sortNo"), ftInteger);
    prov->AddString(QStringLiteral("ticketDesig"), 25);
    prov->AddString(QStringLiteral("printProvAddr"), 1);
    prov->AddString(QStringLiteral("sortItinByDate"), 1);
    prov->Add(QStringLiteral("agentRemarks"), ftMemo);
    prov->Add(QStringLiteral("clientFeedback"), ftMemo);
    prov->AddString(QStringLiteral("bedding"), 128);
    // Needed when a provider is removed from a reservation that stays: its segments and passengers
    // are deleted by the provider's old key. When the whole reservation goes, the reservation's
    // own hook clears these tables.
    prov->OnAfterProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &) {
        if (Kind != ukDelete)
            return;
        const QVariant key = FieldValueOfKind(*Field(Delta, "providerNo"), fvtOld);
        for (const char *table : {"ResCardSegment", "ResProvPassengers"})
            Exec(m_work,
                 QStringLiteral("delete from %1 where Provider_LinkNo=:ProvNo and Agency_LinkNo=:AgencyNo")
                     .arg(QLatin1String(table)),
                 {{QStringLiteral("ProvNo"), key}});
    };

    TVeskoFieldDefs *seg = prov->AddChild(QStringLiteral("provItin"));
    seg->TableName = QStringLiteral("ResCardSegment");
    seg->TableAlias = QStringLiteral("RS");
    seg->AddGeneratorField(QStringLiteral("resCardSegmentNo"), QStringLiteral("RESCARDSEGMENTNO_GENERATOR"));
    seg->AddRelation(QStringLiteral("provider_LinkNo"), provKey);
    seg->AddAgencyLinkNo();
    seg->Add(QStringLiteral("segmentNo"), ftInteger);
    seg->Add(QStringLiteral("startDateTime"), ftDateTime);
    seg->AddString(QStringLiteral("startCity"), 3);
    seg->Add(QStringLiteral("endDateTime"), ftDateTime);
    seg->AddString(QStringLiteral("endCity"), 3);
    seg->AddString(QStringLiteral("airFlightNumber"), 10);
    seg->AddString(QStringLiteral("airIsConnection"), 1);
    seg->AddString(QStringLiteral("airClass"), 10);
    seg->AddString(QStringLiteral("airFareBasis"), 20);
    seg->Add(QStringLiteral("segmentFare"), ftInteger);
    seg->AddString(QStringLiteral("seatNumber"), 8);
    seg->AddString(QStringLiteral("startCityName"), 80);
    seg->AddString(QStringLiteral("endCityName"), 80);
    seg->AddString(QStringLiteral("description"), 256);
    seg->Add(QStringLiteral("sortNo"), ftInteger);

    TVeskoFieldDefs *provPass = prov->AddChild(QStringLiteral("provPass"));
    ResProvPassengersFieldDefs = provPass;
    provPass->TableName = QStringLiteral("ResProvPassengers");
    provPass->TableAlias = QStringLiteral("RPP");
    provPass->AddGeneratorField(QStringLiteral("provPassengerNo"), QStringLiteral("PROVPASSENGERNO_GENERATOR"));
    provPass->AddRelation(QStringLiteral("provider_LinkNo"), provKey);
    provPass->AddAgencyLinkNo();
    // Points to a traveler of the card, not to a Passenger record. For a traveler added in the
    // same save it can hold a temporary number of zero or less until RemapRescardPassengerLinks
    // replaces it.
    provPass->Add(QStringLiteral("resCardPassenger_LinkNo"), ftLargeint);
    provPass->AddString(QStringLiteral("seatNo"), 4);
    provPass->AddString(QStringLiteral("seatType"), 20);
    provPass->AddString(QStringLiteral("fareBasis"), 20);
    provPass->Add(QStringLiteral("segmentFare"), ftInteger);
    provPass->AddString(QStringLiteral("classOfService"), 20);
    provPass->AddString(QStringLiteral("status"), 20);
    provPass->AddString(QStringLiteral("classOfSvcCode"), 2);
    provPass->Add(QStringLiteral("sortNo"), ftInteger);
    provPass->Add(QStringLiteral("segmentInfo"), ftMemo);
    // Calculated, because the name comes from the joined traveler: RunQuery selects it as PassName
    // beside the stored columns.
    provPass->AddString(QStringLiteral("passName"), 150, TVeskoFieldFlagsSet{tffCalculated});

    TVeskoFieldDefs *resPass = res->AddChild(QStringLiteral("resvtnPass"));
    ResrvtnPassengersFieldDefs = resPass;
    resPass->TableName = QStringLiteral("ResrvtnPassengers");
    resPass->TableAlias = QStringLiteral("RRP");
    resPass->AddGeneratorField(QStringLiteral("resrvtnPassengerNo"), QStringLiteral("RESRVTNPASSENGERNO_GENERATOR"));
    resPass->AddRelation(QStringLiteral("reservation_LinkNo"), resKey);
    resPass->AddAgencyLinkNo();
    // Same kind of link as in provPass, and repointed in the same way when the traveler is new.
    resPass->Add(QStringLiteral("resCardPassenger_LinkNo"), ftLargeint);
    resPass->AddString(QStringLiteral("startTicketNumber"), 15);
    resPass->AddString(QStringLiteral("endTicketNumber"), 15);
    for (const char *name : {"base", "tax", "commission"})
        resPass->Add(QString::fromLatin1(name), ftLargeint);
    resPass->AddString(QStringLiteral("fareLatter"), 500);
    resPass->AddString(QStringLiteral("fareRemarks"), 500);
    for (const char *name : {"tax1Amt", "tax2Amt", "tax3Amt", "tax4Amt", "tax1Rate", "tax2Rate", "tax3Rate", "tax4Rate"})
        resPass->Add(QString::fromLatin1(name), ftLargeint);
    resPass->AddString(QStringLiteral("includeGST"), 1);
    for (const char *name : {"clientGSTAmt", "clientGSTRate", "commGSTAmt", "commGSTRate", "commPercent",
                             "inventoryInstance_LinkNo", "highFare", "lowFare"})
        resPass->Add(QString::fromLatin1(name), ftLargeint);
    resPass->AddString(QStringLiteral("fareCode"), 6);
    resPass->Add(QStringLiteral("adjustmentType"), ftInteger);
    resPass->Add(QStringLiteral("adjustmentAmt"), ftLargeint);
    resPass->Add(QStringLiteral("adjustmentRate"), ftLargeint);
    resPass->AddString(QStringLiteral("eTicketInd"), 1);
    resPass->Add(QStringLiteral("sortNo"), ftInteger);
    for (const char *name : {"vendorBase", "vendorTax", "vendorTaxRate", "vendorComm", "vendorCommRate", "taxPercent"})
        resPass->Add(QString::fromLatin1(name), ftLargeint);
    // These three come from the joined traveler and Passenger rows and have no column in
    // ResrvtnPassengers.
    resPass->Add(QStringLiteral("passenger_LinkNo"), ftLargeint, TVeskoFieldFlagsSet{tffCalculated});
    resPass->AddString(QStringLiteral("passName"), 150, TVeskoFieldFlagsSet{tffCalculated});
    resPass->AddString(QStringLiteral("middleName"), 50, TVeskoFieldFlagsSet{tffCalculated});

    // A reservation's extra fields also name the card they belong to.
    TVeskoFieldDefs *resMore = res->AddChild(QStringLiteral("resvtnMF"));
    resMore->TableName = QStringLiteral("ResCardMoreField");
    resMore->TableAlias = QStringLiteral("RMF");
    resMore->AddGeneratorField(QStringLiteral("resCardMoreFieldNo"), QStringLiteral("RESCARDMOREFIELDNO_GEN"));
    resMore->Add(QStringLiteral("resCardMoreFieldCat_LinkNo"), ftInteger);
    resMore->AddRelation(QStringLiteral("resCard_LinkNo"), card);
    resMore->AddRelation(QStringLiteral("reservation_LinkNo"), resKey);
    resMore->AddAgencyLinkNo();
    resMore->AddString(QStringLiteral("fieldValue"), 80);
    resMore->AddString(QStringLiteral("printOnInvoice"), 1);

    TVeskoFieldDefs *dest = D.AddChild(QStringLiteral("dest"));
    dest->TableName = QStringLiteral("ResCardDestination");
    dest->TableAlias = QStringLiteral("RD");
    dest->AddGeneratorField(QStringLiteral("resCardDestinationNo"), QStringLiteral("RESCARDDESTINATIONNO_GEN"));
    dest->AddRelation(QStringLiteral("resCard_LinkNo"), card);
    dest->AddAgencyLinkNo();
    dest->AddString(QStringLiteral("destination"), 80);

    // Works on the same table as resvtnMF and draws its keys from the same generator, so the two
    // sets of rows cannot collide. The difference is the reservation link: a relation to the
    // parent there, a plain column here. RunQuery keeps the sets apart by reading only rows whose
    // reservation link is null or 0 into this one.
    TVeskoFieldDefs *more = D.AddChild(QStringLiteral("moreField"));
    more->TableName = QStringLiteral("ResCardMoreField");
    more->TableAlias = QStringLiteral("RMF");
    more->AddGeneratorField(QStringLiteral("resCardMoreFieldNo"), QStringLiteral("RESCARDMOREFIELDNO_GEN"));
    more->Add(QStringLiteral("resCardMoreFieldCat_LinkNo"), ftInteger);
    more->AddRelation(QStringLiteral("resCard_LinkNo"), card);
    more->Add(QStringLiteral("reservation_LinkNo"), ftLargeint);
    more->AddAgencyLinkNo();
    more->AddString(QStringLiteral("fieldValue"), 80);
    more->AddString(QStringLiteral("printOnInvoice"), 1);
}

// Builds the column list of one dataset for a select; an empty ChildName stands for the card
// itself. The names in kNotRead are left out in any case, and further names can be added:
// excluding passName gives the list agency_LinkNo,pay1CheckCCNoEncrypt,data,passName.
QString TdmServerNewRescard::Columns(const QString &ChildName, const QString &ExcludeNames)
{
    QString exclude = kNotRead;
    if (!ExcludeNames.isEmpty())
        exclude += QLatin1Char(',') + ExcludeNames;
    return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(VeskoFieldDefs(), ChildName, true, QString(), QString(), exclude));
}

// Runs one statement and files its rows into the tree under the card. Each entry of Levels names a
// nested dataset and its key column, from the outermost inward, as in "resvtn,reservationNo". The
// result therefore has to carry resCardNo and the key of each level, which is why the later
// statements rename ResCard_LinkNo to ResCardNo.
void TdmServerNewRescard::ReadLevels(const QString &SQL, const QStringList &Levels, const QString &ExcludeCols)
{
    RunMasterDetailQuery(SQL, QStringLiteral("resCardNo"), Levels, ExcludeCols, false, true);
}

// Loads the card in steps. The first statement brings the card with its reservations, providers
// and segments; the following ones add the card's other children and then the remaining children
// of the reservations and providers. The first has to run before the others, because they attach
// their rows to a card, reservation or provider that is already there.
void TdmServerNewRescard::RunQuery()
{
    // With no card number nothing is read, and the rights are not checked either.
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Application type 1 may view without a further test. The customer-relationship program asks
    // for the read right, and the other types need authorization 2.
    const bool allowed = dm.AppType() == 1
                         || (dm.AppType() == kCustomerRelationship
                                 ? dm.QMUserPermissions().ResCardAccessRights.testFlag(TSecAccessType::atRead)
                                 : dm.UserAuthorization() == 2);
    if (!allowed)
        throw EViewPermissionException(QStringLiteral("No permission to view res cards."));

    // Columns the statements select themselves, or never.
    const QString calculated =
        kNotRead + QStringLiteral(",firstName,middleInit,lastName,courtesyTitle,passenger_LinkNo,passName,middleName");
    // Left joins keep a card without reservations, a reservation without providers and a provider
    // without segments in the result. The upper rows are repeated for each lower one: 2
    // reservations with one provider each and 3 segments per provider give 6 rows, which the
    // levels fold back into one card, two reservations, two providers and six segments.
    ReadLevels(QStringLiteral("select RR.ReservationNo, RPr.ProviderNo, RS.ResCardSegmentNo, %1, %2, %3, %4 from ResCard R "
                              "left join ResCardReservation RR on RR.ResCard_LinkNo=R.ResCardNo and "
                              "RR.Agency_LinkNo=R.Agency_LinkNo "
                              "left join ResCardProvider RPr on RPr.Reservation_LinkNo=RR.ReservationNo and "
                              "RPr.Agency_LinkNo=RR.Agency_LinkNo "
                              "left join ResCardSegment RS on RS.Provider_LinkNo=RPr.ProviderNo and "
                              "RS.Agency_LinkNo=RPr.Agency_LinkNo "
                              "where R.ResCardNo=:RecNo AND R.Agency_LinkNo=:Agency_LinkNo")
                   .arg(Columns(QString()), Columns(QStringLiteral("resvtn")), Columns(QStringLiteral("resvtnProv")),
                        Columns(QStringLiteral("provItin"))),
               {QStringLiteral("resvtn,reservationNo"), QStringLiteral("resvtnProv,providerNo"),
                QStringLiteral("provItin,resCardSegmentNo")},
               kNotRead);
    // No row means that the card does not exist or belongs to another agency, since the statement
    // tests both. There is nothing to attach children to, so the load ends here without an error.
    TClientDataSet &card = MainCDSQuery();
    if (!card.Active() || card.IsEmpty())
        return;

    ReadLevels(QStringLiteral("select AR.ResCard_LinkNo ResCardNo, A.AttachNo, %1 from AttachmentResCard AR "
                              "join Attachment A on AR.Attachment_LinkNo=A.AttachNo and A.Agency_LinkNo=AR.Agency_LinkNo "
                              "Where AR.ResCard_LinkNo=:RecNo AND AR.Agency_LinkNo=:Agency_LinkNo")
                   .arg(Columns(QStringLiteral("Attachment"))),
               {QStringLiteral("Attachment,attachNo")}, calculated);
    // The card's own extra fields: a reservation's are read under the reservation.
    ReadLevels(QStringLiteral("select RMF.ResCard_LinkNo ResCardNo, %1 from ResCardMoreField RMF where "
                              "RMF.ResCard_LinkNo=:RecNo AND RMF.Agency_LinkNo=:Agency_LinkNo AND "
                              "coalesce(RMF.Reservation_LinkNo, 0)=0")
                   .arg(Columns(QStringLiteral("moreField"))),
               {QStringLiteral("moreField,resCardMoreFieldNo")}, calculated);
    ReadLevels(QStringLiteral("select RD.ResCard_LinkNo ResCardNo, %1 from ResCardDestination RD where "
                              "RD.ResCard_LinkNo=:RecNo AND RD.Agency_LinkNo=:Agency_LinkNo")
                   .arg(Columns(QStringLiteral("dest"))),
               {QStringLiteral("dest,resCardDestinationNo")}, calculated);
    // The left join keeps travelers that have no Passenger record; their calculated names are then
    // null, while the names stored on the card are still read.
    ReadLevels(QStringLiteral("select RPa.ResCard_LinkNo ResCardNo, RPa.ResCardPassengerNo, %1, P.FIRSTNAME, "
                              "P.MIDDLEINIT, P.LASTNAME, P.COURTESYTITLE from ResCardPassengers RPa "
                              "left join Passenger P on RPa.Passenger_Linkno=P.PassengerNo and "
                              "P.Agency_LinkNo=RPa.Agency_LinkNo "
                              "where RPa.ResCard_LinkNo=:RecNo AND RPa.Agency_LinkNo=:Agency_LinkNo")
                   .arg(Columns(QStringLiteral("resPass"))),
               {QStringLiteral("resPass,resCardPassengerNo")}, kNotRead);

    // The four statements below start from the card's reservations, so without any they could not
    // return a row and are skipped.
    if (!NestedRows(card, "resvtn"))
        return;
    const QString byCard = QStringLiteral(" where RR.ResCard_LinkNo=:RecNo AND RR.Agency_LinkNo=:Agency_LinkNo");
    // Coalesce prefers the Passenger record and falls back on the card: with a linked passenger
    // the name is P.Name, and without one it is the passName typed for the traveler. The left
    // joins keep a reservation passenger whose traveler or Passenger record cannot be found.
    ReadLevels(QStringLiteral("select RR.ResCard_LinkNo ResCardNo, RR.ReservationNo, %1, RPa.Passenger_LinkNo, "
                              "RRP.ResrvtnPassengerNo, Coalesce(P.Name, RPa.PassName) PassName, "
                              "Coalesce(P.MiddleInit, RPa.MiddleName) MiddleName from ResCardReservation RR "
                              "join ResrvtnPassengers RRP on RRP.Reservation_LinkNo=RR.ReservationNo and "
                              "RRP.Agency_LinkNo=RR.Agency_LinkNo "
                              "left join ResCardPassengers RPa on RPa.ResCardPassengerNo=RRP.ResCardPassenger_LinkNo "
                              "and RPa.Agency_LinkNo=RRP.Agency_LinkNo "
                              "left join Passenger P on RPa.Passenger_Linkno=P.PassengerNo and "
                              "P.Agency_LinkNo=RPa.Agency_LinkNo")
                       .arg(Columns(QStringLiteral("resvtnPass"))) +
                   byCard,
               {QStringLiteral("resvtn,reservationNo"), QStringLiteral("resvtnPass,resrvtnPassengerNo")}, kNotRead);
    // An inner join is enough, because the first statement has already loaded the reservations;
    // one without amounts simply adds nothing here.
    ReadLevels(QStringLiteral("select RR.ResCard_LinkNo ResCardNo, RR.ReservationNo, RA.AmountNo, %1 from "
                              "ResCardReservation RR join ResCardAmount RA on RA.Reservation_LinkNo=RR.ReservationNo and "
                              "RA.Agency_LinkNo=RR.Agency_LinkNo")
                       .arg(Columns(QStringLiteral("resvtnAmt"))) +
                   byCard,
               {QStringLiteral("resvtn,reservationNo"), QStringLiteral("resvtnAmt,amountNo")}, calculated);
    // Starts from the reservations of the card, so the card's own extra fields, which have no
    // reservation, are not read a second time.
    ReadLevels(QStringLiteral("select RR.ResCard_LinkNo ResCardNo, RR.ReservationNo, RMF.ResCardMoreFieldNo, %1 from "
                              "ResCardReservation RR join ResCardMoreField RMF on RMF.Reservation_LinkNo=RR.ReservationNo "
                              "and RMF.Agency_LinkNo=RR.Agency_LinkNo")
                       .arg(Columns(QStringLiteral("resvtnMF"))) +
                   byCard,
               {QStringLiteral("resvtn,reservationNo"), QStringLiteral("resvtnMF,resCardMoreFieldNo")}, calculated);
    // Three levels deep: ReservationNo and ProviderNo are selected so that each passenger row
    // finds the reservation and provider loaded by the first statement.
    ReadLevels(QStringLiteral("select RR.ResCard_LinkNo ResCardNo, RR.ReservationNo, RPr.ProviderNo, RPP.ProvPassengerNo, "
                              "%1, Coalesce(P.Name, RPa.PassName) PassName from ResCardReservation RR "
                              "join ResCardProvider RPr on RPr.Reservation_LinkNo=RR.ReservationNo and "
                              "RPr.Agency_LinkNo=RR.Agency_LinkNo "
                              "join ResProvPassengers RPP on RPP.Provider_LinkNo=RPr.ProviderNo and "
                              "RPP.Agency_LinkNo=RPr.Agency_LinkNo "
                              "left join ResCardPassengers RPa on RPa.ResCardPassengerNo=RPP.ResCardPassenger_LinkNo "
                              "and RPa.Agency_LinkNo=RPP.Agency_LinkNo "
                              "left join Passenger P on RPa.Passenger_Linkno=P.PassengerNo and "
                              "P.Agency_LinkNo=RPa.Agency_LinkNo")
                       .arg(Columns(QStringLiteral("provPass"))) +
                   byCard,
               {QStringLiteral("resvtn,reservationNo"), QStringLiteral("resvtnProv,providerNo"),
                QStringLiteral("provPass,provPassengerNo")},
               kNotRead);
}

// Runs one statement on the given query, replacing whatever it held before. The agency is bound
// here, so callers pass only their own values. A writing statement returns the number of rows it
// changed; a reading one is left open for the caller and returns 0, which says nothing about
// whether rows were found.
qint64 TdmServerNewRescard::Exec(TModuleQuery &Query, const QString &SQL, const QVariantMap &Params)
{
    Query.SetSQL(ExpandMacros(SQL));
    for (auto it = Params.begin(); it != Params.end(); ++it)
        Query.SetParam(it.key(), it.value());
    SetAgencyParam(Query);
    LogQueryStart(Query);
    LogQueryParams(Query);
    if (Query.Writes)
        return ExecuteQuery(Query);
    OpenQuery(Query, false);
    return 0;
}

void TdmServerNewRescard::PrepareUpdateQueries()
{
    TdmServerBaseUpdateDataset::PrepareUpdateQueries();
    // The attachment module is used in the middle of saving a card, so its statements have to be
    // prepared along with the card's.
    m_attachment->PrepareUpdateQueries();
    InsertAttachmentRescard.SetSQL(QStringLiteral(
        "insert into AttachmentResCard (Attachment_LinkNo, Rescard_LinkNo, Agency_LinkNo) values (:Attachment_LinkNo, "
        ":Rescard_LinkNo, :Agency_LinkNo)"));
}

void TdmServerNewRescard::BeginApplyUpdates()
{
    // Refused before the transaction starts, so nothing is left open.
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Authorization 0 is enough for inserting and updating, while CheckDeleteRight asks for 2. A
    // save that deletes the card passes this test and is then judged again in
    // InternalDeleteRecord.
    const bool allowed = dm.AppType() == kCustomerRelationship
                             ? dm.QMUserPermissions().ResCardAccessRights.testFlag(TSecAccessType::atWrite)
                             : dm.UserAuthorization() == 0 || dm.UserAuthorization() == 2;
    if (!allowed)
        throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update res cards."));
    TdmServerBaseUpdateDataset::BeginApplyUpdates();
}

// Gives new travelers their database keys and carries these over to the reservation and provider
// passengers that refer to them. Suppose a new traveler has the temporary number -1 and the
// generator returns 501: the rows in resvtnPass and provPass that link to -1 are changed to 501.
// Links to travelers already stored are above zero and stay as they are.
void TdmServerNewRescard::RemapRescardPassengerLinks(TClientDataSet &Card)
{
    TClientDataSet *travelers = NestedRows(Card, "resPass");
    if (!travelers)
        return;
    QHash<qint64, qint64> keys;
    for (travelers->First(); !travelers->Eof(); travelers->Next()) {
        // Only inserted travelers can carry a temporary number; the others already have a key in
        // the database.
        if (travelers->UpdateStatus() != usInserted)
            continue;
        TField *key = Field(*travelers, "resCardPassengerNo");
        // A null key is treated as 0. Anything above zero is taken as a real key and left alone.
        const qint64 temporary = key->IsNull() ? 0 : key->AsLargeInt();
        if (temporary > 0)
            continue;
        // The temporary number is the lookup key, and a repeated one would overwrite the earlier
        // entry, so new travelers must have distinct numbers within a card.
        keys.insert(temporary, AssignGeneratorValue(*travelers, QStringLiteral("resCardPassengerNo"),
                                                    *RescardPassengersFieldDefs));
    }
    // The cursor goes back to the first row on both paths, so whoever reads the travelers next
    // does not start at the end.
    travelers->First();
    if (keys.isEmpty())
        return;
    // Walks one set of passenger rows and replaces the temporary traveler numbers it finds.
    auto repoint = [&](TClientDataSet &Rows) {
        for (Rows.First(); !Rows.Eof(); Rows.Next()) {
            if (Rows.UpdateStatus() == usDeleted)
                continue;
            TField *link = Field(Rows, "resCardPassenger_LinkNo");
            // The last test matters: for a number that is not in the hash, value() would return 0,
            // and the link would be overwritten with it.
            if (link->IsNull() || link->AsLargeInt() > 0 || !keys.contains(link->AsLargeInt()))
                continue;
            const qint64 key = keys.value(link->AsLargeInt());
            Rows.Edit();
            link->SetAsLargeInt(key);
            Rows.Post();
        }
        Rows.First();
    };
    TClientDataSet *reservations = NestedRows(Card, "resvtn");
    if (!reservations)
        return;
    // Reservations that are being deleted are passed over with everything below them, as none of
    // their rows will be written with a link.
    for (reservations->First(); !reservations->Eof(); reservations->Next()) {
        if (reservations->UpdateStatus() == usDeleted)
            continue;
        // The nested rows belong to the current reservation, so they are fetched anew on each turn
        // of the loop and may be null.
        if (TClientDataSet *rows = NestedRows(*reservations, "resvtnPass"))
            repoint(*rows);
        TClientDataSet *providers = NestedRows(*reservations, "resvtnProv");
        if (!providers)
            continue;
        // Provider passengers sit one level deeper, so the providers are walked in the same way,
        // again without the deleted ones.
        for (providers->First(); !providers->Eof(); providers->Next())
            if (providers->UpdateStatus() != usDeleted)
                if (TClientDataSet *rows = NestedRows(*providers, "provPass"))
                    repoint(*rows);
        providers->First();
    }
    reservations->First();
}

// Writes the payment number of a reservation in its shown and enciphered forms, together with the
// flag that says whether it arrived masked. It does nothing when neither the number nor a setting
// that affects its display has changed. It relies on the reservation row being in the database
// already.
void TdmServerNewRescard::EncryptPay1CheckCCNo(TClientDataSet &Delta, TUpdateKind UpdateKind)
{
    TField *number = Field(Delta, "pay1CheckCCNo");
    TField *masked = Field(Delta, "CCDataMasked");
    TField *method = Field(Delta, "pay1PayMethod_LinkNo");
    const int payMethod = GetFieldValue(*method).toInt();
    // Client card, card merchant and ACH numbers are shown masked.
    const bool maskVisible = payMethod == 3 || payMethod == 5 || payMethod == 7;
    const QString text = GetFieldValue(*number).toString();
    // A number holding the mask is only what the user was shown: the
    // enciphered number stays.
    const bool alreadyMasked = TBaseDatabaseDataModule::IsMaskedNumber(text);
    // An insert always writes the columns. An update does so when the number was edited or, under
    // a masking method, when the flag was.
    const bool changed = UpdateKind == ukInsert || DatasetProcs::DeltaFieldModified(*number) ||
                         (maskVisible && DatasetProcs::DeltaFieldModified(*masked));
    // A number typed under another method must not stay readable once the
    // method becomes one that masks it.
    const bool nowMasked = maskVisible && !alreadyMasked && DatasetProcs::DeltaFieldModified(*method);
    if (!changed && !nowMasked)
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    QVariantMap params{{QStringLiteral("ResNo"), GetFieldValue(*Field(Delta, "reservationNo"))}};
    QString plain = text;
    QString flag = QStringLiteral("N");
    // Under a masking method the flag is Y for a number that came in masked and N for one typed in
    // full, which is masked here before it is stored. Under other methods the text is kept as
    // entered and the flag is N.
    if (maskVisible) {
        flag = alreadyMasked ? QStringLiteral("Y") : QStringLiteral("N");
        if (!alreadyMasked)
            plain = dm.MaskNo(text, payMethod != 7);
    }
    // An empty number is stored as null and not as an empty string.
    params.insert(QStringLiteral("Plain"), plain.isEmpty() ? QVariant() : QVariant(plain));
    params.insert(QStringLiteral("Masked"), flag);
    QString sets = QStringLiteral("Pay1CheckCCNo=:Plain, CCDataMasked=:Masked");
    // Only a number given in full can be enciphered. Doing it with the masked text would replace
    // the real number by its mask, so in that case the column is not part of the update at all.
    if (!alreadyMasked) {
        sets += QStringLiteral(", Pay1CheckCCNoEncrypt=:Enc");
        params.insert(QStringLiteral("Enc"), dm.EncryptParam(text.trimmed()));
    }
    // Exactly one reservation must match. Any other count means that the key and agency did not
    // lead to the row just written, and the exception stops the save.
    if (Exec(m_work,
             QStringLiteral("update RESCARDRESERVATION set %1 where ReservationNo=:ResNo and Agency_LinkNo=:AgencyNo")
                 .arg(sets),
             params) != 1)
        throw Exception(QStringLiteral("Error Updating RESCARDRESERVATION Encrypted Fields"));
}

void TdmServerNewRescard::ProcessRescardDelta(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs,
                                              bool &Applied)
{
    // Marks the row as dealt with, since the code below does all the writing itself.
    Applied = true;
    if (UpdateKind != ukDelete) {
        ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
        return;
    }
    // A deleted row is identified by its old key. The delete goes through InternalDeleteRecord, so
    // removing a card within a save meets the same rights check and the same blocking records.
    const qint64 key = FieldValueOfKind(*Field(Delta, "resCardNo"), fvtOld).toLongLong();
    if (m_providerRecNo == 0)
        m_providerRecNo = key;
    QString result;
    InternalDeleteRecord(key, result);
}

// Saves an attachment in two parts: the attachment module writes the attachment itself, and this
// method keeps the row of AttachmentResCard that ties it to the card. The module is given its own
// field definitions, because its statements were built from them.
void TdmServerNewRescard::ProcessRescardAttachmentDelta(TClientDataSet &Delta, TUpdateKind UpdateKind,
                                                        TVeskoFieldDefs &FieldDefs, bool &Applied)
{
    Q_UNUSED(FieldDefs);
    // The attachment module writes the attachment row with its own statements.
    m_attachment->ProcessAttachmentDeltas(Delta, UpdateKind, m_attachment->VeskoFieldDefs(), Applied);
    // Set after the module's call, which receives the same variable, so the row counts as handled
    // whatever the module left in it.
    Applied = true;
    if (UpdateKind == ukDelete) {
        // Only the attachment number and the agency are compared, so all links to this attachment
        // go, not just the one to this card.
        Exec(m_work,
             QStringLiteral("delete from AttachmentResCard where Attachment_LinkNo=:AttachNo and Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("AttachNo"), FieldValueOfKind(*Field(Delta, "attachNo"), fvtOld)}});
        return;
    }
    // An update changes only the attachment, and its link to the card stays as it is.
    if (UpdateKind != ukInsert)
        return;
    // The attachment's number is read after the module has processed the row, so that a new
    // attachment is linked under the key it was stored with.
    InsertAttachmentRescard.SetParam(QStringLiteral("Attachment_LinkNo"), GetFieldValue(*Field(Delta, "attachNo")));
    InsertAttachmentRescard.SetParam(QStringLiteral("Rescard_LinkNo"), GetFieldValue(*Field(Delta, "resCard_LinkNo")));
    SetAgencyParam(InsertAttachmentRescard);
    LogQueryStart(InsertAttachmentRescard);
    LogQueryParams(InsertAttachmentRescard);
    ExecuteQuery(InsertAttachmentRescard);
}

void TdmServerNewRescard::CheckDeleteRight()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The customer-relationship program's users need the delete right of
    // their res-card rights; everybody else must be an administrator.
    const bool allowed = dm.AppType() == kCustomerRelationship
                             ? dm.QMUserPermissions().ResCardAccessRights.testFlag(TSecAccessType::atDelete)
                             : dm.UserAuthorization() == 2;
    if (!allowed)
        throw EDeletePermissionException(QStringLiteral("No permission to delete res cards."));
}

// Tells whether a statement returns any row. The statement has to use the parameter name
// ResCardNo. The shared query is closed again at once, so several checks can follow each other, as
// in InternalDeleteRecord.
bool TdmServerNewRescard::Exists(const QString &SQL, qint64 RescardNo)
{
    Exec(m_read, SQL, {{QStringLiteral("ResCardNo"), RescardNo}});
    const bool found = !m_read.Eof();
    m_read.Close();
    return found;
}

// Removes the rows below a card but not the card itself, which InternalDeleteRecord deletes
// afterwards. It makes no checks of its own, so the caller has to have made them.
void TdmServerNewRescard::DeleteRescardRows(qint64 RescardNo)
{
    // Nothing of the card is left behind: its reservations with everything
    // below them, its travelers, destinations, extra fields and attachments.
    const QString &reservations = kCardReservations;
    const QString &providers = kCardProviders;
    // The list runs from the lowest level upward, because most statements find their rows through
    // a table that is deleted later. Segments need the providers and reservations, amounts need
    // the reservations, and attachments need AttachmentResCard. If the reservations went first,
    // the subselects would come back empty and the rows below them would remain.
    const QStringList statements{
        QStringLiteral("delete from ResCardSegment where Agency_LinkNo=:AgencyNo and Provider_LinkNo in (%1)").arg(providers),
        QStringLiteral("delete from ResProvPassengers where Agency_LinkNo=:AgencyNo and Provider_LinkNo in (%1)")
            .arg(providers),
        QStringLiteral("delete from ResCardProvider where Agency_LinkNo=:AgencyNo and Reservation_LinkNo in (%1)")
            .arg(reservations),
        QStringLiteral("delete from ResCardAmount where Agency_LinkNo=:AgencyNo and Reservation_LinkNo in (%1)")
            .arg(reservations),
        QStringLiteral("delete from ResrvtnPassengers where Agency_LinkNo=:AgencyNo and Reservation_LinkNo in (%1)")
            .arg(reservations),
        QStringLiteral("delete from ResCardMoreField where Agency_LinkNo=:AgencyNo and (ResCard_LinkNo=:ResCardNo or "
                       "Reservation_LinkNo in (%1))")
            .arg(reservations),
        QStringLiteral("delete from RESCARDRESERVATION where ResCard_LinkNo=:ResCardNo and Agency_LinkNo=:AgencyNo"),
        QStringLiteral("delete from ResCardPassengers where ResCard_LinkNo=:ResCardNo and Agency_LinkNo=:AgencyNo"),
        QStringLiteral("delete from ResCardDestination where ResCard_LinkNo=:ResCardNo and Agency_LinkNo=:AgencyNo"),
        QStringLiteral("delete from Attachment where Agency_LinkNo=:AgencyNo and AttachNo in (select Attachment_LinkNo "
                       "from AttachmentResCard where Rescard_LinkNo=:ResCardNo and Agency_LinkNo=:AgencyNo)"),
        QStringLiteral("delete from AttachmentResCard where Rescard_LinkNo=:ResCardNo and Agency_LinkNo=:AgencyNo")};
    // All statements share the one parameter, so a statement added to the list must also use
    // ResCardNo.
    for (const QString &sql : statements)
        Exec(m_work, sql, {{QStringLiteral("ResCardNo"), RescardNo}});
}

// Deletes a card after a rights check and three searches for records that forbid it: activities,
// bookings and reserved inventory. Each refusal is thrown before the first delete runs, so a card
// that may not be deleted is left untouched.
void TdmServerNewRescard::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Result.clear();
    CheckDeleteRight();
    if (Exists(QStringLiteral("SELECT ACTIVITYNO FROM ACTIVITY WHERE AGENCY_LINKNO=:AGENCYNO AND RESCARD_LINKNO = :ResCardNo"),
               RecNo))
        throw Exception(
            QStringLiteral("Activities exist for this Res Card. Delete those Activities before deleting this Res Card."));
    // Any booking, voided or not, keeps the card.
    if (Exists(QStringLiteral("SELECT B.BOOKINGNO FROM RESCARDRESERVATION R JOIN BOOKING B ON B.RESERVATION_LINKNO = "
                              "R.RESERVATIONNO AND B.AGENCY_LINKNO = R.AGENCY_LINKNO WHERE R.AGENCY_LINKNO=:AGENCYNO AND "
                              "R.RESCARD_LINKNO= :ResCardNo"),
               RecNo))
        throw Exception(QStringLiteral("Invoices exist for this record. Cannot delete this record."));
    // Inventory can be held by the reservation itself or by one of its passengers, so the union
    // looks in both places. A single link that is not null, in either, is enough to refuse.
    if (Exists(QStringLiteral("SELECT R.RESERVATIONNO FROM RESCARDRESERVATION R WHERE R.AGENCY_LINKNO=:AGENCYNO AND "
                              "R.INVENTORYINSTANCE_LINKNO IS NOT NULL AND R.RESCARD_LINKNO = :ResCardNo UNION SELECT "
                              "RP.RESRVTNPASSENGERNO FROM RESCARDRESERVATION R JOIN RESRVTNPASSENGERS RP ON "
                              "R.RESERVATIONNO = RP.RESERVATION_LINKNO AND RP.AGENCY_LINKNO = R.AGENCY_LINKNO WHERE "
                              "R.AGENCY_LINKNO=:AGENCYNO AND RP.INVENTORYINSTANCE_LINKNO IS NOT NULL AND "
                              "R.RESCARD_LINKNO = :ResCardNo"),
               RecNo))
        throw Exception(QStringLiteral(
            "Inventory Reservations exist for this Res Card.  Delete the Reservations before deleting this Res Card."));
    // The rows below go first and the card last, so at no point do rows refer to a card that is
    // already gone.
    DeleteRescardRows(RecNo);
    Exec(m_work, QStringLiteral("delete from ResCard where ResCardNo=:ResCardNo and Agency_LinkNo=:AgencyNo"),
         {{QStringLiteral("ResCardNo"), RecNo}});
}

// Reveals the payment number of one reservation; RecNo is a reservation number here, not a card
// number. The table, field and old value passed in are not used. The client's record does not
// contain the enciphered number, so it is read from the database by key and handed to the base
// class together with the stored text.
void TdmServerNewRescard::InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo,
                                              qint64 ParentRecNo, const QString &OldValueText, const QString &FieldName,
                                              QString &Result)
{
    Q_UNUSED(TableName);
    Q_UNUSED(EncryptedField);
    Q_UNUSED(OldValueText);
    Q_UNUSED(FieldName);
    // Cleared first because the callback runs only when a row is found; for an unknown reservation
    // or one of another agency the result stays empty.
    Result.clear();
    ReadValues(QStringLiteral("DecryptCCNo"),
               QStringLiteral("select Pay1CheckCCNo, Pay1CheckCCNoEncrypt from RESCARDRESERVATION where "
                              "ReservationNo=:ResNo and Agency_LinkNo=:AgencyNo"),
               {{QStringLiteral("ResNo"), RecNo}}, [&](TQueryResultDataSet &Row) {
                   // Field 0 is the shown number and field 1 the enciphered one, so the order of
                   // the columns in the select must not change. The work is done inside the
                   // callback because the row is closed as soon as it returns.
                   TdmServerBaseUpdateDataset::InternalDecryptCCNo(
                       QStringLiteral("RESCARDRESERVATION"), Row.Fields(1), RecNo, ParentRecNo,
                       Row.Fields(0)->AsString(), QStringLiteral("Pay1CheckCCNo"), Result);
               });
}

void TdmServerNewRescard::DeleteRescard(qint64 RescardNo)
{
    DeleteRecord(RescardNo);
}

// Sets DATECHANGEFLAG on the card in a transaction of its own and changes no other column in the
// statement. The number of rows hit is not looked at here.
void TdmServerNewRescard::DoDummyRescardUpdate(qint64 RescardNo)
{
    // Started outside the try block, so a transaction that could not be started is not rolled
    // back.
    StartDBTransaction(kDummyUpdate);
    try {
        DummyUpdateQuery.SetParam(QStringLiteral("RESCARDNO"), RescardNo);
        SetAgencyParam(DummyUpdateQuery);
        LogQueryStart(DummyUpdateQuery);
        LogQueryParams(DummyUpdateQuery);
        ExecuteQuery(DummyUpdateQuery);
        // The commit is inside the try block so that a failing commit is logged and rolled back
        // like a failing update.
        CommitDBTransaction(kDummyUpdate);
    } catch (const std::exception &e) {
        LogMessage(kDummyUpdate + QStringLiteral(" Error: ") + QString::fromUtf8(e.what()), 2);
        RollbackDBTransaction(kDummyUpdate);
        // Thrown on after the rollback, so the caller learns that the update did not happen.
        throw;
    }
}

// Reads a single row outside a save: takes the connection, runs the statement, gives the first row
// to Read and lets the connection go. With no rows Read is not called, so callers set their
// default beforehand. Further rows are ignored. Read must not keep the row or run another
// statement on m_read, since the row is closed when it returns.
void TdmServerNewRescard::ReadValues(const QString &Action, const QString &SQL, const QVariantMap &Params,
                                     const std::function<void(TQueryResultDataSet &)> &Read)
{
    // Taken before the try block, so the handler releases only a connection that was obtained.
    GrabDatabaseConnection(Action);
    try {
        Exec(m_read, SQL, Params);
        if (!m_read.Eof())
            Read(*m_read.Rows());
    } catch (...) {
        // Whatever fails, the query is closed before its connection is given back, in the same
        // order as on the normal path, and the error is passed on.
        m_read.Close();
        ReleaseDatabaseConnection(Action);
        throw;
    }
    m_read.Close();
    ReleaseDatabaseConnection(Action);
}

qint64 TdmServerNewRescard::GetRescardLinkNoFromReservation(qint64 ReservationNo)
{
    // This value remains when the reservation is unknown, belongs to another agency or has no
    // card, so callers cannot tell these cases apart.
    qint64 card = -1;
    ReadValues(QStringLiteral("GetRescardLinkNoFromReservation"),
               QStringLiteral("SELECT RESCARD_LINKNO FROM RESCARDRESERVATION WHERE AGENCY_LINKNO=:AGENCYNO AND "
                              "RESERVATIONNO=:ReservationNo"),
               {{QStringLiteral("ReservationNo"), ReservationNo}}, [&](TQueryResultDataSet &Row) {
                   if (!Row.Fields(0)->IsNull())
                       card = Row.Fields(0)->AsLargeInt();
               });
    return card;
}

// Adds up fare, client GST and commission over the bookings of a reservation, leaving out those
// with pay status V, and answers true when the total is above zero. Bookings of 500, 25 and 50
// give 575 and so true.
bool TdmServerNewRescard::IsReservationInvoiced(qint64 ReservationNo)
{
    qint64 total = 0;
    ReadValues(QStringLiteral("IsReservationInvoiced"),
               QStringLiteral("SELECT cast(SUM(TOTALFARE) as bigint) TOTALFARE, cast(SUM(CLIENTGSTAMT) as bigint) GST, "
                              "cast(SUM(COMMAMT) as bigint) COMM FROM BOOKING WHERE AGENCY_LINKNO=:AGENCYNO AND "
                              "RESERVATION_LINKNO = :ReservationNo AND CLIENTPAYSTATUS_LINKCODE <> :ClientPayStatus"),
               {{QStringLiteral("ReservationNo"), ReservationNo}, {QStringLiteral("ClientPayStatus"), QStringLiteral("V")}},
               [&](TQueryResultDataSet &Row) {
                   // Sums without a GROUP BY return one row even when no booking matches, with all
                   // three values null. Nulls are skipped, so the total stays 0 and the answer is
                   // false.
                   for (int i = 0; i < 3; ++i)
                       if (!Row.Fields(i)->IsNull())
                           total += Row.Fields(i)->AsLargeInt();
               });
    return total > 0;
}
