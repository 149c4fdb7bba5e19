/*
 * Strips the personal data from one profile and from the invoices, payments and reservation cards
 * listed for it, and deletes its activities. Anonymize runs InternalCheck first, which also sets
 * m_type for the later steps, then changes the profile and each list of records inside one
 * transaction. Records take the same path: a record module loads the data, a copy with a change
 * log is edited, and ApplyUpdates saves the differences; card numbers are then masked by direct
 * SQL. CheckAnonymize runs the check alone, so its errors or warning can be shown beforehand. The
 * check and the card masking share m_read, so each closes it before going on.
 */
#include "profiles/server/TdmServerAnonymizeProfile.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/CreditCardFuncs.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerQueryExceptions.h"
#include "framework/server/TdmServerBaseQuery.h"
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAnonymizeProfile)

namespace {
const QString CRLF = QStringLiteral("\r\n");

// Levels 1 and 2 count as write access; every other value, 0 and 3 included, counts as none.
bool Writes(int Level)
{
    return Level == 1 || Level == 2;
}

TField *FieldOf(TDataSet &D, const char *Name)
{
    // FindField gives null for an unknown name, and the helpers below pass over a null field. A
    // name in the lists further down that the dataset lacks is therefore skipped without an error,
    // so check the spelling when adding one.
    return D.FindField(QString::fromLatin1(Name));
}

// Text fields become empty, others null; an empty field is left alone.
void ClearField(TDataSet &D, const char *Name)
{
    TField *f = FieldOf(D, Name);
    if (!f || f->AsString().isEmpty())
        return;
    if (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftMemo)
        f->SetAsString(QString());
    else
        f->Clear();
}

void SetField(TDataSet &D, const char *Name, const QVariant &Value)
{
    if (TField *f = FieldOf(D, Name))
        f->SetValue(Value);
}

TClientDataSet *Nested(TDataSet &D, const char *Name)
{
    // The cast turns both a missing field and a field that holds no dataset into null, so callers
    // need only one test.
    auto *f = dynamic_cast<TDataSetField *>(FieldOf(D, Name));
    return f ? f->NestedDataSet() : nullptr;
}

// Each delete shortens the table, so the loop returns to the first row until none is left;
// stepping with Next while deleting would miss rows. The deletes land in the change log of the
// copied record and reach the database with its ApplyUpdates.
void RemoveAll(TDataSet &D, const char *Name)
{
    if (TClientDataSet *n = Nested(D, Name))
        while (n->RecordCount() > 0) {
            n->First();
            n->Delete();
        }
}

void EditRow(TDataSet &D)
{
    if (D.State() != dsEdit && D.State() != dsInsert)
        D.Edit();
}
} // namespace

void TdmServerAnonymizeProfile::Report(const QString &Msg, int Progress, bool Force)
{
    // Stored before the cancel check, so Progress() already gives the new value while that check
    // runs.
    fProgress = Progress;
    CheckCancelQuery(Progress, Force, Msg);
}

// Runs another area's search as a child query on this module's database and returns the numbers
// found in Column. The whole list is in memory before the caller touches the first record, so
// changing or deleting records cannot disturb the search.
RecNoArray TdmServerAnonymizeProfile::RecNoList(const QString &ClassName, const QVariantMap &Params,
                                                const QString &Column)
{
    std::unique_ptr<TdmServerBaseQuery> query = TdmServerBaseQuery::CreateChildQuery(ClassName);
    if (!query)
        throw Exception(QStringLiteral("%1 is not available: the profile cannot be anonymized.").arg(ClassName));
    query->SetDatabaseDM(&DatabaseDM());
    // Without nested searches; the values list is made here as a parent would.
    query->GenerateParams(true);
    TVeskoParamDefs &defs = query->ParamDefs();
    defs.CreateParams();
    // The reset has to come before the loop; after it, it would wipe the values just set.
    // Parameters not named in Params stay as the reset leaves them.
    defs.ResetValues(true);
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        defs.Params.ParamByName(it.key()).SetValue(it.value());
    return query->GetRecNoList(&defs, QString(), Column);
}

// Makes the record module of another area by its class name and hands it to the caller, who owns
// it. An unregistered name or a module of another kind raises an exception, which inside Anonymize
// ends in a rollback.
std::unique_ptr<TdmServerBaseUpdateDataset> TdmServerAnonymizeProfile::RecordModule(const QString &ClassName)
{
    if (!ServerModuleFactory::IsRegistered(ClassName))
        throw Exception(QStringLiteral("%1 is not available: the profile cannot be anonymized.").arg(ClassName));
    std::unique_ptr<TdmBaseDataSnap> module = ServerModuleFactory::Create(ClassName);
    auto *record = dynamic_cast<TdmServerBaseUpdateDataset *>(module.get());
    if (!record)
        throw Exception(QStringLiteral("%1 is no record module.").arg(ClassName));
    // Ownership moves only after the cast has succeeded. Until then the first pointer still holds
    // the module, so the exception above destroys it instead of leaking it.
    module.release();
    std::unique_ptr<TdmServerBaseUpdateDataset> result(record);
    result->SetDatabaseDM(&DatabaseDM());
    return result;
}

// Callers pass fixed descriptions and no field values, so none of the removed data gets into the
// log by this way.
void TdmServerAnonymizeProfile::Log(const QString &Table, qint64 RecNo, const QString &Description)
{
    DatabaseDM().LogMsg(Table, QStringLiteral("Update"), RecNo, Description, QString(), QString(), QString(),
                        DatabaseDM().AppUserName());
}

// Wraps InternalCheck in its own connection grab, released on success and on failure alike.
// Anonymize calls InternalCheck directly, because it already holds the connection under its own
// action name.
void TdmServerAnonymizeProfile::CheckAnonymize(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    const QString action = QStringLiteral("CheckAnonymize");
    GrabDatabaseConnection(action);
    try {
        InternalCheck(ProfileNo, ErrorMsg, WarningMsg);
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

// Gathers the problems in ErrorMsg instead of stopping at the first, so the user sees them
// together. Two cases break off early: an application type without a permission set here, for a
// user whose authorization is not 2, raises an exception, and an unsupported profile type returns
// at once. As a side effect it leaves the profile's type in m_type, which is empty when the
// profile was not found.
void TdmServerAnonymizeProfile::InternalCheck(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    ErrorMsg.clear();
    WarningMsg.clear();
    m_type.clear();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    auto add = [&](const QString &Msg) {
        // Messages are parted by a blank line: with two errors the text is the first, two line
        // breaks, then the second.
        if (!ErrorMsg.isEmpty())
            ErrorMsg += CRLF + CRLF;
        ErrorMsg += Msg;
    };
    const int authorization = dm.UserAuthorization();
    if (authorization != 0 && authorization != 2)
        add(QStringLiteral("You must be a Manager or Admin user to complete this function."));
    if (dm.AppType() == 1) {
        const TKDVUserPermissions &p = dm.KDVUserPermissions();
        if (!Writes(p.ProfilePermissions))
            add(QStringLiteral("No permission to insert/update profiles."));
        if (!Writes(p.InvoicePermissions))
            add(QStringLiteral("No permission to insert/update invoices."));
        if (!Writes(p.PaymentPermissions))
            add(QStringLiteral("No permission to insert/update payments."));
    } else if (dm.AppType() == 2000) {
        const TQMUserPermissions &p = dm.QMUserPermissions();
        // These rights are bit sets, and the delete bit is needed in all three; one missing bit is
        // enough for the message.
        if (!(p.MailerAccessRights & TSecAccessType::atDelete) || !(p.NotesAccessRights & TSecAccessType::atDelete) ||
            !(p.ReminderAccessRights & TSecAccessType::atDelete))
            add(QStringLiteral("No permission to delete activities."));
        if (!(p.ResCardAccessRights & TSecAccessType::atWrite))
            add(QStringLiteral("No permission to insert/update res cards."));
    } else if (authorization != 2) {
        // Reached for application types other than 1 and 2000. Authorization 0 passes the manager
        // test above but not this one, and the refusal comes as an exception, not as a line in
        // ErrorMsg.
        throw Exception(QStringLiteral("No permission to insert/update profiles."));
    }
    m_read.SetSQL(QStringLiteral("Select ProfileType_LinkCode, YPUniqueID from PROFILE WHERE AGENCY_LINKNO=:AgencyNo AND "
                                 "ProfileNo=:ProfileNo"));
    m_read.SetParam(QStringLiteral("ProfileNo"), ProfileNo);
    SetAgencyParam(m_read);
    OpenQuery(m_read, false);
    const bool found = !m_read.Eof();
    // The type is copied out before the query is closed, because the row cannot be read
    // afterwards.
    const QString type = found ? m_read.Rows()->Fields(0)->AsString() : QString();
    m_read.Close();
    if (!found) {
        add(QStringLiteral("Record Not Found."));
    } else {
        m_type = type;
        if (m_type != QLatin1String("I") && m_type != QLatin1String("C")) {
            add(QStringLiteral("Only leisure and corporate profiles can be anonymized."));
            return;
        }
        // This right depends on the profile's type, so it can be tested only now that the row has
        // been read.
        if (dm.AppType() == 2000 && !dm.QMUserPermissions().CheckProfilePermission(m_type, TSecAccessType::atWrite))
            add(QStringLiteral("No permission to insert/update profiles."));
    }
    Report(QStringLiteral("Getting invoice list"), 20, true);
    // Only invoices with status O are searched for, and a single one blocks the run. The search is
    // made even when errors were already found, so its message can join theirs.
    const RecNoArray open = RecNoList(QStringLiteral("TdmServerInvoiceQuery"),
                                      {{QStringLiteral("clientNo"), ProfileNo}, {QStringLiteral("invoiceStatus"), QStringLiteral("O")}},
                                      QStringLiteral("invoiceNo"));
    Report(QStringLiteral("Invoice list retrieved (%1)").arg(open.size()), 25, true);
    if (!open.empty())
        add(QStringLiteral("Open invoices exist. Profile cannot be anonymized."));
    // On a normal return exactly one of the two texts is filled: the warning is set only when
    // there is no error, and an error always leaves it empty. A caller can decide on either.
    if (ErrorMsg.isEmpty())
        WarningMsg = QStringList{QStringLiteral("The following elements will be removed or replaced at the database level: "),
                                 QStringLiteral("- Profile Name (overwrite with generic name)"),
                                 QStringLiteral("- Travelers (unlink from profile)"),
                                 QStringLiteral("- Addresses (remove)"),
                                 QStringLiteral("- Communications (phone, email, fax, etc) (remove)"),
                                 QStringLiteral("- Remarks (remove)"),
                                 QStringLiteral("- Cards (removed from profile, otherwise masked)"),
                                 QStringLiteral("- Personal Info on Payments/Invoices/Res Cards including IUR (remove)"),
                                 QStringLiteral("- Attachments (remove)"),
                                 QStringLiteral("- Activities (remove)"),
                                 QString(),
                                 QStringLiteral("Remove personal data?")}
                         .join(CRLF);
}

// Works in two passes over the rows that Where selects within the agency: the first reads keys and
// numbers and computes the new values, the second updates row by row by key. Where may use only
// the parameters given in Params, besides AgencyNo.
void TdmServerAnonymizeProfile::ClearCardNumbers(const QString &Table, const QString &KeyColumn,
                                                 const QString &NumberColumn, const QString &Where,
                                                 const QVariantMap &Params)
{
    // The table and column names are the program's own.
    m_read.SetSQL(QStringLiteral("select %1, %2 from %3 where Agency_LinkNo=:AgencyNo and %4")
                      .arg(KeyColumn, NumberColumn, Table, Where));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        m_read.SetParam(it.key(), it.value());
    SetAgencyParam(m_read);
    OpenQuery(m_read, false);
    // The new values are collected first so that m_read is closed before the first update starts.
    QList<QPair<qint64, QString>> masked;
    for (; !m_read.Eof(); m_read.Rows()->Next()) {
        const QString number = m_read.Rows()->Fields(1)->AsString();
        // Eight digits or more are taken for a card number: one of 16 digits is stored masked. A
        // shorter one, such as the four digits of 1042, is written back as it was, though its row
        // still gets the mark and loses the enciphered copy.
        const QString digits = CreditCardFuncs::CardDigitsOnly(number);
        masked << qMakePair(m_read.Rows()->Fields(0)->AsLargeInt(),
                            digits.size() >= 8 ? CreditCardFuncs::MaskCardNumber(digits) : number);
    }
    m_read.Close();
    // The enciphered column's name is the number column's name plus Encrypt: for Booking the
    // statement sets QuorvelCCNo and clears QuorvelCCNoEncrypt. A table passed in must have that
    // pair, CCDataMasked and Agency_LinkNo.
    m_update.SetSQL(QStringLiteral("update %1 set %2=:N, %2Encrypt=NULL, CCDataMasked='Y' where %3=:K and "
                                   "Agency_LinkNo=:AgencyNo")
                        .arg(Table, NumberColumn, KeyColumn));
    for (const auto &m : masked) {
        m_update.SetParam(QStringLiteral("K"), m.first);
        // An empty number is passed as an invalid QVariant, which stands for null, and not as an
        // empty string.
        m_update.SetParam(QStringLiteral("N"), m.second.isEmpty() ? QVariant() : QVariant(m.second));
        SetAgencyParam(m_update);
        ExecuteQuery(m_update);
    }
}

// Overwrites the names, empties the personal fields, marks the profile inactive and deletes its
// nested rows, all in one ApplyUpdates. InternalCheck must have run before, since m_type decides
// what happens to lastName.
void TdmServerAnonymizeProfile::AnonymizeProfile(qint64 ProfileNo, const QString &Name)
{
    auto module = RecordModule(QStringLiteral("TdmServerNewProfile"));
    module->LoadRecordData(ProfileNo);
    TClientDataSet record;
    record.CopyDataFrom(module->MainCDSQuery());
    // Merging makes the loaded values the baseline, and logging starts after it. The change log
    // then holds just the edits made below, which is what ApplyUpdates has to save.
    record.MergeChangeLog();
    record.SetLogChanges(true);
    record.First();
    if (record.Eof())
        throw Exception(QStringLiteral("Record Not Found."));
    EditRow(record);
    SetField(record, "isActive", QStringLiteral("N"));
    SetField(record, "name", Name);
    if (m_type == QLatin1String("I"))
        SetField(record, "lastName", Name);
    else
        ClearField(record, "lastName");
    for (const char *n : {"firstName", "middleInit", "additionalName", "bankAccountNo", "bankRoutingNo", "interfaceID",
                          "altInterfaceID", "profileID", "notes", "additionalNotes", "other", "stmtRemarks", "payeeName",
                          "salutation", "QM_Notes", "referredBy", "checkRemarks", "webId", "webPassword", "title",
                          "courtesyTitle", "creditLimit", "businessType", "travelPref"})
        ClearField(record, n);
    // These links are set to null whatever their field type, where ClearField would turn a text
    // field into an empty string.
    for (const char *n : {"privLabel_LinkNo1", "seg_LinkNo1", "privLabel_LinkNo2", "seg_LinkNo2"})
        if (TField *f = FieldOf(record, n))
            f->Clear();
    record.Post();
    for (const char *n : {"passenger", "card", "comm", "address", "specialDate", "profilePNREntry", "profMoreField",
                          "itinInvRemarks", "attachment", "profileMarketing", "travelCategory", "agentRate"})
        RemoveAll(record, n);
    module->ApplyUpdates(record);
    Log(QStringLiteral("PROFILE"), ProfileNo, QStringLiteral("Profile anonymized"));
}

// Deletes the interface records that belong to one record locator. The module is asked by its
// RecLoc parameter, not by a record number, so one locator may bring several rows, and all of them
// go.
void TdmServerAnonymizeProfile::RemovePendingRecords(const QString &RecLoc)
{
    // RecordModule would refuse too, but its message does not say which locator is concerned.
    // Either exception stops the whole run, so an invoice with a locator cannot be handled without
    // this module.
    if (!ServerModuleFactory::IsRegistered(QStringLiteral("TdmServerInterfaceRecord")))
        throw Exception(QStringLiteral("The interface records of %1 cannot be removed: the interface record module is "
                                       "not available.")
                            .arg(RecLoc));
    auto module = RecordModule(QStringLiteral("TdmServerInterfaceRecord"));
    TParams &params = module->GetParams();
    params.ParamByName(QStringLiteral("RecLoc")).SetValue(RecLoc);
    TClientDataSet pending;
    pending.CopyDataFrom(module->GetData(&params));
    pending.MergeChangeLog();
    pending.SetLogChanges(true);
    while (pending.RecordCount() > 0) {
        pending.First();
        pending.Delete();
    }
    module->ApplyUpdates(pending);
}

void TdmServerAnonymizeProfile::AnonymizeInvoice(qint64 InvoiceNo, const QString &Name)
{
    auto module = RecordModule(QStringLiteral("TdmServerNewInvoice"));
    module->LoadRecordData(InvoiceNo);
    TClientDataSet record;
    record.CopyDataFrom(module->MainCDSQuery());
    record.MergeChangeLog();
    record.SetLogChanges(true);
    record.First();
    // For the profile an empty load is an error; here the invoice is passed over and the run goes
    // on, with no log entry. Payments and reservation cards do the same.
    if (record.Eof())
        return;
    // This must come before the fields are cleared: recordLocator is the only key to the pending
    // records and is emptied a few lines below.
    if (TField *loc = FieldOf(record, "recordLocator"); loc && !loc->AsString().isEmpty())
        RemovePendingRecords(loc->AsString());
    EditRow(record);
    for (const char *n : {"itinInvRemarks", "accountingRemarks", "remarks", "recordLocator"})
        ClearField(record, n);
    record.Post();
    if (TClientDataSet *bookings = Nested(record, "booking"))
        for (bookings->First(); !bookings->Eof(); bookings->Next()) {
            TField *passenger = FieldOf(*bookings, "passengerName");
            if (!passenger || passenger->AsString().isEmpty())
                continue;
            EditRow(*bookings);
            passenger->SetAsString(Name);
            SetField(*bookings, "CCDataMasked", QStringLiteral("Y"));
            for (const char *n : {"clientRemarks", "vendorRemarks", "recordLocator"})
                ClearField(*bookings, n);
            bookings->Post();
            RemoveAll(*bookings, "UDID");
        }
    RemoveAll(record, "attachment");
    module->ApplyUpdates(record);
    // Runs after ApplyUpdates, so the masked number is the last thing written to these rows. It
    // selects by the invoice link and thus covers all its bookings, also those the loop passes
    // over for having no passenger name.
    ClearCardNumbers(QStringLiteral("Booking"), QStringLiteral("BookingNo"), QStringLiteral("QuorvelCCNo"),
                     QStringLiteral("Invoice_LinkNo=:I"), {{QStringLiteral("I"), InvoiceNo}});
    Log(QStringLiteral("INVOICE"), InvoiceNo, QStringLiteral("Invoice anonymized"));
}

// Takes no generic name, because the payee's name and address are emptied, not replaced.
void TdmServerAnonymizeProfile::AnonymizePayment(qint64 PaymentNo)
{
    auto module = RecordModule(QStringLiteral("TdmServerNewPayment"));
    module->LoadRecordData(PaymentNo);
    TClientDataSet record;
    record.CopyDataFrom(module->MainCDSQuery());
    record.MergeChangeLog();
    record.SetLogChanges(true);
    record.First();
    if (record.Eof())
        return;
    EditRow(record);
    ClearField(record, "payeeName");
    ClearField(record, "payeeAddr");
    SetField(record, "CCDataMasked", QStringLiteral("Y"));
    record.Post();
    RemoveAll(record, "attachment");
    module->ApplyUpdates(record);
    // Only a payment with PayMethod_LinkNo 3 has its number masked. With another method the select
    // finds no row, so no update follows and CkCCNo keeps its value.
    ClearCardNumbers(QStringLiteral("Payment"), QStringLiteral("PaymentNo"), QStringLiteral("CkCCNo"),
                     QStringLiteral("PaymentNo=:P and PayMethod_LinkNo=3"), {{QStringLiteral("P"), PaymentNo}});
    Log(QStringLiteral("PAYMENT"), PaymentNo, QStringLiteral("Payment anonymized"));
}

// Works down three levels: the card itself, its travelers and reservations, and the providers
// nested in each reservation. Every row is posted before the loop moves on, and one ApplyUpdates
// at the end saves all levels together.
void TdmServerAnonymizeProfile::AnonymizeResCard(qint64 ResCardNo, const QString &Name)
{
    auto module = RecordModule(QStringLiteral("TdmServerNewRescard"));
    module->LoadRecordData(ResCardNo);
    TClientDataSet record;
    record.CopyDataFrom(module->MainCDSQuery());
    record.MergeChangeLog();
    record.SetLogChanges(true);
    record.First();
    if (record.Eof())
        return;
    EditRow(record);
    for (const char *n : {"agentRemarks", "clientFeedback", "billToAddress", "shipToAddress", "tripLocator"})
        ClearField(record, n);
    record.Post();
    if (TClientDataSet *travelers = Nested(record, "resPass"))
        for (travelers->First(); !travelers->Eof(); travelers->Next()) {
            EditRow(*travelers);
            SetField(*travelers, "passName", Name);
            SetField(*travelers, "passLastName", Name);
            // Without this link the traveler row no longer leads back to the passenger's own
            // record, which would still give the name.
            if (TField *f = FieldOf(*travelers, "passenger_LinkNo"))
                f->Clear();
            ClearField(*travelers, "passFirstName");
            ClearField(*travelers, "middleName");
            travelers->Post();
        }
    if (TClientDataSet *reservations = Nested(record, "resvtn"))
        for (reservations->First(); !reservations->Eof(); reservations->Next()) {
            EditRow(*reservations);
            for (const char *n : {"agentRemarks", "invoiceRemarks", "recordLocator"})
                ClearField(*reservations, n);
            SetField(*reservations, "CCDataMasked", QStringLiteral("Y"));
            reservations->Post();
            // Fetched inside the loop because the nested rows belong to the current reservation.
            if (TClientDataSet *providers = Nested(*reservations, "resvtnProv"))
                for (providers->First(); !providers->Eof(); providers->Next()) {
                    EditRow(*providers);
                    for (const char *n : {"agentRemarks", "clientFeedback", "aircraftLocator"})
                        ClearField(*providers, n);
                    providers->Post();
                }
            RemoveAll(*reservations, "resvtnMF");
        }
    RemoveAll(record, "attachment");
    RemoveAll(record, "moreField");
    module->ApplyUpdates(record);
    ClearCardNumbers(QStringLiteral("ResCardReservation"), QStringLiteral("ReservationNo"),
                     QStringLiteral("Pay1CheckCCNo"), QStringLiteral("ResCard_LinkNo=:R"), {{QStringLiteral("R"), ResCardNo}});
    Log(QStringLiteral("RESCARD"), ResCardNo, QStringLiteral("Rescard anonymized"));
}

QString TdmServerAnonymizeProfile::Anonymize(qint64 ProfileNo)
{
    const QString action = QStringLiteral("Anonymize");
    GrabDatabaseConnection(action);
    try {
        QString error, warning;
        // The check is repeated here, so the result does not depend on CheckAnonymize having been
        // called. Any error text becomes an exception; the warning is not used.
        InternalCheck(ProfileNo, error, warning);
        if (!error.isEmpty())
            throw Exception(error);
        const QString name = GenericName(ProfileNo);
        // Starts only after the check, so a refused profile needs no rollback. The inner handler
        // undoes the changes and the outer one records the error and releases the connection.
        StartDBTransaction(action);
        try {
            Report(QStringLiteral("Anonmyzing profile"), 0, false);
            AnonymizeProfile(ProfileNo, name);

            // Each kind: the list (reported at once), then every record (reported now and then).
            auto each = [&](const QString &Kind, const QString &Query, const QString &Param, const QString &Column,
                            int Progress, const QString &Step, const std::function<void(qint64)> &Work) {
                Report(QStringLiteral("Getting %1 list").arg(Kind), Progress, true);
                const RecNoArray numbers = RecNoList(Query, {{Param, ProfileNo}}, Column);
                // With Kind invoice, Progress 20 and 12 records, this reports "Invoice list
                // retrieved (12)" at 25. The value stays at 25 while the records are worked
                // through, until the next kind starts at 40.
                Report(QStringLiteral("%1 list retrieved (%2)").arg(Kind.at(0).toUpper() + Kind.mid(1)).arg(numbers.size()),
                       Progress + 5, true);
                for (qint64 no : numbers) {
                    Report(Step, Progress + 5, false);
                    Work(no);
                }
            };
            // No status is given, unlike in InternalCheck, so this list is not narrowed by it.
            each(QStringLiteral("invoice"), QStringLiteral("TdmServerInvoiceQuery"), QStringLiteral("clientNo"),
                 QStringLiteral("invoiceNo"), 20, QStringLiteral("Anonmyzing invoices"),
                 [&](qint64 No) { AnonymizeInvoice(No, name); });
            each(QStringLiteral("payment"), QStringLiteral("TdmServerPaymentQuery"), QStringLiteral("profileNo"),
                 QStringLiteral("paymentNo"), 40, QStringLiteral("Anonmyzing payments"),
                 [&](qint64 No) { AnonymizePayment(No); });
            each(QStringLiteral("rescard"), QStringLiteral("TdmServerResCardQuery"), QStringLiteral("clientNo"),
                 QStringLiteral("resCardNo"), 60, QStringLiteral("Anonmyzing rescards"),
                 [&](qint64 No) { AnonymizeResCard(No, name); });
            // One module serves all the deletions, while the other kinds make a new one for each
            // record. Made before the search, it lets a missing module fail first.
            auto activity = RecordModule(QStringLiteral("TdmServerNewActivity"));
            each(QStringLiteral("activity"), QStringLiteral("TdmServerActivityQuery"), QStringLiteral("profileNo"),
                 QStringLiteral("activityNo"), 80, QStringLiteral("Deleting Activities"), [&](qint64 No) {
                     const QString result = activity->DeleteRecord(No);
                     // DeleteRecord can report a failure as text. Raising it here makes it roll
                     // back the run like any other error.
                     if (!result.isEmpty())
                         throw Exception(result);
                 });
            CommitDBTransaction(action);
        } catch (...) {
            RollbackDBTransaction(action);
            throw;
        }
        Report(QStringLiteral("Anonymization completed"), 100, true);
    } catch (const std::exception &e) {
        // The message with the class name goes to the log and to SetExceptionMsg, while the caller
        // gets the original exception. The connection is released before that.
        const QString msg = ClassName() + QStringLiteral(".Anonymize Error: ") + QString::fromUtf8(e.what());
        SetExceptionMsg(msg);
        LogMessage(msg, 2);
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return QStringLiteral("Profile was successfully anonymized.") + CRLF + CRLF +
           QStringLiteral("Profiles may still exist in local backup files. Travelers/contacts may be linked to other profiles.");
}
