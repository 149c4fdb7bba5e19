/*
 * Loads one invoice as a nested dataset and writes a save back level by level.
 * CreateVeskoFieldDefs describes the levels and hangs the write handlers on them; RunQuery fills
 * them with one joined select, then one select for each remaining level it reads. In a save,
 * BeginApplyUpdates checks the right and clears the per-save state, PreparePayments settles new
 * keys, the Write methods store the rows, and EndApplyUpdates finishes with city pairs and a touch
 * of the invoice. Voids, numbering and duplicate checks go to a TdmServerInvoice on the same
 * session. The Insert methods build invoices row by row: header, booking, agent.
 */
#include "invoices/server/TdmServerNewInvoice.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/ServerModuleRegistration.h"
#include "invoices/server/InvoiceInserts.h"
#include "invoices/server/TdmServerInvoice.h"
#include "platform/Exception.h"
#include "platform/sql/ESqlError.h"
#include "profiles/server/TdmServerNewAttachment.h"

#include <exception>

VESKO_REGISTER_SERVER_MODULE(TdmServerNewInvoice)

namespace
{
// Values of AppType() that the permission checks tell apart. When reading or saving, an
// application that is neither of these two must have UserAuthorization() equal to 2.
constexpr int kBackOffice = 1;
constexpr int kCustomerRelationship = 2000;

const QString kBookingLevel = QStringLiteral("booking");
const QString kPaymentModule = QStringLiteral("TdmServerNewPayment");
// The two extra parameters in the booking update's where clause. WriteBooking sets them by hand
// and then passes this list to the generic update, so the names must match those in
// UpdateAppendWhereSQL.
const QString kOldStatuses = QStringLiteral("OldClientPayStatus_LinkCode,OldVendorPayStatus_LinkCode");

// One row of a column table. The tables fill it by position, so the order of the members matters:
// a money column with a default is written {"commAmt", ftMoney, 0, {}, "0"}, where 0 and {} only
// hold the places of Size and Flags. Trailing members may be left out and take the defaults given
// here.
struct TLevelColumn
{
    const char *Name;
    TFieldType Type;
    // Read for ftString columns only; the other types carry 0 here as a placeholder.
    int Size = 0;
    TVeskoFieldFlagsSet Flags = {};
    // Null means that no default is set at all, which is not the same as a default of "0".
    const char *Default = nullptr;
    const char *Check = nullptr;
    const char *Alias = nullptr;
};

// These flag sets must stay above the column tables that copy them, because objects in one source
// file are initialised in the order of their definition.
const TVeskoFieldFlagsSet kRequired{tffRequired};
const TVeskoFieldFlagsSet kInsertOnly{tffInsertOnly};
// Written by its own statement, never by the generated update.
const TVeskoFieldFlagsSet kCard{tffUpdateCustom};

// Adds a table's columns in table order. N is deduced from the array, so a new row in a table
// needs no count changed anywhere.
template <size_t N> void AddColumns(TVeskoFieldDefs &Defs, const TLevelColumn (&Columns)[N])
{
    for (const TLevelColumn &c : Columns) {
        const QString name = QString::fromLatin1(c.Name);
        const QString alias = c.Alias ? QString::fromLatin1(c.Alias) : QString();
        // Strings go through AddString because only that call takes the size.
        TVeskoFieldDef *f = c.Type == ftString ? Defs.AddString(name, c.Size, c.Flags, alias)
                                               : Defs.Add(name, c.Type, c.Flags, alias);
        if (c.Default)
            f->DefaultValue = QString::fromLatin1(c.Default);
        if (c.Check)
            f->CheckValueList = QString::fromLatin1(c.Check);
    }
}

// Amounts are whole cents.
constexpr TFieldType ftMoney = ftLargeint;

// Columns of the invoice row besides its key, the agency and the computed resCardNo. The fourth
// value of a row is its flags, then come the default and the comma-separated codes a value may
// take: payStatus_LinkCode starts as "O" and accepts O, C, V or N.
const TLevelColumn kHeader[] = {
    {"client_LinkNo", ftLargeint, 0, kRequired},
    {"issueDate", ftDate, 0, kRequired},
    {"branch_LinkNo", ftInteger, 0, kRequired},
    {"recordLocator", ftString, 20},
    {"payStatus_LinkCode", ftString, 1, kInsertOnly, "O", "O,C,V,N"},
    {"invoiceType_LinkCode", ftString, 1, TVeskoFieldFlagsSet{tffRequired, tffInsertOnly}},
    {"invoiceNumber", ftLargeint, 0, kRequired},
    // Lowered by the payment modules only.
    {"partPayAmt", ftMoney, 0, TVeskoFieldFlagsSet{tffDefault}, "0"},
    {"invoiceGroup", ftString, 128},
    {"ARC_LinkNo", ftInteger},
    {"PNRCreationDate", ftDateTime},
    {"receivedBy", ftString, 80},
    {"homeHost_LinkNo", ftLargeint},
    {"itinInvRemarks", ftMemo},
    {"marketId", ftString, 10},
    {"accountingRemarks", ftString, 1024},
    {"remarks", ftMemo},
};

// Columns of a booking besides its keys and the values looked up by subselects. Those marked
// tffUpdateCustom (quorvelCCNo, quorvelCCNoEncrypt and CCDataMasked) are written on a change by
// the separate statement in WriteBooking; another column given that flag must be added to that
// statement and to the test before it, or its changes are not stored.
const TLevelColumn kBooking[] = {
    {"carDesc", ftString, 10},
    {"departDate", ftDate},
    {"fareCode", ftString, 6},
    {"finalPayDate", ftDate},
    {"numberInParty", ftInteger},
    {"numberOfRooms", ftInteger},
    {"resubmitDate", ftDate},
    {"returnDate", ftDate},
    {"ticketType_LinkNo", ftInteger, 0, {}, "1", "1,2,3,4,5,6"},
    {"travelType_LinkNo", ftInteger, 0, {}, "1"},
    {"validAL", ftString, 3},
    {"origTicketNo", ftString, 10},
    {"startingTicketNo", ftString, 10},
    {"endingTicketNo", ftString, 10},
    {"indexNo", ftInteger},
    {"flownCarrier", ftString, 85},
    {"itinerary", ftString, 85},
    {"clientPayStatus_LinkCode", ftString, 1, {}, "O", "O,C,V,N"},
    {"vendorPayStatus_LinkCode", ftString, 1, {}, "O", "O,C,V"},
    {"inter_LinkCode", ftString, 1, {}, "D", "D,I,T"},
    {"submitTo_LinkCode", ftString, 1, kRequired, nullptr, "A,S,C,V"},
    {"clientPaidByCC", ftString, 1, kInsertOnly, "N", "N,Y"},
    {"clientRemarks", ftString, 1024},
    {"commAmt", ftMoney, 0, {}, "0"},
    {"commRate", ftInteger, 0, {}, "0"},
    {"confirmNo", ftString, 40},
    {"faceValue", ftMoney, 0, {}, "0"},
    {"finalPayAmt", ftMoney, 0, {}, "0"},
    {"finalPayCommAmt", ftMoney, 0, {}, "0"},
    {"GSTAmt", ftMoney, 0, {}, "0"},
    {"highFare", ftMoney, 0, {}, "0"},
    {"lowFare", ftMoney, 0, {}, "0"},
    {"passengerDept", ftString, 40},
    {"passengerName", ftString, 255},
    {"QSTAmt", ftMoney, 0, {}, "0"},
    {"QSTRate", ftInteger, 0, {}, "0"},
    {"remitAmount", ftMoney, 0, {}, "0"},
    {"tax1Amt", ftMoney, 0, {}, "0"},
    {"tax2Amt", ftMoney, 0, {}, "0"},
    {"tax3Amt", ftMoney, 0, {}, "0"},
    {"tax4Amt", ftMoney, 0, {}, "0"},
    {"tax1Rate", ftInteger, 0, {}, "0"},
    {"tax2Rate", ftInteger, 0, {}, "0"},
    {"tax3Rate", ftInteger, 0, {}, "0"},
    {"tax4Rate", ftInteger, 0, {}, "0"},
    {"totalFare", ftMoney, 0, {}, "0"},
    {"vendorRemarks", ftString, 1024},
    {"GSTRate", ftInteger, 0, {}, "0"},
    {"tourCode", ftString, 25},
    {"ticketDesig", ftString, 25},
    {"ETicketInd", ftString, 1},
    {"reservation_LinkNo", ftLargeint},
    {"quorvelCCNo", ftString, 35, kCard},
    {"convTotalFare", ftMoney, 0, {}, "0"},
    {"convCommAmt", ftMoney, 0, {}, "0"},
    {"convTax1Amt", ftMoney, 0, {}, "0"},
    {"convTax2Amt", ftMoney, 0, {}, "0"},
    {"convTax3Amt", ftMoney, 0, {}, "0"},
    {"convTax4Amt", ftMoney, 0, {}, "0"},
    {"convGSTAmt", ftMoney, 0, {}, "0"},
    {"convQSTAmt", ftMoney, 0, {}, "0"},
    {"convFaceValue", ftMoney, 0, {}, "0"},
    {"convRemitAmt", ftMoney, 0, {}, "0"},
    {"convRate", ftInteger, 0, {}, "0"},
    {"convCurrCode", ftString, 3},
    {"CADDestCode", ftInteger},
    {"clientGSTAmt", ftMoney, 0, {}, "0"},
    {"clientGSTRate", ftInteger, 0, {}, "0"},
    {"homeHost_LinkNo", ftLargeint},
    {"quorvelCCNoEncrypt", ftBlob, 0, TVeskoFieldFlagsSet{tffEncrypted, tffHidden, tffUpdateCustom}},
    {"recordLocator", ftString, 20},
    {"splitCount", ftInteger},
    {"convClientGSTAmt", ftMoney},
    {"CCDataMasked", ftString, 1, kCard, "N", "N,Y"},
    {"passenger_LinkNo", ftLargeint},
};

const TLevelColumn kSegment[] = {
    {"indexNo", ftInteger},        {"airline", ftString, 3},          {"arriveCity", ftString, 3},
    {"arriveDateTime", ftDateTime}, {"connection", ftString, 1},      {"departCity", ftString, 3},
    {"departDateTime", ftDateTime}, {"flightNo", ftString, 4},        {"fareBasis", ftString, 15},
    {"fare", ftMoney, 0, {}, "0"}, {"classOfSvc", ftString, 2},       {"ticketDesig", ftString, 25},
    {"mileage", ftInteger, 0, {}, "0"}, {"departCityName", ftString, 30}, {"arriveCityName", ftString, 30},
};

const TLevelColumn kAgent[] = {
    {"datePaid", ftDateTime},
    {"indexNo", ftInteger},
    {"agentStatus_LinkCode", ftString, 1, kRequired, nullptr, "I,O"},
    {"remarks", ftString, 50},
    {"amount", ftMoney},
    {"rate", ftInteger},
    {"payment_LinkNo", ftLargeint, 0, TVeskoFieldFlagsSet{tffReadOnly, tffInsertOnly}},
    {"action_LinkCode", ftString, 1, {}, nullptr, "B,T"},
};

// These columns come from two tables, so each names its own alias: P is the payment, PD the line
// that applies it. The amount is the line's, not the payment's: a payment of 50000 cents with
// lines of 30000 and 20000 on two invoices shows 30000 on the first.
const TLevelColumn kPartPay[] = {
    {"paymentNo", ftLargeint, 0, {}, nullptr, nullptr, "P"},
    {"paymentDate", ftDateTime, 0, {}, nullptr, nullptr, "P"},
    {"amount", ftMoney, 0, {}, nullptr, nullptr, "PD"},
    {"remarks", ftString, 512, {}, nullptr, nullptr, "P"},
    {"booking_LinkNo", ftLargeint, 0, {}, nullptr, nullptr, "PD"},
};

// Links a child column to its parent's key field. The field is returned so that the caller can add
// flags, as the UDID level does to make the link part of its key.
TVeskoFieldDef *Related(TVeskoFieldDefs &Defs, const char *Name, TVeskoFieldDef *Parent, bool Hidden = false)
{
    TVeskoFieldDef *f = Defs.AddRelation(QString::fromLatin1(Name), Parent);
    if (Hidden)
        f->Flags.Include(tffHidden);
    return f;
}

// A required link to a row of the Profile table; vendors and agents are both profiles.
TVeskoFieldDef *Profile(TVeskoFieldDefs &Defs, const char *Name)
{
    TVeskoFieldDef *f = Defs.AddRelation(QString::fromLatin1(Name), QStringLiteral("Profile"), QStringLiteral("ProfileNo"));
    f->Flags.Include(tffRequired);
    return f;
}

// Name must be a dataset field of Row. FieldByName looks it up, but the cast does not check the
// type, so any other kind of field must not be passed.
TClientDataSet &NestedOf(TDataSet &Row, const QString &Name)
{
    return *static_cast<TDataSetField *>(Row.FieldByName(Name))->NestedDataSet();
}

QVariant Current(TDataSet &Row, const char *Name)
{
    return TdmBaseDataSnap::GetFieldValue(*Row.FieldByName(QString::fromLatin1(Name)));
}

// The value as the client read it. A deleted row's keys are taken from here, and so are the
// statuses that a booking update compares with the database.
QVariant Old(TDataSet &Row, const char *Name)
{
    return TdmBaseDataSnap::FieldValueOfKind(*Row.FieldByName(QString::fromLatin1(Name)), TdmBaseDataSnap::fvtOld);
}

// A missing field is passed over without an error. PreparePayments relies on this, since the
// payment module defines its own fields and this code does not require them all.
void SetValue(TDataSet &Row, const char *Name, const QVariant &Value)
{
    if (TField *f = Row.FindField(QString::fromLatin1(Name)))
        f->SetValue(Value);
}
} // namespace

TdmServerNewInvoice::TdmServerNewInvoice()
{
    // The first text is the name of the database constraint and must match it exactly; the second
    // is what the user reads when the constraint is violated.
    AddUniqueKeyMessage(QStringLiteral("UX_Invoice_Number"), QStringLiteral("Invoice Number Already Exists."));
}

// Unprepares the queries while this class's members still exist. In a destructor the call reaches
// this class's UnbindQueries, which the base destructor could no longer do.
TdmServerNewInvoice::~TdmServerNewInvoice()
{
    UnbindQueries();
}

// Makes the helper on first use and compares its session with this module's on each call, so
// callers should come through here and not use m_first directly: that may still be null or bound
// to another session. The payment hook captures this, which is sound because this object owns the
// helper.
TdmServerInvoice &TdmServerNewInvoice::FirstGeneration()
{
    if (!m_first) {
        m_first = std::make_unique<TdmServerInvoice>();
        // A payment a void takes along goes through the payment module, with
        // its deposit lines and journal entry.
        if (ServerModuleFactory::IsRegistered(kPaymentModule))
            m_first->OnDeletePayment = [this](qint64 PaymentNo) { DeletePayment(PaymentNo); };
    }
    // The same session, so both modules write in one transaction.
    if (HasDatabaseDM() && (!m_first->HasDatabaseDM() || &m_first->DatabaseDM() != &DatabaseDM()))
        m_first->SetDatabaseDM(&DatabaseDM());
    return *m_first;
}

// Returns the payment module, or null if none is registered or it has an unsuitable type; callers
// then leave payments out altogether.
TdmServerBaseUpdateDataset *TdmServerNewInvoice::PaymentModule()
{
    // The flag is set before the search, so a failed search is remembered too and not repeated on
    // each call.
    if (!m_paymentLooked) {
        m_paymentLooked = true;
        // The payment area comes later: its module is made by name.
        if (ServerModuleFactory::IsRegistered(kPaymentModule)) {
            std::unique_ptr<TdmBaseDataSnap> made = ServerModuleFactory::Create(kPaymentModule);
            if (auto *p = dynamic_cast<TdmServerBaseUpdateDataset *>(made.get())) {
                // Ownership moves to m_payment only after the cast has succeeded. If it fails,
                // made still owns the object and destroys it.
                made.release();
                m_payment.reset(p);
                if (HasDatabaseDM())
                    m_payment->SetDatabaseDM(&DatabaseDM());
            }
        }
    }
    return m_payment.get();
}

// Hands a new session on to the helpers that already exist. Those made later take the current
// session when they are created, so a helper never has to be made just to receive it.
void TdmServerNewInvoice::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    if (m_attachment)
        m_attachment->SetDatabaseDM(Value);
    if (m_payment)
        m_payment->SetDatabaseDM(Value);
    if (m_first)
        m_first->SetDatabaseDM(Value);
}

// The base class lets go of its own queries first; the four named here are held by this class and
// must be released with them. A further query member belongs in this list.
void TdmServerNewInvoice::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    for (TModuleQuery *q : {&InsertAttachmentInvoice, &m_work, &m_read, &m_cardUpdate})
        q->Unprepare();
}

// Field definitions of the booking level. They are built on first use, so the method may be called
// before anything else has created them.
TVeskoFieldDefs &TdmServerNewInvoice::BookingDefs()
{
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    return *VeskoFieldDefs().FindField(kBookingLevel)->ChildDefs();
}

// Builds the tree of levels from the top down. The key fields of invoice and booking are kept in
// local variables because the lower levels relate to them, so a parent's key field must be added
// before any child that links to it. The handlers capture this and run later, during a save.
void TdmServerNewInvoice::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
    Defs.TableName = QStringLiteral("invoice");
    Defs.TableAlias = QStringLiteral("I");
    Defs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *invoiceKey = Defs.AddGeneratorField(QStringLiteral("invoiceNo"), QStringLiteral("InvoiceNo_Generator"));
    AddColumns(Defs, kHeader);
    // Computed when read: the invoice has no such column. The lowest card number wins if the
    // bookings lead to several, so 41 is shown for cards 41 and 57, and null if none of the
    // bookings has a reservation with a card.
    Defs.Add(QStringLiteral("resCardNo"), ftLargeint, QString(),
             QStringLiteral("(select min(rr.ResCard_LinkNo) from Booking bb join RESCARDRESERVATION rr on "
                            "rr.ReservationNo=bb.Reservation_LinkNo and rr.Agency_LinkNo=bb.Agency_LinkNo where "
                            "bb.Invoice_LinkNo=I.InvoiceNo and bb.Agency_LinkNo=I.Agency_LinkNo)"));
    Defs.AddAgencyLinkNo();
    Defs.OnBeforeUpdateDataRow = [this](TClientDataSet &Row) { PreparePayments(Row); };
    // Applied reports that the row has been dealt with here. It is set after the write returns, so
    // an exception from WriteHeader leaves it untouched; the handlers of the lower levels follow
    // the same pattern.
    Defs.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &D, bool &Applied) {
        WriteHeader(Delta, Kind, D);
        Applied = true;
    };

    TVeskoFieldDefs *b = Defs.AddChild(kBookingLevel);
    b->TableName = QStringLiteral("booking");
    b->TableAlias = QStringLiteral("B");
    TVeskoFieldDef *bookingKey = b->AddGeneratorField(QStringLiteral("bookingNo"), QStringLiteral("BookingNo_Generator"));
    Related(*b, "invoice_LinkNo", invoiceKey);
    Profile(*b, "vendor_LinkNo");
    AddColumns(*b, kBooking);
    // Any line whose type is not 'V' counts as a client's. With several payments the highest
    // number is shown, so payments 900 and 950 give 950; without one the value is null.
    // vendorPaymentNo does the same for the 'V' lines.
    b->Add(QStringLiteral("clientPaymentNo"), ftLargeint, QString(),
           QStringLiteral("(select max(Payment_LinkNo) from PayDtl where Booking_LinkNo=B.BookingNo and "
                          "ProfileType_LinkCode<>'V' and Agency_LinkNo=B.Agency_LinkNo)"));
    b->Add(QStringLiteral("vendorPaymentNo"), ftLargeint, QString(),
           QStringLiteral("(select max(Payment_LinkNo) from PayDtl where Booking_LinkNo=B.BookingNo and "
                          "ProfileType_LinkCode='V' and Agency_LinkNo=B.Agency_LinkNo)"));
    b->AddString(QStringLiteral("vendorName"), 150, QString(),
                 QStringLiteral("(select Name from Profile where ProfileNo=B.Vendor_LinkNo and Agency_LinkNo=B.Agency_LinkNo)"));
    b->Add(QStringLiteral("clientPayBranchNo"), ftInteger, QString(),
           QStringLiteral("(select max(PC.Branch_LinkNo) from PayDtl PDC join Payment PC on PC.PaymentNo=PDC.Payment_LinkNo "
                          "where PDC.Booking_LinkNo=B.BookingNo and PDC.ProfileType_LinkCode<>'V' and "
                          "PDC.Agency_LinkNo=B.Agency_LinkNo)"));
    b->Add(QStringLiteral("vendorPayBranchNo"), ftInteger, QString(),
           QStringLiteral("(select max(PV.Branch_LinkNo) from PayDtl PDV join Payment PV on PV.PaymentNo=PDV.Payment_LinkNo "
                          "where PDV.Booking_LinkNo=B.BookingNo and PDV.ProfileType_LinkCode='V' and "
                          "PDV.Agency_LinkNo=B.Agency_LinkNo)"));
    b->AddAgencyLinkNo();
    // A booking changes only while both pay statuses are as the client read them.
    b->UpdateAppendWhereSQL = QStringLiteral(" And ClientPayStatus_LinkCode||''=:OldClientPayStatus_LinkCode And "
                                             "VendorPayStatus_LinkCode||''=:OldVendorPayStatus_LinkCode");
    // Runs on the row before WriteBooking sees it, so the card number is already enciphered in the
    // row by the time the statements take their values from it.
    b->OnAfterUpdateDataRow = [this](TClientDataSet &Row) { CheckBookingRow(Row); };
    b->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &D, bool &Applied) {
        WriteBooking(Delta, Kind, D);
        Applied = true;
    };

    TVeskoFieldDefs *s = b->AddChild(QStringLiteral("segment"));
    s->TableName = QStringLiteral("segments");
    s->TableAlias = QStringLiteral("S");
    s->AddGeneratorField(QStringLiteral("segmentNo"), QStringLiteral("SegmentNo_Generator"));
    Related(*s, "invoice_LinkNo", invoiceKey, true);
    Related(*s, "booking_LinkNo", bookingKey);
    AddColumns(*s, kSegment);
    s->AddAgencyLinkNo();
    s->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &D, bool &Applied) {
        WriteSegment(Delta, Kind, D);
        Applied = true;
    };

    TVeskoFieldDefs *a = b->AddChild(QStringLiteral("agentBkg"));
    a->TableName = QStringLiteral("agentBkg");
    a->TableAlias = QStringLiteral("AB");
    a->AddGeneratorField(QStringLiteral("agentBkgNo"), QStringLiteral("AgentBkgNo_Generator"));
    Related(*a, "invoice_LinkNo", invoiceKey, true);
    Related(*a, "booking_LinkNo", bookingKey);
    Profile(*a, "agent_LinkNo");
    AddColumns(*a, kAgent);
    a->AddString(QStringLiteral("name"), 150, QString(),
                 QStringLiteral("(select Name from Profile where ProfileNo=AB.Agent_LinkNo and Agency_LinkNo=AB.Agency_LinkNo)"));
    a->AddAgencyLinkNo();

    TVeskoFieldDefs *u = b->AddChild(QStringLiteral("UDID"));
    u->TableName = QStringLiteral("UDIDS");
    u->TableAlias = QStringLiteral("U");
    u->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    // There is no generated key here: number and booking together identify the row, so number 5
    // may occur on many bookings but only once on each. WriteUDID has to treat a changed number
    // specially for this reason.
    u->Add(QStringLiteral("UDIDNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    Related(*u, "booking_LinkNo", bookingKey)->Flags.Include(tffPKField);
    Related(*u, "invoice_LinkNo", invoiceKey, true);
    u->AddString(QStringLiteral("UDID"), 128);
    u->AddAgencyLinkNo();
    u->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &D, bool &Applied) {
        WriteUDID(Delta, Kind, D);
        Applied = true;
    };

    // Holds no link to the invoice, only to the booking. RunQuery therefore reaches these rows
    // through the Booking table.
    TVeskoFieldDefs *t = b->AddChild(QStringLiteral("taxDetail"));
    t->TableName = QStringLiteral("taxDetail");
    t->TableAlias = QStringLiteral("TD");
    t->AddGeneratorField(QStringLiteral("recNo"), QStringLiteral("TaxDetail_Gen"));
    Related(*t, "booking_LinkNo", bookingKey);
    t->AddString(QStringLiteral("code"), 3);
    t->Add(QStringLiteral("amount"), ftMoney);
    t->AddAgencyLinkNo();

    // Payments already applied, for display only. New payments come in through the payment
    // module's own level, linked in at the end of this method.
    TVeskoFieldDefs *p = Defs.AddChild(QStringLiteral("partPay"));
    p->TableAlias = QStringLiteral("P");
    p->Flags = TVeskoDatasetFlagsSet{tdfReadOnly};
    AddColumns(*p, kPartPay);

    // Made before its fields are added, because AddAttachmentFields takes a pointer to the module
    // that serves them.
    if (!m_attachment) {
        m_attachment = std::make_unique<TdmServerNewAttachment>();
        if (HasDatabaseDM())
            m_attachment->SetDatabaseDM(&DatabaseDM());
    }
    TVeskoFieldDefs *att = Defs.AddChild(QStringLiteral("attachment"));
    att->TableName = QStringLiteral("attachment");
    att->TableAlias = QStringLiteral("A");
    TdmServerNewAttachment::AddAttachmentFields(*att, m_attachment.get());
    // This column lives in the link table AttachmentInvoice (alias AI), not in the attachment's
    // own table. It is marked custom, and WriteAttachment stores it with a statement of its own.
    TVeskoFieldDef *attInvoice = att->AddRelation(QStringLiteral("invoice_LinkNo"), invoiceKey);
    attInvoice->TableAlias = QStringLiteral("AI");
    attInvoice->Flags.Include(tffCustom);
    // Unlike the other handlers this one passes Applied through, so the attachment module decides
    // what is reported.
    att->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &D, bool &Applied) {
        WriteAttachment(Delta, Kind, D, Applied);
    };

    if (TdmServerBaseUpdateDataset *payment = PaymentModule()) {
        TVeskoFieldDefs &pay = payment->VeskoFieldDefs();
        // The definitions belong to the payment module and may have been filled by an earlier
        // call. This test and the FindField test below keep a second pass from adding the same
        // fields again.
        if (pay.Count() == 0) {
            payment->CreateVeskoFieldDefs(pay);
            pay.ServerDM = payment;
        }
        // New payments only: the invoice never carries payments it read.
        pay.Flags = TVeskoDatasetFlagsSet{tdfInsert};
        if (!pay.FindField(QStringLiteral("invoice_LinkNo")))
            pay.AddRelation(QStringLiteral("invoice_LinkNo"), invoiceKey)->Flags.Include(tffCustom);
        // Detail levels are recognised by having a booking_LinkNo, not by name. Their links are
        // tied to this invoice's and this booking's key fields, so a payment can be applied to a
        // booking that is created in the same save.
        for (int i = 0; i < pay.Count(); ++i) {
            TVeskoFieldDefs *details = pay.Items(i)->ChildDefs();
            if (!details || !details->FindField(QStringLiteral("booking_LinkNo")))
                continue;
            if (TVeskoFieldDef *f = details->FindField(QStringLiteral("invoice_LinkNo")))
                f->ParentField = invoiceKey;
            details->FindField(QStringLiteral("booking_LinkNo"))->ParentField = bookingKey;
        }
        Defs.LinkChild(&pay);
    }
}

// The link row between attachment and invoice has no level of its own in the definitions, so its
// insert is written out here for WriteAttachment.
void TdmServerNewInvoice::PrepareUpdateQueries()
{
    TdmServerBaseUpdateDataset::PrepareUpdateQueries();
    InsertAttachmentInvoice.SetSQL(QStringLiteral("insert into AttachmentInvoice (attachment_linkno, Invoice_linkno, "
                                                  "agency_linkno) values (:Attachment_LinkNo, :Invoice_LinkNo, "
                                                  ":agency_linkno)"));
}

// Runs Work between start and commit of the named transaction. Any exception, whatever its type,
// rolls back and goes on to the caller unchanged. The commit stands outside the try block, so an
// error raised by the commit itself does not lead to the rollback here.
template <class F> void TdmServerNewInvoice::InTransaction(const QString &Name, F Work)
{
    StartDBTransaction(Name);
    try {
        Work();
    } catch (...) {
        RollbackDBTransaction(Name);
        throw;
    }
    CommitDBTransaction(Name);
}

// Runs one statement with the given parameters plus the agency and returns what ExecuteQuery
// reports. Each call puts its text into the shared m_work, replacing the statement before it.
qint64 TdmServerNewInvoice::Execute(const QString &Sql, const QVariantMap &Params)
{
    m_work.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        m_work.SetParam(it.key(), it.value());
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work);
    return ExecuteQuery(m_work);
}

// Reading.

QString TdmServerNewInvoice::PrepareQuery()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Back office users need some invoice level; the customer relationship application is let
    // through; any other application needs authorization 2.
    const bool refused = dm.AppType() == kBackOffice
                             ? dm.KDVUserPermissions().InvoicePermissions == TKDVUserPermissions::NoLevel
                             : dm.AppType() != kCustomerRelationship && dm.UserAuthorization() != 2;
    if (refused)
        throw EViewPermissionException(QStringLiteral("No permission to view invoices."));
    return TdmServerBaseUpdateDataset::PrepareQuery();
}

// Fills the nested dataset in steps. The first select creates the invoice row with its bookings
// and segments; the later ones hang their rows beneath it by key, so they must run after it.
void TdmServerNewInvoice::RunQuery()
{
    // Called for its permission check; the text it returns is not used, since the selects below
    // are written out. The check comes before the test for a null recNo, so a user without the
    // right is refused even if no record is asked for.
    PrepareQuery();
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    TVeskoFieldDefs &bookings = BookingDefs();
    // Never read: the agency and the enciphered card number (a client asks
    // for one number through DecryptCCNo); the attachments' data.
    const QString unread = QStringLiteral("agency_LinkNo,quorvelCCNoEncrypt,data");
    // Builds a level's select list from its field definitions, so a column added to a table above
    // is read without touching these statements. Fields named in unread are left out.
    auto columns = [&](const QString &Level, const TVeskoFieldDefs &Defs) {
        return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(Defs, Level, true, QString(), QString(), unread));
    };
    // The %1 is the table alias, and the first alias is written in the statement itself. With AB
    // the text "where AB.%2" becomes "where AB.Invoice_LinkNo=:RecNo and
    // AB.Agency_LinkNo=:Agency_LinkNo".
    const QString where = QStringLiteral("Invoice_LinkNo=:RecNo and %1.Agency_LinkNo=:Agency_LinkNo");
    // The joins repeat the invoice and booking columns for every segment, and the key names passed
    // along fold the rows back into levels. Two bookings with three segments and none give four
    // rows. The left joins keep an invoice without bookings and a booking without segments; the
    // order keeps the segments of a booking together.
    RunMasterDetailQuery(
        QStringLiteral("select %1, %2, %3 from Invoice I left join Booking B on B.Invoice_LinkNo=I.InvoiceNo and "
                       "B.Agency_LinkNo=I.Agency_LinkNo left join Segments S on S.Booking_LinkNo=B.BookingNo and "
                       "S.Agency_LinkNo=B.Agency_LinkNo where I.InvoiceNo=:RecNo and I.Agency_LinkNo=:Agency_LinkNo "
                       "order by B.IndexNo, B.BookingNo, S.IndexNo, S.SegmentNo")
            .arg(columns(QString(), VeskoFieldDefs()), columns(kBookingLevel, VeskoFieldDefs()),
                 columns(QStringLiteral("segment"), bookings)),
        QStringLiteral("invoiceNo"), {QStringLiteral("booking,bookingNo"), QStringLiteral("segment,segmentNo")},
        unread, false, true);
    // Without an invoice there is nothing to hang the other levels on, and no type to read for the
    // voucher test further down.
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    const QStringList bookingChild{QStringLiteral("booking,bookingNo")};
    // invoiceNo and bookingNo lead the select list because they tell which booking, already
    // loaded, each agent row belongs to. The UDID and tax selects work the same way.
    RunMasterDetailQuery(QStringLiteral("select AB.Invoice_LinkNo invoiceNo, AB.Booking_LinkNo bookingNo, %1 from "
                                        "AgentBkg AB where AB.%2 order by AB.IndexNo, AB.AgentBkgNo")
                             .arg(columns(QStringLiteral("agentBkg"), bookings), where.arg(QStringLiteral("AB"))),
                         QStringLiteral("invoiceNo"), bookingChild + QStringList{QStringLiteral("agentBkg")}, unread,
                         false, true);
    RunMasterDetailQuery(QStringLiteral("select U.Invoice_LinkNo invoiceNo, U.Booking_LinkNo bookingNo, %1 from UDIDS U "
                                        "where U.%2 order by U.UDIDNo")
                             .arg(columns(QStringLiteral("UDID"), bookings), where.arg(QStringLiteral("U"))),
                         QStringLiteral("invoiceNo"), bookingChild + QStringList{QStringLiteral("UDID")}, unread, false,
                         true);
    // The tax rows know only their booking, so the invoice and agency conditions are put on the
    // joined Booking row.
    RunMasterDetailQuery(QStringLiteral("select B.Invoice_LinkNo invoiceNo, B.BookingNo bookingNo, %1 from Booking B join "
                                        "TaxDetail TD on TD.Booking_LinkNo=B.BookingNo and TD.Agency_LinkNo=B.Agency_LinkNo "
                                        "where B.%2 order by TD.RecNo")
                             .arg(columns(QStringLiteral("taxDetail"), bookings), where.arg(QStringLiteral("B"))),
                         QStringLiteral("invoiceNo"), bookingChild + QStringList{QStringLiteral("taxDetail")}, unread,
                         false, true);
    // Puts the dataset on the invoice row before its type is read, wherever the merging of the
    // child rows has left it.
    m_mainCDSQuery.First();
    // A voucher lists every payment applied to it; other invoices only those
    // applied to the invoice as a whole.
    const bool voucher = m_mainCDSQuery.FieldByName(QStringLiteral("invoiceType_LinkCode"))->AsString() == u"V";
    // The third placeholder is empty for a voucher. The +0 does not change the null test, but it
    // makes the column an expression, which keeps the database from choosing an index on it.
    RunMasterDetailQuery(QStringLiteral("select PD.Invoice_LinkNo invoiceNo, %1 from PayDtl PD join Payment P on "
                                        "P.PaymentNo=PD.Payment_LinkNo and P.Agency_LinkNo=PD.Agency_LinkNo where PD.%2%3 "
                                        "order by P.PaymentDate, P.PaymentNo")
                             .arg(columns(QStringLiteral("partPay"), VeskoFieldDefs()), where.arg(QStringLiteral("PD")),
                                  voucher ? QString() : QStringLiteral(" and PD.Booking_LinkNo+0 is null")),
                         QStringLiteral("invoiceNo"), {QStringLiteral("partPay")}, unread, false, true);
    // The link table leads the join, since it alone knows the invoice an attachment belongs to.
    RunMasterDetailQuery(QStringLiteral("select AI.Invoice_LinkNo invoiceNo, %1 from AttachmentInvoice AI join Attachment "
                                        "A on A.AttachNo=AI.Attachment_LinkNo and A.Agency_LinkNo=AI.Agency_LinkNo where "
                                        "AI.%2 order by A.AttachNo")
                             .arg(columns(QStringLiteral("attachment"), VeskoFieldDefs()), where.arg(QStringLiteral("AI"))),
                         QStringLiteral("invoiceNo"), {QStringLiteral("attachment")}, unread, false, true);
    // Leaves the caller on the invoice row.
    m_mainCDSQuery.First();
}

// Deciphers the card number of booking RecNo. The field and text handed in are ignored: both
// stored card columns are read afresh by booking and agency and passed to the base class, so a
// booking of another agency is not found. Result stays empty if there is no such booking.
void TdmServerNewInvoice::InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo,
                                              qint64 ParentRecNo, const QString &OldValueText, const QString &FieldName,
                                              QString &Result)
{
    Q_UNUSED(TableName);
    Q_UNUSED(EncryptedField);
    Q_UNUSED(OldValueText);
    Q_UNUSED(FieldName);
    Result.clear();
    InTransaction(QStringLiteral("DecryptCCNo"), [&] {
        m_read.SetSQL(QStringLiteral("select QuorvelCCNo, QuorvelCCNoEncrypt from Booking where BookingNo=:RecNo and "
                                     "Agency_LinkNo=:AgencyNo"));
        m_read.SetParam(QStringLiteral("RecNo"), RecNo);
        SetAgencyParam(m_read);
        OpenQuery(m_read, false);
        if (m_read.Eof()) {
            m_read.Close();
            // Leaves only the lambda, so InTransaction still commits the read.
            return;
        }
        TQueryResultDataSet &row = *m_read.Rows();
        // m_read is shared with GetNextInvoiceNumber, so it is closed on the error path too before
        // the exception goes on.
        try {
            TdmServerBaseUpdateDataset::InternalDecryptCCNo(
                QStringLiteral("BOOKING"), row.FieldByName(QStringLiteral("QuorvelCCNoEncrypt")), RecNo, ParentRecNo,
                row.FieldByName(QStringLiteral("QuorvelCCNo"))->AsString(), QStringLiteral("QuorvelCCNo"), Result);
        } catch (...) {
            m_read.Close();
            throw;
        }
        m_read.Close();
    });
}

// Saving.

void TdmServerNewInvoice::CheckSavePermission()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    bool allowed = true;
    if (dm.AppType() == kBackOffice) {
        const qint32 level = dm.KDVUserPermissions().InvoicePermissions;
        // Levels 1, 2 and 4 may save in the back office. Level 4 stops there: VoidSteps asks for
        // level 1 or 2, or for 2 alone, depending on TrackVoid.
        allowed = level == 1 || level == 2 || level == 4;
    } else if (dm.AppType() != kCustomerRelationship) {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update invoices."));
}

// The right is checked before the base class begins the save, so a refusal leaves nothing started.
// The list and the flag collect work for FinishSave and are cleared here, so that nothing left
// from an earlier save on this module is carried into the next.
void TdmServerNewInvoice::BeginApplyUpdates()
{
    CheckSavePermission();
    TdmServerBaseUpdateDataset::BeginApplyUpdates();
    m_cityPairBookings.clear();
    m_endUpdate = false;
}

// Runs on the header row before it is written. It assigns the keys of the invoice and its
// bookings, copies header values into the first new payment, and turns temporary booking numbers
// in the payment lines into the final ones.
void TdmServerNewInvoice::PreparePayments(TClientDataSet &Header)
{
    const bool newVoucher = Header.UpdateStatus() == usInserted && Current(Header, "invoiceType_LinkCode").toString() == u"V";
    // Asks FinishSave for the closing touch of the invoice; a newly inserted voucher goes without
    // it.
    if (!newVoucher)
        m_endUpdate = true;
    TVeskoFieldDefs &defs = VeskoFieldDefs();
    const qint64 invoiceNo = AssignGeneratorValue(Header, QStringLiteral("invoiceNo"), defs);
    // New bookings get their keys first, so the payment's applications can
    // point at them.
    QHash<qint64, qint64> bookingKeys;
    TClientDataSet &bookings = NestedOf(Header, kBookingLevel);
    for (bookings.First(); !bookings.Eof(); bookings.Next()) {
        if (bookings.UpdateStatus() == usDeleted)
            continue;
        // A new booking arrives with a number the client made up, and payment lines refer to it by
        // that. If -1 is sent and 5012 assigned, the map holds -1 to 5012. A booking whose number
        // comes back unchanged needs no entry, and one sent with 0 cannot be pointed at.
        const qint64 sent = Current(bookings, "bookingNo").toLongLong();
        const qint64 key = AssignGeneratorValue(bookings, QStringLiteral("bookingNo"), BookingDefs());
        if (sent != 0 && sent != key)
            bookingKeys.insert(sent, key);
    }
    // The walk moved the cursor, so it is put back on the first booking; the payment loops below
    // do the same for their datasets.
    bookings.First();
    TdmServerBaseUpdateDataset *payment = PaymentModule();
    if (!payment)
        return;
    // The level's name is asked of the payment module's definitions rather than written here, as
    // it was linked in under that name.
    TClientDataSet &payments = NestedOf(Header, payment->VeskoFieldDefs().Name());
    bool first = true;
    for (payments.First(); !payments.Eof(); payments.Next()) {
        if (payments.UpdateStatus() == usDeleted)
            continue;
        // Only the first payment that is not deleted takes its date, profile and branch from the
        // header; further ones keep what the client sent.
        if (first) {
            payments.Edit();
            SetValue(payments, "paymentDate", Current(Header, "issueDate"));
            SetValue(payments, "profile_LinkNo", Current(Header, "client_LinkNo"));
            SetValue(payments, "branch_LinkNo", Current(Header, "branch_LinkNo"));
            payments.Post();
            first = false;
        }
        for (int i = 0; i < payments.FieldCount(); ++i) {
            TField *f = payments.Fields(i);
            if (f->DataType() != ftDataSet)
                continue;
            TClientDataSet &details = *static_cast<TDataSetField *>(f)->NestedDataSet();
            // Finds the lines by their booking_LinkNo field, the same mark CreateVeskoFieldDefs
            // uses, so other nested levels of a payment are passed over.
            if (!details.FindField(QStringLiteral("booking_LinkNo")))
                continue;
            for (details.First(); !details.Eof(); details.Next()) {
                const qint64 booking = Current(details, "booking_LinkNo").toLongLong();
                // A line is rewritten only if its booking got a new number in this save. Lines
                // that point at an existing booking keep both of their links as sent.
                if (details.UpdateStatus() == usDeleted || !bookingKeys.contains(booking))
                    continue;
                details.Edit();
                details.FieldByName(QStringLiteral("booking_LinkNo"))->SetAsLargeInt(bookingKeys.value(booking));
                SetValue(details, "invoice_LinkNo", invoiceNo);
                details.Post();
            }
            details.First();
        }
    }
    payments.First();
}

// Checks the pay statuses and prepares the card columns. A status may become "C" but not leave it:
// a change from O to C passes, one from C to O is refused. The card part runs for every inserted
// row, and for others only if the number or the masked flag changed.
void TdmServerNewInvoice::CheckBookingRow(TClientDataSet &Booking)
{
    if (Booking.UpdateStatus() == usModified) {
        // Refused before anything is written.
        if (Old(Booking, "clientPayStatus_LinkCode").toString() == u"C" &&
            Current(Booking, "clientPayStatus_LinkCode").toString() != u"C")
            throw Exception(QStringLiteral("Error updating booking: Client Pay Status Cannot be changed once closed."));
        if (Old(Booking, "vendorPayStatus_LinkCode").toString() == u"C" &&
            Current(Booking, "vendorPayStatus_LinkCode").toString() != u"C")
            throw Exception(QStringLiteral("Error updating booking: Vendor Pay Status Cannot be changed once closed."));
    }
    TField &card = *Booking.FieldByName(QStringLiteral("quorvelCCNo"));
    const bool changed = Booking.UpdateStatus() == usInserted || DatasetProcs::DeltaFieldModified(card) ||
                         DatasetProcs::DeltaFieldModified(Booking, QStringLiteral("CCDataMasked"));
    if (!changed)
        return;
    // The enciphered copy goes into quorvelCCNoEncrypt on the same row, from where the insert or
    // WriteBooking's card statement takes it. A number of blanks counts as none.
    if (!GetFieldValue(card).toString().trimmed().isEmpty()) {
        EncryptCCField(Booking, QStringLiteral("quorvelCCNo"), false, true, true, QStringLiteral("quorvelCCNoEncrypt"));
    } else if (Booking.UpdateStatus() == usModified) {
        // A number taken away takes its enciphered copy with it.
        Booking.Edit();
        Booking.FieldByName(QStringLiteral("quorvelCCNoEncrypt"))->Clear();
        Booking.Post();
    }
}

void TdmServerNewInvoice::WriteHeader(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    // Deleting an invoice through a save is a void with TrackVoid 2, so the generic delete is not
    // used for it. The number comes from the old values, since the row is being deleted.
    if (Kind == ukDelete) {
        VoidSteps(Old(Delta, "invoiceNo").toLongLong(), 2);
        return;
    }
    ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
}

// Inserts and deletes take the generic path. A modified booking needs up to two statements: the
// generated update, guarded by the old statuses, then the card columns if one of them changed.
void TdmServerNewInvoice::WriteBooking(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    if (Kind != ukModify) {
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
        return;
    }
    // The statuses are set on this level's own update query before the generic update runs it.
    // They must be the old values: with the new ones, a change from O to C would look for a row
    // that is already C and find none.
    TModuleQuery &update = *QueriesOf(Defs).Update;
    update.SetParam(QStringLiteral("OldClientPayStatus_LinkCode"), Old(Delta, "clientPayStatus_LinkCode"));
    update.SetParam(QStringLiteral("OldVendorPayStatus_LinkCode"), Old(Delta, "vendorPayStatus_LinkCode"));
    // Changing no row means someone else changed the booking: the save fails.
    UpdateRecordFromFieldDefs(Delta, Defs, kOldStatuses);
    if (!DatasetProcs::DeltaFieldModified(Delta, QStringLiteral("quorvelCCNo")) &&
        !DatasetProcs::DeltaFieldModified(Delta, QStringLiteral("quorvelCCNoEncrypt")) &&
        !DatasetProcs::DeltaFieldModified(Delta, QStringLiteral("CCDataMasked")))
        return;
    m_cardUpdate.SetSQL(QStringLiteral("update Booking set QuorvelCCNo=:quorvelCCNo, QuorvelCCNoEncrypt=:quorvelCCNoEncrypt, "
                                       "CCDataMasked=:CCDataMasked where BookingNo=:bookingNo and "
                                       "Agency_LinkNo=:Agency_LinkNo"));
    SetParamsFromDeltaExcept(m_cardUpdate, Delta, QString());
    LogQueryStart(m_cardUpdate);
    LogQueryParams(m_cardUpdate, QStringLiteral("quorvelCCNoEncrypt"));
    // Exactly one row must change. An exception here makes the save fail, though the first update
    // has already succeeded.
    if (ExecuteQuery(m_cardUpdate) != 1)
        throw Exception(QStringLiteral("Error Updating booking Encrypted Fields"));
}

void TdmServerNewInvoice::WriteSegment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
    // Every booking whose trip changed, new segments included, gets its city pairs again.
    const qint64 booking = (Kind == ukDelete ? Old(Delta, "booking_LinkNo") : Current(Delta, "booking_LinkNo")).toLongLong();
    // Only the last entry is compared, which suffices while segments arrive grouped by booking.
    // Segments of bookings 7, 7, 9, 7 leave 7, 9, 7 in the list, so 7 is worked out twice.
    if (booking > 0 && (m_cityPairBookings.isEmpty() || m_cityPairBookings.last() != booking))
        m_cityPairBookings << booking;
}

// The number is part of the key, so changing it from 3 to 5 means deleting row 3 and inserting row
// 5. Any other change, and each insert or delete, takes the generic path.
void TdmServerNewInvoice::WriteUDID(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    if (Kind != ukModify || !DatasetProcs::DeltaFieldModified(Delta, QStringLiteral("UDIDNo"))) {
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
        return;
    }
    // A renumbered field is another row.
    const TListQueries q = QueriesOf(Defs);
    SetParamsFromOldValues(*q.Delete, Delta);
    // If the old row is no longer there, the save stops before the insert, so no new row appears
    // in place of one that someone else has removed.
    if (ExecuteDeleteQuery(*q.Delete) != 1)
        throw Exception(QStringLiteral("Error Updating UDID"));
    // The insert needs every column, not just the changed number, so it is filled from the whole
    // row.
    SetParamsFromDeltaExcept(*q.Insert, Delta, QString());
    LogQueryStart(*q.Insert);
    LogQueryParams(*q.Insert);
    if (ExecuteQuery(*q.Insert) != 1)
        throw Exception(QStringLiteral("Error Updating UDID"));
}

void TdmServerNewInvoice::WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied)
{
    Q_UNUSED(Defs);
    // The attachment module writes the row with its own statements.
    m_attachment->ProcessAttachmentDeltas(Delta, Kind, m_attachment->VeskoFieldDefs(), Applied);
    // The link row follows the attachment because it carries the attachment's number. Only a new
    // attachment needs one; other changes end with the module's own statements.
    if (Kind != ukInsert)
        return;
    InsertAttachmentInvoice.SetParam(QStringLiteral("Attachment_LinkNo"), Current(Delta, "attachNo"));
    InsertAttachmentInvoice.SetParam(QStringLiteral("Invoice_LinkNo"), Current(Delta, "invoice_LinkNo"));
    SetAgencyParam(InsertAttachmentInvoice);
    LogQueryStart(InsertAttachmentInvoice);
    LogQueryParams(InsertAttachmentInvoice);
    ExecuteQuery(InsertAttachmentInvoice);
}

// Work that needs all rows of the save to be written first. City pairs are worked out from the
// stored segments, and the touch of the invoice comes last.
void TdmServerNewInvoice::FinishSave()
{
    if (!m_cityPairBookings.isEmpty())
        InTransaction(QStringLiteral("UpdateCityPairs"), [&] {
            // Type 0 takes the "execute procedure" form; the other database types take "call".
            const QString call = DatabaseDM().DBType() == 0 ? QStringLiteral("execute procedure UpdateCityPair(:BookingNo)")
                                                            : QStringLiteral("call UpdateCityPair(:BookingNo)");
            for (qint64 booking : m_cityPairBookings)
                Execute(call, {{QStringLiteral("BookingNo"), booking}});
        });
    if (m_endUpdate && m_providerRecNo > 0)
        DummyUpdateInvoice(m_providerRecNo);
}

// Ends a save on each path by calling the base class once. FinishSave runs only if no rollback is
// under way; if it fails, the error is recorded first, then the base class ends the save, and only
// then does the exception go to the caller.
void TdmServerNewInvoice::EndApplyUpdates()
{
    // current_exception() is not null only while a catch block is being run, so this tells that
    // the save is being ended from inside an error handler.
    if (!m_rollbackInProgress && std::current_exception()) {
        // Ended from a failed preparation pass: nothing is finished or kept.
        try {
            // Throwing the exception again is the way to reach its type and text, as
            // current_exception() gives only an opaque handle. Both handlers below keep it from
            // leaving this method.
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception &e) {
            HandleUpdateError(QString::fromUtf8(e.what()), QStringLiteral("ApplyUpdates"));
        } catch (...) {
            HandleUpdateError(QStringLiteral("Error Saving Invoice"), QStringLiteral("ApplyUpdates"));
        }
    }
    if (!m_rollbackInProgress) {
        try {
            // Database errors have a handler of their own, placed first, because they carry a code
            // and a text meant for the user. That path throws the recorded message as a new
            // exception; the general one passes the original on.
            FinishSave();
        } catch (const ESqlError &e) {
            HandleUpdateError(UserMessageOf(e), QStringLiteral("EndApplyUpdates"), e.ErrorCode());
            TdmServerBaseUpdateDataset::EndApplyUpdates();
            throw Exception(m_exceptionMsg);
        } catch (const std::exception &e) {
            HandleUpdateError(QString::fromUtf8(e.what()), QStringLiteral("EndApplyUpdates"));
            TdmServerBaseUpdateDataset::EndApplyUpdates();
            throw;
        }
    }
    TdmServerBaseUpdateDataset::EndApplyUpdates();
}

// Setting a column to itself alters no data, but it is still an update to the database, so
// triggers on the invoice run once more, now with bookings and segments in place.
void TdmServerNewInvoice::DummyUpdateInvoice(qint64 InvoiceNo)
{
    InTransaction(QStringLiteral("DummyUpdateInvoice"), [&] {
        Execute(QStringLiteral("update Invoice set IssueDate=IssueDate where InvoiceNo=:InvoiceNo and "
                               "Agency_LinkNo=:AgencyNo"),
                {{QStringLiteral("InvoiceNo"), InvoiceNo}});
    });
}

// Void.

void TdmServerNewInvoice::VoidSteps(qint64 InvoiceNo, qint32 TrackVoid)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    bool allowed = true;
    // In the back office TrackVoid 1 needs level 1 or 2, and TrackVoid 2 needs level 2. The check
    // sits here because deletes in a save, VoidInvoice and InternalDeleteRecord all pass through
    // this method.
    if (dm.AppType() == kBackOffice) {
        const qint32 level = dm.KDVUserPermissions().InvoicePermissions;
        if (TrackVoid == 1)
            allowed = level == 1 || level == 2;
        else if (TrackVoid == 2)
            allowed = level == 2;
    } else if (dm.AppType() == kCustomerRelationship) {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw EDeletePermissionException(QStringLiteral("No permission to void invoices."));
    FirstGeneration().VoidInvoice(InvoiceNo, TrackVoid, false);
}

// Deletes through a fresh module rather than m_payment, whose definitions CreateVeskoFieldDefs has
// narrowed to inserts and tied to this invoice. The module is given the same session, so the
// deletion belongs to the transaction of the void, and is destroyed on return.
void TdmServerNewInvoice::DeletePayment(qint64 PaymentNo)
{
    std::unique_ptr<TdmBaseDataSnap> made = ServerModuleFactory::Create(kPaymentModule);
    auto *module = dynamic_cast<TdmServerBaseUpdateDataset *>(made.get());
    if (!module)
        throw Exception(kPaymentModule + QStringLiteral(" is not available"));
    module->SetDatabaseDM(&DatabaseDM());
    module->DeleteRecord(PaymentNo);
}

// Wraps the void in the steps of a save. BeginApplyUpdates asks for the right to save, so the user
// needs that as well as the right to void. IgnoreError has no effect here.
void TdmServerNewInvoice::VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError)
{
    Q_UNUSED(IgnoreError);
    BeginApplyUpdates();
    RunUpdateStep(QStringLiteral("VoidInvoice"), [&] { VoidSteps(InvoiceNo, TrackVoid); });
}

// Deleting a record by number is the same void with TrackVoid 2 as deleting it in a save. Result
// stays empty; a refusal comes as an exception.
void TdmServerNewInvoice::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Result.clear();
    VoidSteps(RecNo, 2);
}

// The first generation's server methods on the same session.

qint64 TdmServerNewInvoice::GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch)
{
    // For sales and refund invoices in the customer relationship application the branch's counter
    // is looked at first, so that a branch without one gets a message saying where to set it up.
    // The number itself is still fetched by the call at the end.
    if (DatabaseDM().AppType() == kCustomerRelationship && (InvoiceType == u"S" || InvoiceType == u"R")) {
        QVariant counter;
        InTransaction(QStringLiteral("GetNextInvoiceNumber"), [&] {
            // The column name is put into the text because a column cannot be a parameter. If the
            // branch is not found, counter stays null and the user gets the same message as for an
            // empty counter.
            m_read.SetSQL(QStringLiteral("select %1 from Branch where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo")
                              .arg(TdmServerInvoice::CounterColumn(kCustomerRelationship, InvoiceType)));
            m_read.SetParam(QStringLiteral("BranchNo"), Branch);
            SetAgencyParam(m_read);
            OpenQuery(m_read, false);
            if (!m_read.Eof())
                counter = m_read.Rows()->Fields(0)->Value();
            m_read.Close();
        });
        if (counter.isNull()) {
            TTranslationManager &tm = Translate::TranslationManager();
            if (InvoiceType == u"R")
                throw Exception(tm.LookupString(QStringLiteral("NoQMRefundInvoiceNumberForBranchMsg"),
                                                QStringLiteral("There are no Refund Invoice numbers set up for this "
                                                               "Branch.  Please set your Next Refund Invoice Number "
                                                               "under Utilities/Branch.")));
            throw Exception(tm.LookupString(QStringLiteral("NoQMSalesInvoiceNumberForBranchMsg"),
                                            QStringLiteral("There are no Invoice numbers set up for this Branch.  "
                                                           "Please set your Next Invoice Number under Utilities/Branch.")));
        }
    }
    return FirstGeneration().GetNextInvoiceNumber(InvoiceType, Branch);
}

// This method and the ones below it, down to DoGlobalModify, only pass their arguments on. A
// change in what they do belongs in TdmServerInvoice.
void TdmServerNewInvoice::SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber)
{
    FirstGeneration().SetNextInvoiceNumber(InvoiceType, Branch, InvoiceNumber);
}

qint64 TdmServerNewInvoice::GetNextTicketNo(qint32 Branch)
{
    return FirstGeneration().GetNextTicketNo(Branch);
}

void TdmServerNewInvoice::SetNextTicketNo(qint32 Branch, qint64 TicketNo)
{
    FirstGeneration().SetNextTicketNo(Branch, TicketNo);
}

bool TdmServerNewInvoice::CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber)
{
    return FirstGeneration().CheckDupeInvoice(InvoiceType, Branch, InvoiceNumber);
}

bool TdmServerNewInvoice::CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo,
                                          qint64 BookingNo)
{
    return FirstGeneration().CheckDupeTicket(TicketNo, InvoiceType, InvoiceNo, BookingNo);
}

bool TdmServerNewInvoice::CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode,
                                             qint64 InvoiceNo, qint64 BookingNo)
{
    return FirstGeneration().CheckDupeConfirmNo(ConfirmNo, VendorNo, SubmitToCode, InvoiceNo, BookingNo);
}

bool TdmServerNewInvoice::CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    return FirstGeneration().CheckRenameClientPayments(InvoiceNo, ClientNo);
}

void TdmServerNewInvoice::RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    FirstGeneration().RenameClientPayments(InvoiceNo, ClientNo);
}

void TdmServerNewInvoice::Check_VoidInvoice(qint64 InvoiceNo)
{
    FirstGeneration().Check_VoidInvoice(InvoiceNo);
}

void TdmServerNewInvoice::UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType)
{
    FirstGeneration().UnvoidInvoice(InvoiceNo, InvoiceType);
}

void TdmServerNewInvoice::VoidBooking(qint64 BookingNo)
{
    FirstGeneration().VoidBooking(BookingNo);
}

void TdmServerNewInvoice::FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo)
{
    FirstGeneration().FindOriginalBooking(OrigTicketNo, InvoiceNo, BookingNo);
}

void TdmServerNewInvoice::DoGlobalModify(qint64 OldAgentNo, qint64 NewAgentNo, qint32 OldAgentStatus,
                                         qint32 NewAgentStatus, qint32 UdidNo, const QString &NewValue,
                                         bool UpdateInvoiceGroup, bool UpdatePaymentGroup, const QString &GroupName,
                                         qint32 CommRate, QVariant &InvoiceRecNoList, QVariant &BookingRecNoList,
                                         bool IsBookingQuery, qint32 &processed, qint32 &skipped)
{
    FirstGeneration().DoGlobalModify(OldAgentNo, NewAgentNo, OldAgentStatus, NewAgentStatus, UdidNo, NewValue,
                                     UpdateInvoiceGroup, UpdatePaymentGroup, GroupName, CommRate, InvoiceRecNoList,
                                     BookingRecNoList, IsBookingQuery, processed, skipped);
}

// Records built by other server modules.

void TdmServerNewInvoice::InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate,
                                        qint32 BranchNo, const QString &RecordLocator, const QString &Remarks,
                                        const QString &InvoiceGroup, qint32 ARCNo, const QString &PayStatus,
                                        const QString &InvoiceType, qint64 &InvoiceNo, const QDateTime &PNRDate,
                                        const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId)
{
    // The first call opens the dataset; further calls append to it, so several invoices can be
    // built before they are saved.
    if (!m_mainCDSQuery.Active())
        StartTransaction(QStringLiteral("recNo"));
    // Both numbers are handed back to the caller. A record number of 0 or less asks for a new one,
    // while an invoice number is fetched only for exactly -1; any other value, 0 included, is used
    // as given.
    if (InvoiceRecNo <= 0)
        InvoiceRecNo = GetNewRecNo();
    if (InvoiceNo == -1) {
        InvoiceNo = GetNextInvoiceNumber(InvoiceType, BranchNo);
        if (InvoiceNo == -1)
            throw Exception(QStringLiteral("Unable To Retrieve Next Invoice Number"));
    }
    m_mainCDSQuery.Append();
    InvoiceInserts::FillHeader(m_mainCDSQuery, InvoiceRecNo, ClientNo, IssueDate, BranchNo, RecordLocator, Remarks,
                               InvoiceGroup, ARCNo, PayStatus, InvoiceType, InvoiceNo, PNRDate, ReceivedBy, HomeNo,
                               MarketId);
    m_mainCDSQuery.Post();
    // Remembers where InsertBookingFull adds its rows. The bookings belong to m_mainCDSQuery, so
    // this pointer owns nothing, and InsertInvoice must be called before the booking and agent
    // methods.
    m_insertBookings = &NestedOf(m_mainCDSQuery, kBookingLevel);
}

// Adds a booking to the invoice started by InsertInvoice. Many neighbouring parameters share a
// type, so two swapped amounts or rates still compile; a change to the list has to be made in step
// with the FillBooking call. TicketNo is not stored: the start and end ticket numbers are.
void TdmServerNewInvoice::InsertBookingFull(
    qint64 &BookingNo, qint64 IndexNo, qint64 InvoiceNo, qint64 VendorNo, const QString &TicketNo,
    const QString &StartTicketNo, const QString &EndTicketNo, const QString &OrigTicketNo, const QString &ConfirmNo,
    const QDateTime &DepartDate, const QDateTime &ReturnDate, const QDateTime &FinalPayDate,
    const QDateTime &ResubmitDate, qint64 TotalFare, qint64 Tax1Amt, qint64 Tax2Amt, qint64 Tax3Amt, qint64 Tax4Amt,
    qint64 GSTAmt, qint64 QSTAmt, qint64 CommAmt, qint64 FaceValue, qint64 HighFare, qint64 LowFare,
    qint64 FinalPayAmt, qint64 FinalPayCommAmt, qint32 Tax1Rate, qint32 Tax2Rate, qint32 Tax3Rate, qint32 Tax4Rate,
    qint32 GSTRate, qint32 QSTRate, qint32 CommRate, qint32 TicketTypeNo, qint32 TravelTypeNo, qint32 NumOfRooms,
    qint32 NumInParty, const QString &SubmitTo, const QString &ClientPayStatus, const QString &VendorPayStatus,
    const QString &Itinerary, const QString &FlownCarrier, const QString &CarDesc, const QString &FareCode,
    const QString &PassengerName, const QString &PassengerDept, const QString &ValidAL, const QString &ClientRemarks,
    const QString &VendorRemarks, const QString &TourCode, const QString &TicketDesig, const QString &IntlInd,
    bool ClientPaidByCC, bool ETicketInd, qint64 ConvTotalFare, qint64 ConvCommAmt, qint64 ConvTax1Amt,
    qint64 ConvTax2Amt, qint64 ConvTax3Amt, qint64 ConvTax4Amt, qint64 ConvGSTAmt, qint64 ConvQSTAmt,
    qint64 ConvClientGSTAmt, qint64 ConvFaceValue, qint64 ConvRate, const QString &ConvCurrCode, qint64 ClientGSTAmt,
    qint64 ClientGSTRate, const QString &QuorvelCC, qint64 HostNo, const QString &RecLoc)
{
    Q_UNUSED(TicketNo);
    // Both tests are needed: the pointer is null before the first invoice, and it keeps its value
    // when the dataset is closed later.
    if (!m_insertBookings || !m_mainCDSQuery.Active())
        throw Exception(QStringLiteral("No Invoice Is Being Built"));
    // Uses the same generator as the booking level's key, so these numbers cannot collide with
    // those given out in a save. The new number goes back to the caller.
    if (BookingNo <= 0)
        BookingNo = DatabaseDM().GetGeneratorValue(QStringLiteral("BookingNo_Generator"));
    m_insertBookings->Append();
    InvoiceInserts::FillBooking(
        *m_insertBookings, BookingNo, IndexNo, InvoiceNo, VendorNo, StartTicketNo, EndTicketNo, OrigTicketNo,
        ConfirmNo, DepartDate, ReturnDate, FinalPayDate, ResubmitDate, TotalFare, Tax1Amt, Tax2Amt, Tax3Amt, Tax4Amt,
        GSTAmt, QSTAmt, CommAmt, FaceValue, HighFare, LowFare, FinalPayAmt, FinalPayCommAmt, Tax1Rate, Tax2Rate,
        Tax3Rate, Tax4Rate, GSTRate, QSTRate, CommRate, TicketTypeNo, TravelTypeNo, NumOfRooms, NumInParty, SubmitTo,
        ClientPayStatus, VendorPayStatus, Itinerary, FlownCarrier, CarDesc, FareCode, PassengerName, PassengerDept,
        ValidAL, ClientRemarks, VendorRemarks, TourCode, TicketDesig, IntlInd, ClientPaidByCC, ETicketInd,
        ConvTotalFare, ConvCommAmt, ConvTax1Amt, ConvTax2Amt, ConvTax3Amt, ConvTax4Amt, ConvGSTAmt, ConvQSTAmt,
        ConvClientGSTAmt, ConvFaceValue, ConvRate, ConvCurrCode, ClientGSTAmt, ClientGSTRate, QuorvelCC, HostNo, RecLoc);
    m_insertBookings->Post();
}

// Adds an agent to the booking the dataset stands on, which is the last one posted by
// InsertBookingFull, so agents must be added before the next booking is started.
void TdmServerNewInvoice::InsertAgentBooking(qint64 IndexNo, qint64 AgentNo, const QDateTime &DatePaid,
                                             const QString &Remarks, qint32 Amount, qint32 Rate,
                                             const QString &AgentStatus, const QString &AgentAction)
{
    if (!m_insertBookings || !m_mainCDSQuery.Active() || m_insertBookings->RecordCount() == 0)
        throw Exception(QStringLiteral("No Booking Is Being Built"));
    TClientDataSet &agents = NestedOf(*m_insertBookings, QStringLiteral("agentBkg"));
    agents.Append();
    // The links are read from the rows being built, not passed in, so an agent cannot be tied to a
    // different invoice or booking than the one it is nested under.
    InvoiceInserts::FillAgent(agents, m_mainCDSQuery.FieldByName(QStringLiteral("invoiceNo"))->AsLargeInt(),
                              m_insertBookings->FieldByName(QStringLiteral("bookingNo"))->AsLargeInt(), IndexNo, AgentNo,
                              DatePaid, Remarks, Amount, Rate, AgentStatus, AgentAction);
    agents.Post();
}
