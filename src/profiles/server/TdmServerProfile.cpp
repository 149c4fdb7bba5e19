/*
 * Loads a profile with its nested rows, saves a change set row by row, deletes profiles, and runs
 * lookups and bulk changes on them. GetData fills the master row and its travelers from one joined
 * select, then the other nested sets by sub-selects. A save passes from ApplyUpdates, which checks
 * permission, through BeforeApplyUpdates, which builds the statements kept in m_levels, to
 * InternalProcessUpdates, which picks the rule for each level. Parents must be written before
 * their children, because AssignKey hands a new key down into the inserted child rows. Write lets
 * a failure end the save, while TryExecute, TryQuery and Ignoring undo the failed row to a
 * savepoint and go on.
 */
#include "profiles/server/TdmServerProfile.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlSavepoint.h"
#include "platform/sql/TSqlTransaction.h"
#include "profiles/server/ProfileRecordDefs.h"
#include "profiles/server/TdmServerAttachment.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerProfile)

namespace
{
// Gives the new value of a delta field, or the old one where the row carries no new value, which
// is how an edited row reports columns the user left alone. A field that the delta lacks gives an
// invalid QVariant, so callers read it as null, empty text or 0 instead of failing.
QVariant Value(TClientDataSet &Delta, const QString &Name)
{
    TField *f = Delta.FindField(Name);
    return f ? TdmBaseDataSnap::FieldValueOfKind(*f, TdmBaseDataSnap::fvtNewOrOld) : QVariant();
}

// Gives the value as it was before the edit. The delete paths take their keys from here, since a
// deleted row is identified by what is stored and not by anything entered later.
QVariant OldValue(TClientDataSet &Delta, const QString &Name)
{
    TField *f = Delta.FindField(Name);
    return f ? TdmBaseDataSnap::FieldValueOfKind(*f, TdmBaseDataSnap::fvtOld) : QVariant();
}

// A column the delta does not have counts as unmodified, so rules that react to a change simply do
// not fire for it.
bool Modified(TClientDataSet &Delta, const QString &Name)
{
    TField *f = Delta.FindField(Name);
    return f && DatasetProcs::DeltaFieldModified(*f);
}

// Writes one value into the current delta row with its own Edit and Post. Unlike Value, it goes
// through FieldByName and so expects the field to exist. A value has to be set before the
// statement for the row takes its parameters, or it does not reach the database.
void SetValue(TClientDataSet &Delta, const QString &Name, const QVariant &V)
{
    Delta.Edit();
    Delta.FieldByName(Name)->SetValue(V);
    Delta.Post();
}

// The type test comes before the cast because static_cast does no check of its own. Callers must
// accept a null result for a field that is absent or is not a nested dataset.
TClientDataSet *NestedOf(TClientDataSet &Ds, const QString &Name)
{
    TField *f = Ds.FindField(Name);
    if (!f || f->DataType() != ftDataSet)
        return nullptr;
    return static_cast<TDataSetField *>(f)->NestedDataSet();
}

// Searches the tree of field definitions depth first and returns the child definitions of the
// nested set called Name, ignoring case. An entry's own name is compared before its children are
// entered, so PassengerCommQuery is found below PassengerQuery. Plain fields have no child
// definitions and are skipped; an unknown name gives null.
const TVeskoFieldDefs *FindLevel(const TVeskoFieldDefs &Defs, const QString &Name)
{
    for (int i = 0; i < Defs.Count(); ++i) {
        const TVeskoFieldDefs *child = Defs.Items(i)->ChildDefs();
        if (!child)
            continue;
        if (Defs.Items(i)->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return child;
        if (const TVeskoFieldDefs *found = FindLevel(*child, Name))
            return found;
    }
    return nullptr;
}

// The computed columns a child select does not deliver.
QString NotSelected(const QString &Exclude, const QString &Extra)
{
    // Takes the columns left out of the generated list and drops those that Extra supplies under
    // an alias. With Exclude "TravelerName,NumberDecrypt,CardTypeDesc" and an Extra ending in ")
    // CardTypeDesc", the result is "TravelerName,NumberDecrypt".
    QStringList missing;
    for (const QString &e : Exclude.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!Extra.contains(QLatin1Char(' ') + e.trimmed(), Qt::CaseInsensitive))
            missing << e.trimmed();
    return missing.join(QLatin1Char(','));
}

// Level names are compared without regard to case, in keeping with Level and FindLevel, which
// ignore case as well.
bool Is(const QString &ProviderName, const char *Name)
{
    return ProviderName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
}

// Column names, without their ADDR_ prefix, that decide whether a traveler has an address at all.
// One filled entry is enough, so a lone Country already makes an address; with all of them empty,
// an existing address can be removed. WriteTraveler and WriteTravelerAddress must judge by the
// same list.
const QStringList kTravelerAddressTexts{QStringLiteral("Address1"), QStringLiteral("Address2"), QStringLiteral("City"),
                                        QStringLiteral("State"),    QStringLiteral("Zip"),      QStringLiteral("Country"),
                                        QStringLiteral("AptSuite"), QStringLiteral("Description"),
                                        QStringLiteral("YPUniqueID")};

// Turns the one-letter profile type into the word used in the refusal text of CheckDeleteProfile.
// An unknown or empty letter becomes "Other", so the message can be built for whatever type is
// stored.
QString KindWord(const QString &Kind)
{
    if (Kind == QLatin1String("I"))
        return QStringLiteral("Leisure");
    if (Kind == QLatin1String("C"))
        return QStringLiteral("Corporate");
    if (Kind == QLatin1String("V"))
        return QStringLiteral("Vendor");
    if (Kind == QLatin1String("S"))
        return QStringLiteral("ServiceProvider");
    if (Kind == QLatin1String("A"))
        return QStringLiteral("Agent");
    return QStringLiteral("Other");
}

// A list of numbers as a variant array, one number, or a text of numbers
// separated by commas (the form a list takes over the application server).
QList<qint64> Numbers(const QVariant &List)
{
    // Order and duplicates are kept, so a record number given twice is processed twice by
    // ForEachProfile.
    QList<qint64> result;
    // A missing list means no records and is not an error; the bulk methods then run over nothing.
    if (List.isNull() || !List.isValid())
        return result;
    // Array elements are converted without a check, and an element that is not a number becomes 0,
    // whereas the text form below refuses such an item.
    if (List.typeId() == QMetaType::QVariantList || List.typeId() == QMetaType::QStringList) {
        for (const QVariant &v : List.toList())
            result << v.toLongLong();
        return result;
    }
    if (List.typeId() == QMetaType::QString) {
        QString text = List.toString().trimmed();
        // Square brackets around the text are optional: "[12, 15]" and "12,15" both give 12 and
        // 15.
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
            text = text.mid(1, text.size() - 2);
        // Empty parts are skipped, so "12,,15" gives two numbers. A part made of blanks is not
        // empty at this point: "12, ,15" reaches the conversion as an empty text and is refused.
        for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 n = item.trimmed().toLongLong(&ok);
            // One bad item rejects the whole list, so a bulk change never starts on the readable
            // part of a damaged list. "12,abc" throws and does not return 12.
            if (!ok)
                throw Exception(QStringLiteral("Invalid record number: ") + item.trimmed());
            result << n;
        }
        return result;
    }
    // A variant of another type is taken as a single record number.
    result << List.toLongLong();
    return result;
}

// Cleans a comma-separated list of group names: " vip ,,Gold" gives VIP and GOLD. Upper case
// matters because InsertGroup and DeleteGroup store and compare group names in upper case.
QStringList Groups(const QString &List)
{
    QStringList result;
    for (const QString &g : List.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!g.trimmed().isEmpty())
            result << g.trimmed().toUpper();
    return result;
}
} // namespace

// Constructor and destructor are defaulted where TdmServerAttachment is a complete type, which the
// unique_ptr in m_attachment needs in order to delete it.
TdmServerProfile::TdmServerProfile() = default;
TdmServerProfile::~TdmServerProfile() = default;

// Creates the attachment module on first use and keeps it for the lifetime of this object, which
// owns it. It can be asked for before a session exists, in which case it gets its database module
// later through SetDatabaseDM.
TdmServerAttachment &TdmServerProfile::Attachment()
{
    if (!m_attachment) {
        m_attachment = std::make_unique<TdmServerAttachment>();
        if (HasDatabaseDM())
            m_attachment->SetDatabaseDM(&DatabaseDM());
    }
    return *m_attachment;
}

// Passes the session on to the attachment module, so both modules work on the same database module
// after a change of session. The base is set first; Attachment() may create the helper here, and
// it then already finds the new session.
void TdmServerProfile::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmBaseDSUpdateProvider::SetDatabaseDM(Value);
    Attachment().SetDatabaseDM(Value);
}

// Gives the transaction that the hand-written statements share. m_work serves as the handle
// through which it is found. Savepoints are opened on this same transaction, which is what lets
// Ignoring undo a statement run by TryExecute.
TSqlTransaction &TdmServerProfile::Work()
{
    return QueryTransaction(m_work);
}

// Runs one statement that has to succeed: a refused agency link or a database error throws and
// ends the save. The result is the number of rows affected, which DeleteGroup and
// AddRemoveMarketingCodes use to see whether something changed. A statement that matches no row is
// not an error here.
qint64 TdmServerProfile::Write(const QString &Sql, const QVariantMap &Params)
{
    TSqlTransaction &t = Work();
    RequireAgencyLinks(t, Sql, Params);
    return t.Execute(Sql, Params);
}

// Adds the session's agency number as AgencyNo and replaces an entry of that name, so a caller
// cannot pass another agency by accident. Statements that use :AgencyNo need their parameters
// passed through here. Those that name :Agency_LinkNo, such as the address and passenger writes,
// fill that parameter themselves.
QVariantMap TdmServerProfile::Scoped(QVariantMap Params)
{
    Params.insert(QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo()));
    return Params;
}

// Runs Body between start and commit under one name. An exception rolls back and travels on to the
// caller, so Body must report failure by throwing. The commit stands outside the try block, so a
// failing commit is not followed by a rollback from here.
template <class F> void TdmServerProfile::InTransaction(const QString &Name, F Body)
{
    StartDBTransaction(Name);
    try {
        Body();
    } catch (...) {
        RollbackDBTransaction(Name);
        throw;
    }
    CommitDBTransaction(Name);
}

// Runs a read-only query in its own read scope and returns the rows as plain value lists, indexed
// in the order of the select list. The parameters are scoped here, so callers may use :AgencyNo
// without supplying it. Code inside a save reads through Work() instead, so that it works in the
// transaction that holds its changes.
QList<QVariantList> TdmServerProfile::Select(const QString &Sql, const QVariantMap &Params)
{
    QList<QVariantList> rows;
    Reading(QStringLiteral("ProfileRead"), [&](TSqlTransaction &t) {
        LogMessage(Sql, 0);
        rows = t.SelectRows(Sql, Scoped(Params));
    });
    return rows;
}

// Runs Body under a savepoint and turns a failure into a log line and a false result. The work
// done before Body stays intact and the transaction remains usable. It is meant for rows whose
// loss must not end the save, and for inserts that may meet an existing row.
template <class F> bool TdmServerProfile::Ignoring(const QString &What, F Body)
{
    // The counter gives each savepoint its own name, which matters because calls nest: a
    // traveler's communication row opens PROFILEROW1, and the insert tried inside it opens
    // PROFILEROW2. With a shared name the inner one could not be told from the outer.
    TSqlSavepoint savepoint(Work(), QStringLiteral("PROFILEROW%1").arg(++m_savepoint));
    try {
        Body();
        savepoint.Release();
        return true;
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QStringLiteral(": ") + What + QStringLiteral(" not saved: ") + QString::fromUtf8(e.what()), 0);
        // Takes back what Body had already done, for instance primary flags cleared before the row
        // itself failed, so a half-finished rule leaves no trace.
        savepoint.Rollback();
        return false;
    }
}

// Runs one statement whose failure is expected, typically an insert of a row that may exist
// already. False means nothing was written and the caller may fall back to an update. Rows is set
// only on success, so a caller has to initialise it or assign it on the fallback path.
bool TdmServerProfile::TryExecute(const QString &Sql, const QVariantMap &Params, qint64 *Rows)
{
    // Checked outside the failures ignored: a refused link ends the save.
    RequireAgencyLinks(Work(), Sql, Params);
    return Ignoring(QStringLiteral("row"), [&] {
        LogMessage(Sql, 0);
        const qint64 n = Work().Execute(Sql, Params);
        if (Rows)
            *Rows = n;
    });
}

// Does for a prepared level query what TryExecute does for SQL text. The link check likewise
// stands before the savepoint, so its refusal does not end up as a mere log line at this point.
bool TdmServerProfile::TryQuery(TModuleQuery &Query)
{
    RequireAgencyLinks(Query, QueryTransaction(Query));
    return Ignoring(Query.Name, [&] {
        LogQueryStart(Query);
        LogQueryParams(Query, QStringLiteral("NumberEncrypt"));
        ExecuteQuery(Query);
    });
}

// Writes a traveler's child row that may already be stored, because the same traveler can hang on
// several profiles. An insert that fails is repeated as an update of the row with the same key.
// The update is not shielded here: its failure reaches the caller, and both callers wrap the whole
// call in Ignoring.
void TdmServerProfile::InsertElseUpdate(TClientDataSet &Delta, TUpdateKind Kind, const QString &LevelName,
                                        const QString &Table, const QString &Keys)
{
    if (Kind != ukInsert) {
        WriteStandard(Delta, Kind, LevelName, Table, Keys);
        return;
    }
    TLevel &level = Level(LevelName);
    SetAllParamsFromFields(*level.Insert, Delta);
    if (TryQuery(*level.Insert))
        return;
    // The update takes its parameters afresh from the delta row, since those of the failed insert
    // belong to another query object.
    SetParamsFromDeltaExcept(*level.Update, Delta, QString());
    SetAgencyParam(*level.Update);
    ExecuteQuery(*level.Update);
}

// Asks the attachment module for its own field list and builds it into the profile record. The
// nested attachment rows therefore have the fields that module expects when WriteAttachment hands
// them over.
void TdmServerProfile::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    TFieldDefs attachment;
    Attachment().CreateFieldDefs(attachment);
    ProfileRecordDefs::Add(Defs, attachment);
}

// Adds the optional NoCCData switch. GetData treats an unset or null value as false, so a caller
// that does not know the parameter gets the card data as usual.
void TdmServerProfile::CreateParams(TParams &Params)
{
    TdmBaseDSUpdateProvider::CreateParams(Params);
    Params.CreateParam(ftBoolean, QStringLiteral("NoCCData"));
}

void TdmServerProfile::PrepAddressCDS(TClientDataSet &D)
{
    ProfileRecordDefs::AddAddressFields(D.FieldDefs());
}

// The right to see full numbers exists for application type 1 alone; in other application types
// this is false whatever the user's rights are. GetData and NumberLines both decide by this
// method, so a change here affects the profile record and the number lists together.
bool TdmServerProfile::MayViewFullNumbers() const
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    return dm.AppType() == 1 && dm.KDVUserPermissions().EnableViewFullCCNo;
}

// Reading.

void TdmServerProfile::ReadCards(TClientDataSet &Target, const QString &NestedName, bool Decrypt)
{
    // A record without this nested set has no cards to treat, so the call can be made for any
    // level.
    TClientDataSet *cards = NestedOf(Target, NestedName);
    if (!cards)
        return;
    for (cards->First(); !cards->Eof(); cards->Next()) {
        TField *encrypted = cards->FieldByName(QStringLiteral("NumberEncrypt"));
        // A card without an enciphered number is skipped and leaves no log entry. When Decrypt is
        // false the rows pass unchanged and NumberDecrypt stays as it was loaded.
        if (!Decrypt || encrypted->IsNull())
            continue;
        DecryptFields(*encrypted, *cards, QStringLiteral("NumberDecrypt"));
        // Writes one log entry per number actually deciphered, with the card's key and its stored
        // CCNumber. Skipped rows must not be logged, or the log would report views that did not
        // happen.
        DatabaseDM().LogMsg(QStringLiteral("CC"), QStringLiteral("View Encrypted Field"),
                            cards->FieldByName(QStringLiteral("CCNo"))->AsLargeInt(), QString(), QStringLiteral("CC No"),
                            cards->FieldByName(QStringLiteral("CCNumber"))->AsString(), QString(), QString());
    }
    // Leaves the cursor on the first card, as the other reading steps do with their sets.
    cards->First();
}

// Fills the record for the profile in RecNo. The order matters: the master select comes first
// because the sub-selects attach their rows to the profile and traveler rows it delivers, and
// deciphering comes last because it works on the card rows already loaded.
void TdmServerProfile::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    // Without a record number there is nothing to load, and what the base prepared is left as it
    // is.
    if (!HasParam(QStringLiteral("RecNo")) || IsParamNull(QStringLiteral("RecNo")))
        return;
    const bool noCCData = HasParam(QStringLiteral("NoCCData")) && !IsParamNull(QStringLiteral("NoCCData")) &&
                          GetParamAsBoolean(QStringLiteral("NoCCData"));

    // The profile and its travelers with each one's own address.
    QString profile;
    // WebPassword stays out of the select. The stored form is in WebPasswordEncrypt, written by
    // WriteProfile.
    GenerateFieldList(DataSet, QStringLiteral("WebPassword"), profile, QString(), QStringLiteral("pr."));
    QStringList traveler;
    // The prefix of an alias tells which nested set a column belongs to and is made of the first
    // five letters of the set's name: Passe for PassengerQuery, further down Attac for
    // AttachmentQuery and ItinI for ItinInvRemarksQuery. A new column needs the same form of
    // alias.
    for (const QString &c : ProfileRecordDefs::PassengerColumns())
        traveler << QStringLiteral("p.%1 Passe_%1").arg(c);
    // Both the traveler's own agency column and that of the link row are selected, so the second
    // one has PP in its alias to keep the names apart. Passe_LinkedProfileCount counts the other
    // profiles of the traveler and adds one for this profile: a traveler on profiles 10, 11 and
    // 12, opened from 10, shows 2 + 1 = 3.
    traveler << QStringLiteral("P.PassengerNo Passe_PassengerNo") << QStringLiteral("p.Agency_LinkNo Passe_Agency_LinkNo")
             << QStringLiteral("PP.Relationship Passe_Relationship") << QStringLiteral("PP.Dept Passe_Dept")
             << QStringLiteral("PP.SortNo Passe_SortNo") << QStringLiteral("PP.IsPrimary Passe_IsPrimary")
             << QStringLiteral("PP.Profile_LinkNo Passe_Profile_LinkNo")
             << QStringLiteral("PP.Agency_LinkNo Passe_PP_Agency_LinkNo")
             << QStringLiteral("(select count(*)+1 from profilepassenger pp1 where pp1.passenger_linkno=pp.passenger_linkno "
                               "and pp1.profile_linkno<>pp.profile_linkno) Passe_LinkedProfileCount");
    // The address columns sit in the traveler row itself as ADDR_ fields and not in a nested set
    // of their own. WriteTravelerAddress reads them back under the same names.
    for (const QString &c : ProfileRecordDefs::AddressColumns())
        traveler << QStringLiteral("ADDR.%1 Passe_ADDR_%1").arg(c);
    // Left joins keep a profile without travelers, and a traveler without an address, in the
    // result. Inner joins would make such a profile look as if it did not exist.
    const QString sql = QStringLiteral("select %1, %2 from Profile pr left join profilepassenger pp on "
                                       "pp.profile_linkno=pr.ProfileNo and pp.Agency_LinkNo=pr.Agency_LinkNo "
                                       "left join passenger p on p.passengerno=pp.passenger_linkno and "
                                       "p.Agency_LinkNo=pp.Agency_LinkNo left join address addr on "
                                       "addr.addressno=p.address_linkno and addr.Agency_LinkNo=p.Agency_LinkNo "
                                       "where pr.ProfileNo=:RecNo AND pr.Agency_LinkNo=:Agency_LinkNo "
                                       "order by pp.SortNo, p.PassengerNo")
                            .arg(profile, traveler.join(QStringLiteral(", ")));
    // The join repeats the profile columns once per traveler; the detail entry names the nested
    // set and the key that receive the traveler part. A profile with three travelers arrives as
    // three rows and ends as one master row holding three nested ones.
    ProcessMasterDetailQuery(MainQuery, DataSet, ExpandMacros(sql), QStringLiteral("ProfileNo"),
                             {QStringLiteral("PassengerQuery,PassengerNo")}, QStringLiteral("WebPassword,COMMVALUE_FAX,COMMVALUE_PHONE,COMMVALUE_EMAIL,COMMVALUE_WEB"),
                             true, false, 0, 0, 0, nullptr, true);
    // No such profile in this agency: the set stays empty and no sub-select is run.
    if (DataSet.IsEmpty())
        return;
    DataSet.First();
    const QString kind = DataSet.FieldByName(QStringLiteral("ProfileType_LinkCode"))->AsString();

    // Loads one nested set of the profile. The link column is selected again under the alias
    // ProfileNo so that the rows can be matched to the master row. Exclude lists columns the
    // generator must not put into the select, Extra adds computed ones, and NotSelected reports
    // those that neither of them delivers.
    auto child = [&](const QString &Nested, const QString &Table, const QString &Link, const QString &Exclude,
                     const QString &Extra, const QString &Where) {
        QString columns;
        GenerateFieldList(DataSet, Exclude, columns, Nested, Table + QLatin1Char('.'));
        DataSet.First();
        ProcessSubQuery(DetailQuery, DataSet, false, false, NotSelected(Exclude, Extra), QStringLiteral("ProfileNo"), Nested,
                        QStringLiteral("select %4 ProfileNo, %1 %2 from %3 where %4=:RecNo AND Agency_LinkNo=:Agency_LinkNo %5")
                            .arg(columns, Extra, Table, Link, Where));
    };
    if (kind == QLatin1String("I") || kind == QLatin1String("C"))
        child(QStringLiteral("AgentQuery"), QStringLiteral("ClientAgent"), QStringLiteral("Client_LinkNo"),
              QStringLiteral("Name"),
              QStringLiteral(", (select name from profile where profileno=ClientAgent.agent_linkno) Name"),
              QString());
    else if (kind == QLatin1String("V"))
        child(QStringLiteral("VendorOndreviaQuery"), QStringLiteral("VendorOndrevia"), QStringLiteral("Profile_LinkNo"),
              QStringLiteral("OndreviaProviderName"),
              QStringLiteral(", (select PROVIDERNAME from ONDREVIAPROVIDER where "
                             "ONDREVIANO=VendorOndrevia.ONDREVIA_LINKNO) OndreviaProviderName"),
              QString());
    else if (kind == QLatin1String("A"))
        child(QStringLiteral("AgentRateQuery"), QStringLiteral("ProfAgentRateByTT"), QStringLiteral("Profile_LinkNo"),
              QString(), QString(), QString());
    child(QStringLiteral("TravelCategoryQuery"), QStringLiteral("ProfileTrvlCat"), QStringLiteral("Profile_LinkNo"),
          QString(), QString(), QString());
    // With NoCCData set, the enciphered number is not even selected, so it does not leave the
    // database. TravelerName and NumberDecrypt are in no select; ReadCards fills NumberDecrypt
    // later where that is allowed.
    const QString cardExclude = QStringLiteral("TravelerName,NumberDecrypt,CardTypeDesc") +
                                (noCCData ? QStringLiteral(",NumberEncrypt") : QString());
    // The condition on Passenger_LinkNo keeps travelers' cards out of the profile's own list. They
    // are loaded per traveler below, and without the condition a card carrying both links would
    // show up twice.
    child(QStringLiteral("CardQuery"), QStringLiteral("CC"), QStringLiteral("Profile_LinkNo"), cardExclude,
          QStringLiteral(", (select DESCRIPTION from CARDTYPE where CARDTYPENO=CC.CARDTYPE_LINKNO) CardTypeDesc"),
          QStringLiteral("AND Passenger_LinkNo is null"));
    child(QStringLiteral("CommQuery"), QStringLiteral("Communication"), QStringLiteral("Profile_LinkNo"),
          QStringLiteral("TravelerName,ExtraSortNo,ISPRIMPASS"), QString(), QStringLiteral("AND Passenger_LinkNo is null"));
    child(QStringLiteral("ProfilePNREntryQuery"), QStringLiteral("PNREntry"), QStringLiteral("Profile_LinkNo"), QString(),
          QString(), QStringLiteral("AND Passenger_LinkNo is null"));
    child(QStringLiteral("MarketingQuery"), QStringLiteral("Marketing"), QStringLiteral("Profile_LinkNo"), QString(),
          QString(), QString());
    child(QStringLiteral("ProfMoreFieldQuery"), QStringLiteral("ProfMoreField"), QStringLiteral("Profile_LinkNo"),
          QString(), QString(), QString());
    child(QStringLiteral("ProfileSpecialDateQuery"), QStringLiteral("SpecialDate"), QStringLiteral("Profile_LinkNo"),
          QStringLiteral("SpecialDateTypeDesc"),
          QStringLiteral(", (select description from specialdatetype where "
                         "specialdatetypeno=SpecialDate.SpecialDateType_LinkNo) SpecialDateTypeDesc"),
          QString());
    // Removed marketing codes stay in the table with CHECKED='N', as WriteProfileMarketing only
    // unmarks them. Without this filter they would appear again as assigned codes.
    child(QStringLiteral("ProfileMarketingQuery"), QStringLiteral("ProfileMarketing"), QStringLiteral("Profile_LinkNo"),
          QStringLiteral("Category_LinkNo"),
          QStringLiteral(", (select category_linkno from marketingcode where "
                         "codeno=profilemarketing.code_linkno) Category_LinkNo"),
          QStringLiteral("AND CHECKED='Y'"));

    // Addresses with their uses.
    QString addresses;
    GenerateFieldList(DataSet, QString(), addresses, QStringLiteral("AddressQuery"), QStringLiteral("A."));
    DataSet.First();
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("ProfileNo"),
                    QStringLiteral("AddressQuery"),
                    QStringLiteral("select A.Profile_LinkNo ProfileNo, %1 from Address A where A.Profile_LinkNo=:RecNo "
                                   "AND A.Agency_LinkNo=:Agency_LinkNo ORDER BY A.ADDRESSNO")
                        .arg(addresses));
    DataSet.First();
    // The uses hang on address rows, so they are read only when there are some. One select fetches
    // the uses for the whole profile, and the alias AddressNo assigns each of them to its address.
    if (TClientDataSet *addressRows = NestedOf(DataSet, QStringLiteral("AddressQuery")); addressRows && !addressRows->IsEmpty()) {
        QString uses;
        GenerateFieldList(DataSet, QString(), uses, QStringLiteral("AddressInstanceQuery"), QStringLiteral("AI."));
        ProcessSubQuery(DetailQuery, *addressRows, false, false, QString(), QStringLiteral("AddressNo"),
                        QStringLiteral("AddressInstanceQuery"),
                        QStringLiteral("select AI.Address_LinkNo AddressNo, %1 from AddrInstance AI where "
                                       "AI.Profile_LinkNo=:RecNo AND AI.Agency_LinkNo=:Agency_LinkNo ORDER BY "
                                       "AI.Address_LinkNo, AI.AddrType_LinkNo")
                            .arg(uses));
        addressRows->First();
    }

    // Attachments, never with their stored file.
    QString attachments;
    // Data is the stored file, which would make opening a profile needlessly heavy. Profile_LinkNo
    // is excluded here because it comes from the link table and is added by hand in the select
    // below under its Attac_ alias.
    GenerateFieldList(DataSet, QStringLiteral("Data,Profile_LinkNo"), attachments, QStringLiteral("AttachmentQuery"),
                      QStringLiteral("A."));
    DataSet.First();
    ProcessSubQuery(DetailQuery, DataSet, false, false, QStringLiteral("Data"), QStringLiteral("ProfileNo"),
                    QStringLiteral("AttachmentQuery"),
                    QStringLiteral("select AP.Profile_LinkNo ProfileNo, %1, AP.Profile_LinkNo Attac_Profile_LinkNo from "
                                   "AttachmentProfile AP join Attachment A on AP.Attachment_LinkNo=A.AttachNo and "
                                   "A.Agency_LinkNo=AP.Agency_LinkNo where AP.Profile_LinkNo=:RecNo AND "
                                   "AP.Agency_LinkNo=:Agency_LinkNo order by A.AttachNo")
                        .arg(attachments));

    DataSet.First();
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("ProfileNo"),
                    QStringLiteral("ProfProvLinkQuery"),
                    QStringLiteral("select pp.Profile_LinkNo ProfileNo, pp.Profile_LinkNo, pp.Provider_LinkNo, "
                                   "pp.Agency_LinkNo, p.name, p.interfaceid, p.firstname, p.lastname, p.vendorid from "
                                   "ProfProvLink pp join profile p on p.profileno=pp.provider_linkno and "
                                   "p.Agency_LinkNo=pp.Agency_LinkNo Where pp.Profile_LinkNo=:recno AND "
                                   "pp.Agency_LinkNo=:Agency_LinkNo order by pp.Provider_LinkNo"));

    // Remarks with their uses.
    QString remarks;
    GenerateFieldList(DataSet, QStringLiteral("INCINV,INCITIN,INCSTMT,INCRCPT,INCPROP"), remarks,
                      QStringLiteral("ItinInvRemarksQuery"), QStringLiteral("ir."));
    // Each flag column is worked out from the use rows and is not stored with the remark. max('X')
    // gives 'X' when a use of that type exists and null when there is none: a remark with a use
    // row of type 5 shows 'X' in INCRCPT.
    QStringList flags;
    // Pairs a flag column with its value in RESREMARKSTYPE_LINKNO. The column names must match
    // those excluded from the generated list above and in PrepareUpdateQueries.
    const QList<QPair<const char *, int>> kinds{{"INCINV", 0}, {"INCITIN", 1}, {"INCSTMT", 2}, {"INCRCPT", 5}, {"INCPROP", 6}};
    for (const auto &k : kinds)
        flags << QStringLiteral("(select max('X') from ITININVREMINSTANCE where ITININVREMARKS_LINKNO=ir.ITININVREMARKSNO "
                                "AND RESREMARKSTYPE_LINKNO=%1) ItinI_%2")
                     .arg(k.second)
                     .arg(QLatin1String(k.first));
    DataSet.First();
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("ProfileNo"),
                    QStringLiteral("ItinInvRemarksQuery"),
                    QStringLiteral("select ir.Profile_LinkNo ProfileNo, %1, %2 from ItinInvRemarks ir where "
                                   "ir.Profile_LinkNo=:RecNo AND ir.Agency_LinkNo=:Agency_LinkNo order by "
                                   "ir.ItinInvRemarksNo")
                        .arg(remarks, flags.join(QStringLiteral(", "))));
    DataSet.First();
    // The single use rows are loaded besides the flags because they are what a save writes; the
    // flags themselves are left out of the remark's statements.
    if (TClientDataSet *remarkRows = NestedOf(DataSet, QStringLiteral("ItinInvRemarksQuery")); remarkRows && !remarkRows->IsEmpty()) {
        ProcessSubQuery(DetailQuery, *remarkRows, false, false, QString(), QStringLiteral("ItinInvRemarksNo"),
                        QStringLiteral("ItinInvRemInstanceQuery"),
                        QStringLiteral("select ri.ITININVREMARKS_LINKNO ItinInvRemarksNo, ri.ITININVREMARKS_LINKNO, "
                                       "ri.RESREMARKSTYPE_LINKNO, ri.Agency_LinkNo from ItinInvRemInstance ri join "
                                       "ItinInvRemarks ir on ir.ItinInvRemarksNo=ri.ItinInvRemarks_LinkNo where "
                                       "ir.Profile_LinkNo=:RecNo AND ri.Agency_LinkNo=:Agency_LinkNo order by "
                                       "ri.ITININVREMARKS_LINKNO, ri.RESREMARKSTYPE_LINKNO"));
        remarkRows->First();
    }

    // The travelers' own rows.
    DataSet.First();
    TClientDataSet *travelers = NestedOf(DataSet, QStringLiteral("PassengerQuery"));
    if (travelers && !travelers->IsEmpty()) {
        // Loads one nested set for the travelers of the profile in one select. It joins through
        // profilepassenger by traveler, so a row shows up whichever profile it was first entered
        // with. The alias PassengerNo ties the rows to their traveler, and the cursor goes back to
        // the first traveler for the next call.
        auto travelerChild = [&](const QString &Nested, const QString &Table, const QString &Alias, const QString &Exclude,
                                 const QString &Extra) {
            QString columns;
            GenerateFieldList(DataSet, Exclude, columns, Nested, Alias + QLatin1Char('.'));
            ProcessSubQuery(DetailQuery, *travelers, false, false, NotSelected(Exclude, Extra), QStringLiteral("PassengerNo"),
                            Nested,
                            QStringLiteral("select pp.Passenger_LinkNo PassengerNo, %1 %2 from profilepassenger pp join "
                                           "%3 %4 on %4.Passenger_LinkNo=pp.Passenger_LinkNo and "
                                           "%4.Agency_LinkNo=pp.Agency_LinkNo where pp.Profile_LinkNo=:recno and "
                                           "pp.Agency_LinkNo=:Agency_LinkNo order by pp.Passenger_LinkNo")
                                .arg(columns, Extra, Table, Alias));
            travelers->First();
        };
        travelerChild(QStringLiteral("PassengerCommQuery"), QStringLiteral("Communication"), QStringLiteral("c"),
                      QStringLiteral("TravelerName,ExtraSortNo,ISPRIMPASS"), QString());
        // Uses the same exclusion text as the profile's cards, so NoCCData holds back the
        // travelers' enciphered numbers too.
        travelerChild(QStringLiteral("PassengerCardQuery"), QStringLiteral("CC"), QStringLiteral("cc"), cardExclude,
                      QStringLiteral(", (select DESCRIPTION from CARDTYPE where CARDTYPENO=cc.CARDTYPE_LINKNO) "
                                     "CardTypeDesc"));
        travelerChild(QStringLiteral("PassengerPrefVendorQuery"), QStringLiteral("pasprefvendor"), QStringLiteral("pv"),
                      QStringLiteral("Name"),
                      QStringLiteral(", (select name from profile where profileno=pv.vendor_linkno) Name"));
        travelerChild(QStringLiteral("PassengerPNREntryQuery"), QStringLiteral("PNREntry"), QStringLiteral("pe"), QString(),
                      QString());
    }

    // Full numbers only for those allowed to see them; each one is logged.
    const bool decrypt = !noCCData && MayViewFullNumbers();
    DataSet.First();
    ReadCards(DataSet, QStringLiteral("CardQuery"), decrypt);
    if (travelers)
        for (travelers->First(); !travelers->Eof(); travelers->Next())
            ReadCards(*travelers, QStringLiteral("PassengerCardQuery"), decrypt);
    if (travelers)
        travelers->First();
    DataSet.First();
}

// Saving.

void TdmServerProfile::UnbindQueries()
{
    // The base does not know the statements kept in m_levels nor m_work, so they are released here
    // besides its own.
    TdmBaseDSUpdateProvider::UnbindQueries();
    for (auto &entry : m_levels)
        for (TModuleQuery *q : {entry.second.Insert.get(), entry.second.Update.get(), entry.second.Delete.get()})
            if (q)
                q->Unprepare();
    m_work.Unprepare();
}

// Finds the prepared statements of a level, with the empty name standing for the profile row
// itself. It throws for a level that was not prepared. PassengerQuery, AttachmentQuery and
// ProfProvLinkQuery are such levels, because their rows are written by hand or by the attachment
// module.
TdmServerProfile::TLevel &TdmServerProfile::Level(const QString &Name)
{
    auto it = m_levels.find(Name.toUpper());
    if (it == m_levels.end())
        throw Exception(QStringLiteral("Delta Not Processed: ") + Name);
    return it->second;
}

// Builds the insert, update and delete statements for the levels that have a standard form. It has
// to run before a row is written, since Level only looks up what was built here.
void TdmServerProfile::PrepareUpdateQueries()
{
    // The flag is set at the very end, so a run that failed half way is repeated in full by the
    // next save. Repeating is harmless, as the entries of m_levels are simply replaced.
    if (m_prepared)
        return;
    // The statements are derived from the field definitions. When no profile has been read through
    // this object yet, they do not exist and are created first.
    if (VeskoFieldDefs().Count() == 0)
        CreateMainDataset();
    // Prepares one level. Exclude lists columns that belong to no statement because they are
    // computed or handled elsewhere; UpdateExclude lists further ones that may be inserted but not
    // changed by the plain update. The three switches tell which statements the level gets, and a
    // missing one is passed on as null.
    auto prepare = [&](const QString &Name, const QString &Table, const QString &Keys, const QString &Exclude,
                       const QString &UpdateExclude, bool Insert, bool Update, bool Delete) {
        // Name has to be a nested set of the profile record, because the definitions found are
        // used without a further test. A renamed set must be renamed here as well.
        const TVeskoFieldDefs *defs = Name.isEmpty() ? &VeskoFieldDefs() : FindLevel(VeskoFieldDefs(), Name);
        // An empty dataset with the fields of the level serves as the model from which the column
        // lists are made. It is needed only while the SQL is generated.
        TClientDataSet shape;
        TVeskoFieldDefs::PopulateFieldDefs(*defs, shape.FieldDefs(), false);
        shape.CreateDataSet();
        TLevel &level = m_levels[Name.toUpper()];
        if (Insert)
            level.Insert = std::make_unique<TModuleQuery>(Name + QStringLiteral("Insert"), true);
        if (Update)
            level.Update = std::make_unique<TModuleQuery>(Name + QStringLiteral("Update"), true);
        if (Delete)
            level.Delete = std::make_unique<TModuleQuery>(Name + QStringLiteral("Delete"), true);
        SetUpdateQueriesSQL(shape, level.Insert.get(), level.Update.get(), level.Delete.get(), Table, Keys, true,
                            Exclude, UpdateExclude);
    };
    // WebPassword is kept out of the generated statements, so its plain text does not go through
    // them; WriteProfile stores it separately.
    prepare(QString(), QStringLiteral("Profile"), QStringLiteral("ProfileNo"), QStringLiteral("WebPassword"), QString(),
            true, true, true);
    prepare(QStringLiteral("MarketingQuery"), QStringLiteral("Marketing"), QStringLiteral("MarketingNo"), QString(),
            QString(), true, true, true);
    // Both levels write the same table but need separate queries, because they are found by level
    // name and have field lists of their own.
    for (const char *n : {"CommQuery", "PassengerCommQuery"})
        prepare(QLatin1String(n), QStringLiteral("Communication"), QStringLiteral("CommNo"),
                QStringLiteral("TravelerName,ExtraSortNo,ISPRIMPASS"), QString(), true, true, true);
    prepare(QStringLiteral("AgentQuery"), QStringLiteral("ClientAgent"), QStringLiteral("RecNo"), QStringLiteral("Name"),
            QString(), true, true, true);
    prepare(QStringLiteral("AddressQuery"), QStringLiteral("Address"), QStringLiteral("AddressNo"), QString(), QString(),
            true, true, true);
    // No update is prepared because the two key columns are the whole content of the row: another
    // category is another row. InternalProcessUpdates accordingly ignores modified rows of this
    // level.
    prepare(QStringLiteral("TravelCategoryQuery"), QStringLiteral("ProfileTrvlCat"),
            QStringLiteral("Profile_LinkNo,TravelCategory_LinkNo"), QString(), QString(), true, false, true);
    // No delete is prepared, and InternalProcessUpdates passes deleted rows of this level over.
    // Letting a delete through there needs a statement here first.
    prepare(QStringLiteral("AgentRateQuery"), QStringLiteral("ProfAgentRateByTT"),
            QStringLiteral("Profile_LinkNo,TravelType_LinkNo"), QString(), QString(), true, true, false);
    prepare(QStringLiteral("AddressInstanceQuery"), QStringLiteral("AddrInstance"),
            QStringLiteral("Profile_LinkNo,AddrType_LinkNo"), QString(), QString(), true, true, true);
    prepare(QStringLiteral("ProfileMarketingQuery"), QStringLiteral("ProfileMarketing"),
            QStringLiteral("Profile_LinkNo,Code_LinkNo"), QStringLiteral("Category_LinkNo"), QString(), true, false,
            false);
    prepare(QStringLiteral("VendorOndreviaQuery"), QStringLiteral("VendorOndrevia"),
            QStringLiteral("Profile_LinkNo,Ondrevia_LinkNo"), QStringLiteral("OndreviaProviderName"), QString(), true,
            true, true);
    prepare(QStringLiteral("ProfMoreFieldQuery"), QStringLiteral("ProfMoreField"), QStringLiteral("ProfMoreFieldNo"),
            QString(), QString(), true, true, true);
    prepare(QStringLiteral("ProfileSpecialDateQuery"), QStringLiteral("SpecialDate"), QStringLiteral("SpecialDateNo"),
            QStringLiteral("SpecialDateTypeDesc"), QString(), true, true, true);
    for (const char *n : {"ProfilePNREntryQuery", "PassengerPNREntryQuery"})
        prepare(QLatin1String(n), QStringLiteral("PNREntry"), QStringLiteral("EntryNo"), QString(), QString(), true,
                true, true);
    // The five flags are computed by the select in GetData and are no columns of the remarks table
    // to be written, so they must not get into a statement.
    prepare(QStringLiteral("ItinInvRemarksQuery"), QStringLiteral("ItinInvRemarks"), QStringLiteral("ItinInvRemarksNo"),
            QStringLiteral("INCINV,INCITIN,INCSTMT,INCRCPT,INCPROP"), QString(), true, true, true);
    prepare(QStringLiteral("ItinInvRemInstanceQuery"), QStringLiteral("ItinInvRemInstance"),
            QStringLiteral("ITININVREMARKS_LINKNO,RESREMARKSTYPE_LINKNO"), QString(), QString(), true, true, true);
    // The traveler and the vendor form the whole row, so this level has an insert and a delete but
    // no update.
    prepare(QStringLiteral("PassengerPrefVendorQuery"), QStringLiteral("PASPREFVENDOR"),
            QStringLiteral("PASSENGER_LINKNO,VENDOR_LINKNO"), QStringLiteral("NAME"), QString(), true, false, true);
    // The stored number and its enciphered companion are written only by
    // the card rule, never by the plain update.
    for (const char *n : {"CardQuery", "PassengerCardQuery"})
        prepare(QLatin1String(n), QStringLiteral("CC"), QStringLiteral("CCNo"),
                QStringLiteral("TravelerName,NumberDecrypt,CardTypeDesc"), QStringLiteral("CCNumber,NumberEncrypt"),
                true, true, true);
    m_prepared = true;
}

// Refuses by throwing when the user may not write profiles. Which right counts depends on the
// application type: 1 uses a profile permission level, 2000 asks per profile type, and other types
// need authorization 2. ProfileType matters for 2000 alone.
void TdmServerProfile::CheckWritePermission(const QString &ProfileType)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    bool allowed = false;
    if (dm.AppType() == 1) {
        const qint32 level = dm.KDVUserPermissions().ProfilePermissions;
        // Levels 1, 2 and 4 allow writing. Deleting is stricter: CheckDeleteProfile accepts level
        // 2 and nothing else.
        allowed = level == 1 || level == 2 || level == 4;
    } else if (dm.AppType() == 2000) {
        allowed = dm.QMUserPermissions().CheckProfilePermission(ProfileType, TSecAccessType::atWrite);
    } else {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update profiles."));
}

// Returns the number of errors, so 0 stands for success as well as for nothing to do. A refused
// permission is reported as 1 with the text in the exception message and does not reach the caller
// as an exception.
int TdmServerProfile::ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData)
{
    if (!Delta.Active() || Delta.ChangeCount() == 0)
        return 0;
    // Every changed profile of the change set is checked before anything is written.
    std::unique_ptr<TClientDataSet> changes = Delta.Delta();
    try {
        // The profile type is read as new or old value, so a row whose type was not edited is
        // still judged by its stored type. Because the loop finishes before the base starts, a
        // forbidden second profile also stops the first one from being saved.
        for (changes->First(); !changes->Eof(); changes->Next())
            CheckWritePermission(Value(*changes, QStringLiteral("ProfileType_LinkCode")).toString());
    } catch (const std::exception &e) {
        SetExceptionMsg(QString::fromUtf8(e.what()));
        LogMessage(QStringLiteral("TdmBaseDSUpdateProvider.DoProcessUpdates Error: ") + GetExceptionMsg(), 0);
        return 1;
    }
    return TdmBaseDSUpdateProvider::ApplyUpdates(Delta, OwnerData);
}

// Makes sure the statements exist before the first row comes in, and restarts the savepoint
// numbering, so each save begins with PROFILEROW1.
void TdmServerProfile::BeforeApplyUpdates()
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    m_savepoint = 0;
}

// Gives the row its key from the generator if it needs one and returns the key in use. With a
// Link, the key is also written into that column of the rows inserted in the nested sets. If a new
// traveler gets 501, its new communication and card rows get Passenger_LinkNo 501. This must
// happen before those child rows are written.
qint64 TdmServerProfile::AssignKey(TClientDataSet &Delta, const QString &Key, const QString &Link,
                                   const QString &Generator, const QString &Table)
{
    qint64 recNo = 0;
    GetOrAssignRecNo(Delta, Key, QString(), recNo, Generator, Table);
    // An edited row carries its key as an old value only.
    recNo = Value(Delta, Key).toLongLong();
    // An empty Link means the level has no children waiting for this key. A key of 0 or below is
    // no real record number and is not handed down.
    if (recNo > 0 && !Link.isEmpty())
        for (int i = 0; i < Delta.FieldCount(); ++i)
            if (Delta.Fields(i)->DataType() == ftDataSet)
                if (TClientDataSet *nested = static_cast<TDataSetField *>(Delta.Fields(i))->NestedDataSet())
                    DatasetProcs::AssignInsertedRowKeys(*nested, Link, false, recNo);
    return recNo;
}

// Writes a row with the statements prepared for its level. Keys and Table must be those given to
// PrepareUpdateQueries for the same level, or the row would be identified by other columns than
// the statements use. A failure ends the save.
void TdmServerProfile::WriteStandard(TClientDataSet &Delta, TUpdateKind Kind, const QString &LevelName,
                                     const QString &Table, const QString &Keys)
{
    TLevel &level = Level(LevelName);
    ProcessDeltas(Delta, Kind, QString(), true, Keys, Table, level.Delete.get(), level.Update.get(), level.Insert.get());
}

// Saves or deletes the profile row. For a save it fixes the key, spreads it to the nested rows,
// stamps user and time, and writes the row before its children follow with their own calls.
void TdmServerProfile::WriteProfile(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind == ukDelete) {
        // The key of a deleted row comes from the old values. The check runs in the same
        // transaction as the delete and throws before a row is touched.
        const qint64 profileNo = OldValue(Delta, QStringLiteral("ProfileNo")).toLongLong();
        CheckDeleteProfile(profileNo);
        DeleteProfileRows(profileNo);
        return;
    }
    const qint64 recNo = AssignKey(Delta, QStringLiteral("ProfileNo"), QString(), QStringLiteral("ProfileNo_generator"),
                                   QStringLiteral("Profile"));
    for (int i = 0; i < Delta.FieldCount(); ++i) {
        if (Delta.Fields(i)->DataType() != ftDataSet)
            continue;
        TClientDataSet *nested = static_cast<TDataSetField *>(Delta.Fields(i))->NestedDataSet();
        if (!nested)
            continue;
        const QString name = Delta.Fields(i)->FieldName();
        // Address uses carry the profile too; traveler rows only in their link row.
        DatasetProcs::AssignInsertedRowKeys(*nested, QStringLiteral("Profile_LinkNo"), Is(name, "AddressQuery"), recNo);
        // ClientAgent refers to its profile by Client_LinkNo, so this set needs the key in that
        // column too. Without it a new agent row would be attached to no client.
        if (Is(name, "AgentQuery"))
            DatasetProcs::AssignInsertedRowKeys(*nested, QStringLiteral("Client_LinkNo"), false, recNo);
    }
    // Keeps the number of the first profile saved. A change set with several profiles does not
    // overwrite it.
    if (m_providerRecNo == 0)
        m_providerRecNo = recNo;
    const QDateTime now = QDateTime::currentDateTime();
    // The application user goes before the database login, which stands in when no application
    // user is known.
    const QString user = DatabaseDM().AppUserName().isEmpty() ? DatabaseDM().Username() : DatabaseDM().AppUserName();
    // Creation date and author are filled in only where the client sent none, whereas the
    // modification stamp below is overwritten on each save.
    if (Kind == ukInsert) {
        if (Value(Delta, QStringLiteral("CreationDate")).isNull())
            SetValue(Delta, QStringLiteral("CreationDate"), now);
        if (Value(Delta, QStringLiteral("CreateBy")).toString().isEmpty())
            SetValue(Delta, QStringLiteral("CreateBy"), user);
    }
    SetValue(Delta, QStringLiteral("ModifyBy"), user);
    SetValue(Delta, QStringLiteral("ModifyDateTime"), now);
    WriteStandard(Delta, Kind, QString(), QStringLiteral("Profile"), QStringLiteral("ProfileNo"));
    // The web password is kept enciphered only; the plain column stays empty.
    if (Kind == ukInsert ? !Value(Delta, QStringLiteral("WebPassword")).toString().isEmpty()
                         : Modified(Delta, QStringLiteral("WebPassword")))
        Write(QStringLiteral("update Profile set WebPasswordEncrypt=:Encrypted, WebPassword=null where "
                                      "ProfileNo=:ProfileNo and Agency_LinkNo=:AgencyNo"),
                       Scoped({{QStringLiteral("Encrypted"),
                                DatabaseDM().EncryptParam(Value(Delta, QStringLiteral("WebPassword")).toString())},
                               {QStringLiteral("ProfileNo"), recNo}}));
}

// Saves a profile's or a traveler's card. Cards of type 0 and 6 keep a masked number in CCNumber
// and the full one enciphered in NumberEncrypt. The other types keep the number as entered, again
// with the enciphered companion. Failures end the save for a profile's card but not for a
// traveler's.
void TdmServerProfile::WriteCard(TClientDataSet &Delta, TUpdateKind Kind)
{
    // A link of 0 counts as no traveler, the same as null, and such a card is written by the rules
    // for the profile.
    const bool traveler = !Value(Delta, QStringLiteral("Passenger_LinkNo")).isNull() &&
                          Value(Delta, QStringLiteral("Passenger_LinkNo")).toLongLong() != 0;
    TLevel &level = Level(traveler ? QStringLiteral("PassengerCardQuery") : QStringLiteral("CardQuery"));
    const int type = Value(Delta, QStringLiteral("CardType_LinkNo")).toInt();
    // The null test is needed because an unset type converts to 0 and would otherwise be masked
    // like type 0.
    const bool masked = !Value(Delta, QStringLiteral("CardType_LinkNo")).isNull() && (type == 0 || type == 6);
    const QString number = Value(Delta, QStringLiteral("CCNumber")).toString();
    // Gives the text that may stand in the plain CCNumber column. The full number is to be
    // enciphered from number itself, since nothing can be recovered from the masked result.
    auto stored = [&](const QString &Number) {
        return masked ? DatabaseDM().MaskNo(Number, type == 0) : Number;
    };
    if (Kind == ukDelete) {
        // Profile and traveler cards share one table and key, so one statement serves both.
        Write(QStringLiteral("delete from cc where agency_linkno=:AgencyNo and ccno=:ccno"),
                       Scoped({{QStringLiteral("ccno"), OldValue(Delta, QStringLiteral("CCNo"))}}));
        return;
    }
    // Prepares the insert but does not run it, so that the caller can choose between ExecuteQuery
    // and TryQuery. The general copy of fields comes first and the card columns are then replaced;
    // in the reverse order the number as entered would be put back into CCNumber.
    auto insert = [&]() {
        SetAllParamsFromFields(*level.Insert, Delta);
        level.Insert->SetParam(QStringLiteral("CCNumber"), number.isEmpty() ? QVariant() : QVariant(stored(number)));
        level.Insert->SetParam(QStringLiteral("NumberEncrypt"), DatabaseDM().EncryptParam(number));
        level.Insert->SetParam(QStringLiteral("CCDataMasked"), QStringLiteral("N"));
        SetAgencyParam(*level.Insert);
        return level.Insert.get();
    };
    // Changes a card in two steps: the plain update writes the other columns, since the number and
    // its companion are excluded from it, and a second statement replaces these two together when
    // there is a new number.
    auto update = [&]() {
        SetParamsFromDeltaExcept(*level.Update, Delta, QString());
        SetAgencyParam(*level.Update);
        LogQueryStart(*level.Update);
        // Exactly one row has to match. Zero means the card is gone or belongs elsewhere, and
        // carrying on would lose the user's change silently.
        if (ExecuteQuery(*level.Update) != 1)
            throw Exception(QStringLiteral("Error Updating Credit Card"));
        // A masked value shown to the user is not a new number.
        const bool newNumber = Modified(Delta, QStringLiteral("CCNumber")) ||
                               (masked && Modified(Delta, QStringLiteral("CardType_LinkNo")) &&
                                !number.contains(QStringLiteral("XXXX")));
        if (newNumber)
            UpdateEncryptedField(Delta, QStringLiteral("CC"), QStringLiteral("CCNumber"), QStringLiteral("NumberEncrypt"),
                                 true, true, true, QStringLiteral("CCNo"), stored(number));
    };
    // An edited or deleted card already has its key, so only an insert asks for one.
    if (Kind == ukInsert)
        AssignKey(Delta, QStringLiteral("CCNo"), QString(), QStringLiteral("CCNo_Generator"), QStringLiteral("CC"));
    if (!traveler) {
        if (Kind == ukInsert) {
            TModuleQuery *q = insert();
            LogQueryStart(*q);
            ExecuteQuery(*q);
        } else {
            update();
        }
        return;
    }
    // A traveler's card may already be stored through another profile.
    if (Kind == ukInsert && TryQuery(*insert()))
        return;
    // Reached for an edited card and for an insert that failed. If the update matches no row
    // either, it throws, and Ignoring logs this and lets the save continue.
    Ignoring(QStringLiteral("traveler card"), update);
}

// Saves a communication row and keeps at most one primary entry per owner and type. For a traveler
// the whole step is one ignorable unit, because the same row may have come in through another
// profile.
void TdmServerProfile::WriteComm(TClientDataSet &Delta, TUpdateKind Kind, bool Traveler)
{
    if (Kind != ukDelete)
        AssignKey(Delta, QStringLiteral("CommNo"), QString(), QStringLiteral("CommNo_Generator"),
                  QStringLiteral("Communication"));
    // Takes the primary flag from the other rows of the same owner and type when this row claims
    // it. The row itself is left out by COMMNO, which is why its key must be assigned first. For a
    // profile the extra condition spares the travelers' rows, which can carry the profile number
    // too.
    auto clearPrimary = [&]() {
        if (Kind == ukDelete || Value(Delta, QStringLiteral("IsPrimary")).toString() != QLatin1String("Y"))
            return;
        const QString owner = Traveler ? QStringLiteral("PASSENGER_LINKNO") : QStringLiteral("PROFILE_LINKNO");
        Write(QStringLiteral("UPDATE COMMUNICATION SET ISPRIMARY='N' WHERE %1=:OWNER AND "
                                      "COMMTYPE_LINKNO=:COMMTYPE_LINKNO AND ISPRIMARY<>'N' AND AGENCY_LINKNO=:AgencyNo "
                                      "AND COMMNO<>:COMMNO%2")
                           .arg(owner, Traveler ? QString() : QStringLiteral(" AND PASSENGER_LINKNO IS NULL")),
                       Scoped({{QStringLiteral("OWNER"), Value(Delta, owner)},
                               {QStringLiteral("COMMTYPE_LINKNO"), Value(Delta, QStringLiteral("CommType_LinkNo"))},
                               {QStringLiteral("COMMNO"), Value(Delta, QStringLiteral("CommNo"))}}));
    };
    if (!Traveler) {
        clearPrimary();
        WriteStandard(Delta, Kind, QStringLiteral("CommQuery"), QStringLiteral("Communication"), QStringLiteral("CommNo"));
        return;
    }
    // Clearing and writing share one savepoint: if the row cannot be saved, the former primary
    // entry gets its flag back. For a profile's row a failure throws and ends the save, so no such
    // step is needed above.
    Ignoring(QStringLiteral("traveler communication"), [&] {
        clearPrimary();
        InsertElseUpdate(Delta, Kind, QStringLiteral("PassengerCommQuery"), QStringLiteral("Communication"),
                         QStringLiteral("CommNo"));
    });
}

// Stores the address carried in the traveler's ADDR_ fields. True means that the address was
// removed, and WriteTraveler then clears the link in the passenger row. False covers both an
// address that was written and a traveler without one.
bool TdmServerProfile::WriteTravelerAddress(TClientDataSet &Delta)
{
    bool anyText = false;
    for (const QString &t : kTravelerAddressTexts)
        anyText = anyText || !Value(Delta, QStringLiteral("ADDR_") + t).toString().isEmpty();
    const QVariant addressNo = Value(Delta, QStringLiteral("ADDR_AddressNo"));
    const QVariant oldAddressNo = OldValue(Delta, QStringLiteral("ADDR_AddressNo"));
    if (!anyText && (addressNo.isNull() || addressNo.toLongLong() == 0) && !oldAddressNo.isNull() &&
        oldAddressNo.toLongLong() > 0) {
        // Every text cleared: the traveler loses its address.
        SetValue(Delta, QStringLiteral("Address_LinkNo"), QVariant());
        Write(QStringLiteral("delete from Address where AddressNo=:AddressNo and Agency_LinkNo=:AgencyNo"),
                       Scoped({{QStringLiteral("AddressNo"), oldAddressNo}}));
        return true;
    }
    // No address number means the traveler has no address, so there is nothing to write.
    if (addressNo.isNull() || addressNo.toLongLong() == 0)
        return false;
    QVariantMap params;
    // The parameters bear the plain column names, without ADDR_, because the column list of the
    // statement is made from the same keys.
    for (const QString &c : ProfileRecordDefs::AddressColumns())
        params.insert(c, Value(Delta, QStringLiteral("ADDR_") + c));
    params.insert(QStringLiteral("Agency_LinkNo"), qint64(DatabaseDM().AgencyNo()));
    // Leaves the synchronisation time out of both statements, so a save does not write back the
    // value that was loaded.
    params.remove(QStringLiteral("SyncModDateTime"));
    // Column and value lists are built from the same key order, so the two parts of the insert
    // line up. The key columns are kept out of the set list because the update finds its row by
    // them.
    QStringList columns = params.keys();
    QStringList values, sets;
    for (const QString &c : columns) {
        values << QLatin1Char(':') + c;
        if (c != QLatin1String("AddressNo") && c != QLatin1String("Agency_LinkNo"))
            sets << QStringLiteral("%1=:%1").arg(c);
    }
    // There is no flag telling a new address from an existing one, so the insert is tried first
    // and the update follows when it fails. The update is not shielded, so an error there ends the
    // save.
    if (!TryExecute(QStringLiteral("insert into Address (%1) values (%2)").arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                    params))
        Write(QStringLiteral("update Address set %1 where AddressNo=:AddressNo and Agency_LinkNo=:Agency_LinkNo")
                           .arg(sets.join(QStringLiteral(", "))),
                       params);
    return false;
}

// Saves a traveler in this order: key, address, passenger row, link to the profile, primary flag.
// Each step needs what the one before has stored or assigned. A delete removes the link to this
// profile first and then the traveler as far as that is possible.
void TdmServerProfile::WriteTraveler(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind == ukDelete) {
        // The link goes first because the traveler cannot be dropped while this profile still
        // refers to it. The count is only logged; a link that is already gone does not stop the
        // delete.
        const qint64 rows = Write(
            QStringLiteral("Delete From profilePassenger Where agency_linkno=:AgencyNo and Profile_LinkNo=:Profile_LinkNo "
                           "and Passenger_LinkNo=:Passenger_LinkNo"),
            Scoped({{QStringLiteral("Profile_LinkNo"), OldValue(Delta, QStringLiteral("Profile_LinkNo"))},
                    {QStringLiteral("Passenger_LinkNo"), OldValue(Delta, QStringLiteral("PassengerNo"))}}));
        LogMessage(QStringLiteral("Rows Deleted=%1").arg(rows), 0);
        DeleteTraveler(OldValue(Delta, QStringLiteral("Profile_LinkNo")).toLongLong(),
                       OldValue(Delta, QStringLiteral("PassengerNo")).toLongLong(),
                       OldValue(Delta, QStringLiteral("Address_LinkNo")).toLongLong());
        return;
    }
    // New rows in the traveler's nested sets receive the key as Passenger_LinkNo here, before
    // their own turn comes.
    const qint64 recNo = AssignKey(Delta, QStringLiteral("PassengerNo"), QStringLiteral("Passenger_LinkNo"),
                                   QStringLiteral("PassengerNo_generator"), QStringLiteral("Passenger"));
    // A new address gets its key before the traveler points at it.
    bool anyText = false;
    for (const QString &t : kTravelerAddressTexts)
        anyText = anyText || !Value(Delta, QStringLiteral("ADDR_") + t).toString().isEmpty();
    // A negative number marks an address entered by the client that has no real key yet. With -1
    // and a filled City, the generator may give 812, which goes into ADDR_AddressNo for the
    // address row and into Address_LinkNo for the traveler. Both must agree.
    if (Value(Delta, QStringLiteral("ADDR_AddressNo")).toLongLong() < 0 && anyText) {
        const qint64 addressNo = DatabaseDM().GetGeneratorValue(QStringLiteral("AddressNo_generator"), 1);
        SetValue(Delta, QStringLiteral("ADDR_AddressNo"), addressNo);
        SetValue(Delta, QStringLiteral("Address_LinkNo"), addressNo);
    }
    const bool addressCleared = WriteTravelerAddress(Delta);

    // Built once the traveler has its key.
    const QVariantMap link = Scoped({{QStringLiteral("profile_linkno"), Value(Delta, QStringLiteral("Profile_LinkNo"))},
                                     {QStringLiteral("passengerno"), Value(Delta, QStringLiteral("PassengerNo"))},
                                     {QStringLiteral("dept"), Value(Delta, QStringLiteral("Dept"))},
                                     {QStringLiteral("relationship"), Value(Delta, QStringLiteral("Relationship"))},
                                     {QStringLiteral("isprimary"), Value(Delta, QStringLiteral("IsPrimary"))},
                                     {QStringLiteral("sortno"), Value(Delta, QStringLiteral("SortNo"))}});

    QVariantMap traveler;
    // Collects the traveler's own columns under their plain names; the insert and the update below
    // are both built from this one map.
    for (const QString &c : ProfileRecordDefs::PassengerColumns())
        traveler.insert(c, Value(Delta, c));
    traveler.remove(QStringLiteral("SyncModDateTime"));
    traveler.insert(QStringLiteral("PassengerNo"), recNo);
    // The null is set explicitly and not read from the delta row, so that the passenger row no
    // longer points at the address just removed.
    if (addressCleared)
        traveler.insert(QStringLiteral("Address_LinkNo"), QVariant());
    traveler.insert(QStringLiteral("Agency_LinkNo"), qint64(DatabaseDM().AgencyNo()));
    QStringList columns = traveler.keys(), values, sets;
    for (const QString &c : columns) {
        values << QLatin1Char(':') + c;
        if (c != QLatin1String("PassengerNo") && c != QLatin1String("Agency_LinkNo"))
            sets << QStringLiteral("%1=:%1").arg(c);
    }
    const QString update = QStringLiteral("update Passenger set %1 where Agency_LinkNo=:Agency_LinkNo and PassengerNo=:PassengerNo")
                               .arg(sets.join(QStringLiteral(", ")));
    if (Kind == ukInsert) {
        // A traveler already linked to another profile exists: it is updated.
        if (!TryExecute(QStringLiteral("insert into Passenger (%1) values (%2)")
                            .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                        traveler))
            Write(update, traveler);
        // This insert has to succeed: a traveler without its link would not show up under the
        // profile. It comes after the passenger row, which the link refers to.
        Write(QStringLiteral("insert into profilepassenger (profile_linkno, passenger_linkno, dept, relationship, "
                                      "isprimary, sortno, agency_linkno) values (:profile_linkno, :passengerno, :dept, "
                                      ":relationship, :isprimary, :sortno, :AgencyNo)"),
                       link);
    } else {
        // For an edit, both halves are written without regard to which columns changed: the person
        // in Passenger and the details that hold for this profile alone in the link row.
        Write(update, traveler);
        Write(QStringLiteral("update profilepassenger set dept=:dept, relationship=:relationship, "
                                      "isprimary=:isprimary, sortno=:sortno where agency_linkno=:AgencyNo and "
                                      "profile_linkno=:profile_linkno and passenger_linkno=:passengerno"),
                       link);
    }
    // Runs after this traveler's own link row is written and takes the flag from the others on the
    // profile. A row that does not claim the flag leaves them untouched, so a profile may end up
    // without a primary traveler.
    if (Value(Delta, QStringLiteral("IsPrimary")).toString() == QLatin1String("Y"))
        Write(QStringLiteral("UPDATE PROFILEPASSENGER SET ISPRIMARY='N' WHERE PROFILE_LINKNO=:PROFILE_LINKNO AND "
                                      "ISPRIMARY<>'N' AND AGENCY_LINKNO=:AgencyNo AND PASSENGER_LINKNO<>:PASSENGER_LINKNO"),
                       Scoped({{QStringLiteral("PROFILE_LINKNO"), Value(Delta, QStringLiteral("Profile_LinkNo"))},
                               {QStringLiteral("PASSENGER_LINKNO"), recNo}}));
}

// Tries to remove a traveler and then its address. The passenger delete has no condition on other
// uses; a traveler still referred to is kept because the statement fails and TryExecute absorbs
// that. The link row to the current profile must be gone before this is called.
void TdmServerProfile::DeleteTraveler(qint64 ProfileNo, qint64 PassengerNo, qint64 AddressNo)
{
    Q_UNUSED(ProfileNo);
    // A traveler still linked elsewhere, or still referenced, stays.
    TryExecute(QStringLiteral("Delete From Passenger Where agency_linkno=:AgencyNo and PassengerNo=:PassengerNo"),
               Scoped({{QStringLiteral("PassengerNo"), PassengerNo}}));
    // The address comes second, once the passenger row no longer points at it. The condition is
    // needed because the traveler may have stayed, or another traveler may share the address. A
    // number of 0 means there was none.
    if (AddressNo > 0)
        TryExecute(QStringLiteral("delete from Address where AddressNo=:AddressNo and Agency_LinkNo=:AgencyNo and not "
                                  "exists (select 1 from Passenger p where p.Address_LinkNo=Address.AddressNo)"),
                   Scoped({{QStringLiteral("AddressNo"), AddressNo}}));
}

// Saves which address a profile uses for an address type. There is one address per profile and
// type, so a new use pushes out the one stored for that type.
void TdmServerProfile::WriteAddressUse(TClientDataSet &Delta, TUpdateKind Kind)
{
    const QString remove = QStringLiteral("delete from AddrInstance where Agency_LinkNo=:AgencyNo and "
                                          "Profile_LinkNo=:Profile_LinkNo and AddrType_LinkNo=:AddrType_LinkNo");
    // The address number narrows the delete to the use that was really removed. When type 1 moves
    // from address 20 to 21, the insert has replaced the row, and a delete for address 20 that
    // arrives later matches nothing instead of removing the new use.
    if (Kind == ukDelete) {
        Write(remove + QStringLiteral(" and Address_LinkNo=:Address_LinkNo"),
                       Scoped({{QStringLiteral("Profile_LinkNo"), OldValue(Delta, QStringLiteral("Profile_LinkNo"))},
                               {QStringLiteral("AddrType_LinkNo"), OldValue(Delta, QStringLiteral("AddrType_LinkNo"))},
                               {QStringLiteral("Address_LinkNo"), OldValue(Delta, QStringLiteral("Address_LinkNo"))}}));
        return;
    }
    // Clears the type first, so that the insert does not collide with the key of profile and type.
    // Nothing being there to clear is fine.
    if (Kind == ukInsert)
        Write(remove, Scoped({{QStringLiteral("Profile_LinkNo"), Value(Delta, QStringLiteral("Profile_LinkNo"))},
                                       {QStringLiteral("AddrType_LinkNo"), Value(Delta, QStringLiteral("AddrType_LinkNo"))}}));
    WriteStandard(Delta, Kind, QStringLiteral("AddressInstanceQuery"), QStringLiteral("AddrInstance"),
                  QStringLiteral("Profile_LinkNo,AddrType_LinkNo"));
}

// Lets the attachment module store the attachment row and keeps the link to the profile here. An
// edited attachment leaves the link as it is.
void TdmServerProfile::WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind)
{
    TdmServerAttachment &attachment = Attachment();
    // The attachment module needs its own field definitions before it can process a row; they are
    // made the first time this is reached.
    if (attachment.MainCDSQuery.FieldDefs().Count() == 0)
        attachment.CreateMainDataset();
    attachment.BeforeApplyUpdates();
    bool applied = false;
    try {
        attachment.DoProcessUpdates(nullptr, Delta, Kind, applied, QStringLiteral("AttachmentQuery"));
    } catch (...) {
        // The attachment module holds the text of its error; it is copied here so that the client
        // of the profile save sees it. AfterApplyUpdates is called on this path too, to match
        // BeforeApplyUpdates, and the exception then ends the save.
        SetExceptionMsg(attachment.GetExceptionMsg());
        attachment.AfterApplyUpdates();
        throw;
    }
    attachment.AfterApplyUpdates();
    // The link is inserted after the attachment, when AttachNo is there to be read from the delta
    // row.
    if (Kind == ukInsert)
        Write(QStringLiteral("insert into attachmentprofile (attachment_linkno, profile_linkno, agency_linkno) "
                                      "values (:Attachment_LinkNo, :Profile_LinkNo, :AgencyNo)"),
                       Scoped({{QStringLiteral("Attachment_LinkNo"), Value(Delta, QStringLiteral("AttachNo"))},
                               {QStringLiteral("Profile_LinkNo"), Value(Delta, QStringLiteral("Profile_LinkNo"))}}));
    else if (Kind == ukDelete)
        Write(QStringLiteral("delete from AttachmentProfile where Attachment_LinkNo=:Attachment_LinkNo and "
                                      "Profile_LinkNo=:Profile_LinkNo and Agency_LinkNo=:AgencyNo"),
                       Scoped({{QStringLiteral("Attachment_LinkNo"), OldValue(Delta, QStringLiteral("AttachNo"))},
                               {QStringLiteral("Profile_LinkNo"), OldValue(Delta, QStringLiteral("Profile_LinkNo"))}}));
}

// Assigns or withdraws a marketing code. Withdrawing keeps the row and sets CHECKED to 'N', which
// GetData filters out. Assigning tries an insert first and, if the pair is stored already, marks
// the old row with 'Y' again. Modified rows are ignored, since the code itself is the content.
void TdmServerProfile::WriteProfileMarketing(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind == ukModify)
        return;
    const QString check = QStringLiteral("UPDATE PROFILEMARKETING SET CHECKED=:CHECKED WHERE AGENCY_LINKNO=:AgencyNo AND "
                                         "PROFILE_LINKNO=:PROFILE_LINKNO AND CODE_LINKNO=:CODE_LINKNO");
    const bool insert = Kind == ukInsert;
    const QVariantMap params =
        Scoped({{QStringLiteral("CHECKED"), insert ? QStringLiteral("Y") : QStringLiteral("N")},
                {QStringLiteral("PROFILE_LINKNO"), (insert ? Value(Delta, QStringLiteral("Profile_LinkNo"))
                                                           : OldValue(Delta, QStringLiteral("Profile_LinkNo")))},
                {QStringLiteral("CODE_LINKNO"), (insert ? Value(Delta, QStringLiteral("Code_LinkNo"))
                                                        : OldValue(Delta, QStringLiteral("Code_LinkNo")))}});
    if (insert && TryExecute(QStringLiteral("insert into ProfileMarketing (Profile_LinkNo, Code_LinkNo, Checked, "
                                            "Agency_LinkNo) values (:PROFILE_LINKNO, :CODE_LINKNO, 'Y', :AgencyNo)"),
                             params))
        return;
    Write(check, params);
}

// Routes one changed row to the rule of its level; the empty name is the profile itself. Levels
// without peculiarities get a key and go to WriteStandard, the others have a method or a branch of
// their own. A new nested set needs a branch here and, for WriteStandard, an entry in
// PrepareUpdateQueries.
void TdmServerProfile::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                              bool &Applied, TUpdateKind Kind)
{
    Q_UNUSED(SourceDS);
    // Set before the branches, so it also holds for rows that a branch deliberately skips.
    Applied = true;
    const QString &p = ProviderName;
    // Assigns the key of a level unless the row is being deleted, in which case it must keep its
    // stored one. A null Link says that no nested rows wait for the key.
    auto keyed = [&](const char *Key, const char *Link, const char *Generator, const char *Table) {
        if (Kind != ukDelete)
            AssignKey(Delta, QLatin1String(Key), Link ? QLatin1String(Link) : QString(), QLatin1String(Generator),
                      QLatin1String(Table));
    };
    if (p.isEmpty()) {
        WriteProfile(Delta, Kind);
    } else if (Is(p, "PassengerQuery")) {
        WriteTraveler(Delta, Kind);
    } else if (Is(p, "MarketingQuery")) {
        keyed("MarketingNo", nullptr, "MarketingNo_Generator", "Marketing");
        WriteStandard(Delta, Kind, p, QStringLiteral("Marketing"), QStringLiteral("MarketingNo"));
    } else if (Is(p, "AgentQuery")) {
        keyed("RecNo", nullptr, "ClientAgentNo_Generator", "ClientAgent");
        WriteStandard(Delta, Kind, p, QStringLiteral("ClientAgent"), QStringLiteral("RecNo"));
    } else if (Is(p, "ProfileSpecialDateQuery")) {
        keyed("SpecialDateNo", nullptr, "SPECIALDATENO_GEN", "SpecialDate");
        WriteStandard(Delta, Kind, p, QStringLiteral("SpecialDate"), QStringLiteral("SpecialDateNo"));
    } else if (Is(p, "ProfMoreFieldQuery")) {
        keyed("ProfMoreFieldNo", nullptr, "PROFMOREFIELDNO_GEN", "ProfMoreField");
        WriteStandard(Delta, Kind, p, QStringLiteral("ProfMoreField"), QStringLiteral("ProfMoreFieldNo"));
    } else if (Is(p, "ProfilePNREntryQuery")) {
        keyed("EntryNo", nullptr, "EntryID_Gen", "PNREntry");
        WriteStandard(Delta, Kind, p, QStringLiteral("PNREntry"), QStringLiteral("EntryNo"));
    } else if (Is(p, "ItinInvRemarksQuery")) {
        // The use rows of a remark are nested in it and refer to it by ItinInvRemarks_LinkNo, so
        // the new number is handed down before they are written.
        keyed("ItinInvRemarksNo", "ItinInvRemarks_LinkNo", "ItinInvRemarksNo_Generator", "ItinInvRemarks");
        WriteStandard(Delta, Kind, p, QStringLiteral("ItinInvRemarks"), QStringLiteral("ItinInvRemarksNo"));
    } else if (Is(p, "ItinInvRemInstanceQuery")) {
        WriteStandard(Delta, Kind, p, QStringLiteral("ItinInvRemInstance"),
                      QStringLiteral("ITININVREMARKS_LINKNO,RESREMARKSTYPE_LINKNO"));
    } else if (Is(p, "VendorOndreviaQuery")) {
        WriteStandard(Delta, Kind, p, QStringLiteral("VendorOndrevia"), QStringLiteral("Profile_LinkNo,Ondrevia_LinkNo"));
    } else if (Is(p, "CardQuery")) {
        // Traveler cards listed with the profile are saved through their traveler.
        if (Value(Delta, QStringLiteral("Passenger_LinkNo")).isNull())
            WriteCard(Delta, Kind);
    } else if (Is(p, "PassengerCardQuery")) {
        WriteCard(Delta, Kind);
    } else if (Is(p, "CommQuery")) {
        if (Value(Delta, QStringLiteral("Passenger_LinkNo")).isNull())
            WriteComm(Delta, Kind, false);
    } else if (Is(p, "PassengerCommQuery")) {
        WriteComm(Delta, Kind, true);
    } else if (Is(p, "TravelCategoryQuery")) {
        // Removing the pair first makes adding a category repeatable: if it is stored already, the
        // insert that follows still succeeds.
        if (Kind == ukInsert)
            Write(QStringLiteral("delete from ProfileTrvlCat where Agency_LinkNo=:AgencyNo and "
                                          "Profile_LinkNo=:Profile_LinkNo and TravelCategory_LinkNo=:TravelCategory_LinkNo"),
                           Scoped({{QStringLiteral("Profile_LinkNo"), Value(Delta, QStringLiteral("Profile_LinkNo"))},
                                   {QStringLiteral("TravelCategory_LinkNo"),
                                    Value(Delta, QStringLiteral("TravelCategory_LinkNo"))}}));
        if (Kind != ukModify)
            WriteStandard(Delta, Kind, p, QStringLiteral("ProfileTrvlCat"),
                          QStringLiteral("Profile_LinkNo,TravelCategory_LinkNo"));
    } else if (Is(p, "AgentRateQuery")) {
        // Deleted rate rows are passed over and stay in the table; the level has no delete
        // statement.
        if (Kind != ukDelete)
            WriteStandard(Delta, Kind, p, QStringLiteral("ProfAgentRateByTT"),
                          QStringLiteral("Profile_LinkNo,TravelType_LinkNo"));
    } else if (Is(p, "AttachmentQuery")) {
        WriteAttachment(Delta, Kind);
    } else if (Is(p, "AddressQuery")) {
        // The new address number is handed to the nested use rows, which WriteAddressUse stores
        // afterwards under Address_LinkNo.
        keyed("AddressNo", "Address_LinkNo", "AddressNo_generator", "Address");
        WriteStandard(Delta, Kind, p, QStringLiteral("Address"), QStringLiteral("AddressNo"));
    } else if (Is(p, "AddressInstanceQuery")) {
        WriteAddressUse(Delta, Kind);
    } else if (Is(p, "ProfileMarketingQuery")) {
        WriteProfileMarketing(Delta, Kind);
    } else if (Is(p, "PassengerPrefVendorQuery")) {
        // The row consists of the traveler and the vendor, so there is nothing to modify. Insert
        // and delete go through TryQuery with the result dropped: a vendor already on the
        // traveler's list does not disturb the save.
        if (Kind == ukModify)
            return;
        TLevel &level = Level(p);
        TModuleQuery *q = Kind == ukInsert ? level.Insert.get() : level.Delete.get();
        if (Kind == ukInsert)
            SetAllParamsFromFields(*q, Delta);
        else
            SetParamsFromOldValues(*q, Delta);
        SetAgencyParam(*q);
        TryQuery(*q);
    } else if (Is(p, "PassengerPNREntryQuery")) {
        keyed("EntryNo", nullptr, "EntryID_Gen", "PNREntry");
        // The outer savepoint covers the update that follows a failed insert, so a traveler's
        // entry that can be neither inserted nor updated is logged and left out.
        Ignoring(QStringLiteral("traveler entry"),
                 [&] { InsertElseUpdate(Delta, Kind, p, QStringLiteral("PNREntry"), QStringLiteral("EntryNo")); });
    } else if (Is(p, "ProfProvLinkQuery")) {
        if (Kind == ukInsert)
            Write(QStringLiteral("Insert Into ProfProvLink (Profile_LinkNo,Provider_LinkNo,agency_linkno) values "
                                          "(:Profile_LinkNo,:Provider_LinkNo,:AgencyNo)"),
                           Scoped({{QStringLiteral("Profile_LinkNo"), Value(Delta, QStringLiteral("Profile_LinkNo"))},
                                   {QStringLiteral("Provider_LinkNo"), Value(Delta, QStringLiteral("Provider_LinkNo"))}}));
        else if (Kind == ukDelete)
            Write(QStringLiteral("Delete from ProfProvLink where agency_linkno=:AgencyNo and "
                                          "Profile_LinkNo=:Profile_LinkNo and Provider_LinkNo=:Provider_LinkNo"),
                           Scoped({{QStringLiteral("Profile_LinkNo"), OldValue(Delta, QStringLiteral("Profile_LinkNo"))},
                                   {QStringLiteral("Provider_LinkNo"),
                                    OldValue(Delta, QStringLiteral("Provider_LinkNo"))}}));
    } else {
        // An unknown level stops the save, so that rows nobody writes are not reported to the
        // client as saved.
        throw Exception(QStringLiteral("Delta Not Processed: ") + p);
    }
}

// Deleting.

void TdmServerProfile::CheckDeleteProfile(qint64 ProfileNo)
{
    // Throws when the profile may not be deleted, first for lack of permission and then because
    // other records refer to it. It changes nothing, and DeleteProfileRows relies on it having
    // been called before.
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QVariantMap key = Scoped({{QStringLiteral("ProfileNo"), ProfileNo}});
    const QString refused = QStringLiteral("No permission to delete profiles");
    if (dm.AppType() == 1) {
        if (dm.KDVUserPermissions().ProfilePermissions != 2)
            throw EDeletePermissionException(refused);
    } else if (dm.AppType() == 2000) {
        // Type and primary agent are read from the database and not from the change set, since
        // InternalDeleteRecord knows nothing but the number.
        const QList<QVariantList> rows = Work().SelectRows(
            QStringLiteral("Select ProfileType_LinkCode, PrimaryAgent_LinkNo from PROFILE WHERE AGENCY_LINKNO=:AgencyNo "
                           "AND ProfileNo=:ProfileNo"),
            key);
        if (rows.isEmpty())
            throw Exception(QStringLiteral("Profile Not Found"));
        const QString kind = rows.first().value(0).toString();
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        if (!qm.CheckProfilePermission(kind, TSecAccessType::atDelete))
            throw EDeletePermissionException(QStringLiteral("No permission to delete %1 profiles").arg(KindWord(kind)));
        // A user limited to own profiles may delete one only if its primary agent is among the
        // allowed agents. A profile without a primary agent belongs to nobody and is refused too.
        if (qm.ViewOwnProfilesOnly &&
            (rows.first().value(1).isNull() || !qm.IsAgentInAllowedAgents(int(rows.first().value(1).toLongLong()))))
            throw EDeletePermissionException(refused);
    } else if (dm.UserAuthorization() != 2) {
        throw EDeletePermissionException(refused);
    }

    // Tells whether a query finds at least one row in this agency. The agency condition is
    // appended as text, so a query passed in must end inside its where clause and may not carry an
    // order by.
    auto found = [&](const QString &Sql) {
        return !Work().SelectRows(Sql + QStringLiteral(" and agency_linkno=:AgencyNo"), key).isEmpty();
    };
    if (found(QStringLiteral("select AGENT_LINKNO From VIRTPUB where AGENT_LINKNO=:ProfileNo")))
        throw Exception(QStringLiteral("Cannot delete Agent profile because Virtuoso Publication references it."));
    if (found(QStringLiteral("Select PROFILENO FROM PROFILE WHERE PRIMARYAGENT_LINKNO=:ProfileNo")))
        throw Exception(QStringLiteral("Cannot delete Agent because it is listed as the Primary Agent in some client profiles."));
    const QList<QVariantList> users = Work().SelectRows(
        QStringLiteral("Select LOGINNAME FROM USERPROFILE WHERE AGENCY_LINKNO=:AgencyNo AND "
                       "QMPDEFAGENTPROFILE_LINKNO=:ProfileNo order by LOGINNAME"),
        key);
    // Names every user profile that still points at this agent, one line each, so that they can be
    // cleared in one go instead of being discovered one failed delete after another.
    if (!users.isEmpty()) {
        QStringList lines;
        for (const QVariantList &u : users)
            lines << QStringLiteral("You must clear the Primary Agent field for USER PROFILE %1 in order to delete this "
                                    "agent profile")
                         .arg(u.value(0).toString());
        throw Exception(lines.join(QLatin1Char('\n')));
    }
    // What and Kind fill the message below. Kind carries its trailing blank, so the first entry
    // reads "ResCards exist for this Agent Profile" and the one for payments, with an empty Kind,
    // "Payments exist for this Profile".
    const struct
    {
        const char *What;
        const char *Kind;
        const char *Sql;
    } checks[] = {
        {"ResCards", "Agent ", "Select RESCARDNO FROM RESCARD WHERE CREATEAGENT_LINKNO=:ProfileNo"},
        {"ResCards", "Client ", "SELECT RESCARDNO FROM RESCARD WHERE PROFILE_LINKNO=:ProfileNo"},
        {"Reservations", "Vendor ", "SELECT RESERVATIONNO FROM RESCARDRESERVATION WHERE VENDOR_LINKNO=:ProfileNo"},
        {"Inventories", "Vendor ", "SELECT INVENTORYNO FROM INVENTORY WHERE VENDOR_LINKNO=:ProfileNo"},
        {"Payments", "", "SELECT PAYMENTNO FROM PAYMENT WHERE PROFILE_LINKNO=:ProfileNo"},
        {"Invoices", "Client ", "SELECT INVOICENO FROM INVOICE WHERE CLIENT_LINKNO=:ProfileNo"},
        {"Invoice Bookings", "Vendor ", "SELECT BOOKINGNO FROM BOOKING WHERE VENDOR_LINKNO=:ProfileNo"},
        {"Invoice Bookings", "Agent ", "SELECT AGENTBKGNO FROM AGENTBKG WHERE AGENT_LINKNO=:ProfileNo"},
    };
    // Stops at the first kind of record found, so the order of the table decides which message the
    // user sees first.
    for (const auto &c : checks)
        if (found(QLatin1String(c.Sql)))
            throw Exception(QStringLiteral("%1 exist for this %2Profile. Delete those %1 before deleting this %2Profile.")
                                .arg(QLatin1String(c.What), QLatin1String(c.Kind)));
}

void TdmServerProfile::DeleteProfileRows(qint64 ProfileNo)
{
    // Removes the rows around the profile and then the profile itself. It checks neither
    // permissions nor references and must run inside a transaction after CheckDeleteProfile.
    const QVariantMap key = Scoped({{QStringLiteral("ProfileNo"), ProfileNo}});
    Write(QStringLiteral("Delete From ClientAgent Where agency_linkno=:AgencyNo and Client_LinkNo=:ProfileNo"), key);
    // Lists the travelers who are linked to this profile and to no other. If traveler 5 is on
    // profile 10 alone and traveler 6 on 10 and 11, deleting 10 lists just 5. The list has to be
    // read before the links are deleted, because it is built from them.
    const QList<QVariantList> own = Work().SelectRows(
        QStringLiteral("select p.passengerno, p.address_linkno from profilepassenger pp left join passenger p on "
                       "p.passengerno=pp.passenger_linkno and p.agency_linkno=pp.agency_linkno where "
                       "pp.agency_linkno=:AgencyNo and pp.profile_linkno=:ProfileNo and not exists (select * from "
                       "profilepassenger pp1 where pp1.agency_linkno=pp.agency_linkno and "
                       "pp1.passenger_linkno=pp.passenger_linkno and pp1.profile_linkno<>pp.profile_linkno)"),
        key);
    for (const QVariantList &r : own) {
        // The left join gives a null number when the link points at no passenger row; there is no
        // traveler to delete then.
        if (r.value(0).isNull())
            continue;
        Write(QStringLiteral("Delete From profilePassenger Where agency_linkno=:AgencyNo and "
                                      "Profile_LinkNo=:ProfileNo and Passenger_LinkNo=:PassengerNo"),
                       Scoped({{QStringLiteral("ProfileNo"), ProfileNo}, {QStringLiteral("PassengerNo"), r.value(0)}}));
        // A null address number converts to 0, for which DeleteTraveler skips the address.
        DeleteTraveler(ProfileNo, r.value(0).toLongLong(), r.value(1).toLongLong());
    }
    Write(QStringLiteral("Delete from Profile where ProfileNo=:ProfileNo and Agency_LinkNo=:AgencyNo"), key);
}

void TdmServerProfile::InternalDeleteRecord(qint64 RecNo)
{
    // This path does not pass BeforeApplyUpdates, so the savepoint counter used by DeleteTraveler
    // is restarted here. Check and delete share one transaction, and a refusal rolls it back and
    // reaches the caller as an exception.
    m_savepoint = 0;
    InTransaction(QStringLiteral("InternalDeleteRecord"), [&] {
        CheckDeleteProfile(RecNo);
        DeleteProfileRows(RecNo);
    });
}

// Single-purpose methods.

qint64 TdmServerProfile::GetProfileOpenBalance(qint64 ProfileNo)
{
    // Limited to the agency: another agency's profile has no balance here.
    const QList<QVariantList> rows =
        Select(QStringLiteral("select cast(sum(cb.InvoiceAmt-cb.UnappliedBalance-cb.AppExCr) as bigint) from clientbalances(:ProfileNo) cb "
                              "join Profile p on p.ProfileNo=cb.profileno where p.ProfileNo=:ProfileNo and "
                              "p.Agency_LinkNo=:AgencyNo"),
               {{QStringLiteral("ProfileNo"), ProfileNo}});
    // A sum over no rows still delivers one row with a null, which converts to 0. An unknown
    // profile, one of another agency and one without balances therefore all give 0.
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

qint64 TdmServerProfile::GetProfileCreditLimit(qint64 ProfileNo)
{
    const QList<QVariantList> rows = Select(
        QStringLiteral("select CreditLimit from profile where profileno=:ProfileNo and agency_linkno=:AgencyNo"),
        {{QStringLiteral("ProfileNo"), ProfileNo}});
    // A profile without a credit limit and an unknown profile both give 0; callers cannot tell
    // them apart.
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

qint64 TdmServerProfile::GetUnappliedBalance(qint64 ProfileNo)
{
    const QList<QVariantList> rows = Select(
        QStringLiteral("select UnappliedBalance from profile where profileno=:ProfileNo and agency_linkno=:AgencyNo"),
        {{QStringLiteral("ProfileNo"), ProfileNo}});
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

void TdmServerProfile::GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo)
{
    // The results are set before the query, so an unknown profile gives the defined values 0, 0,
    // -1 and -1 and not whatever the caller's variables held.
    GL1 = 0;
    GL2 = 0;
    GL2Rate = -1;
    GLBranchNo = -1;
    const QList<QVariantList> rows =
        Select(QStringLiteral("select GL_LinkNo, GL2_LinkNo, GL2Rate, GLBranch_LinkNo from profile where "
                              "profileno=:ProfileNo and agency_linkno=:AgencyNo"),
               {{QStringLiteral("ProfileNo"), ProfileNo}});
    if (rows.isEmpty())
        return;
    const QVariantList &r = rows.first();
    GL1 = r.value(0).toInt();
    GL2 = r.value(1).toInt();
    // A null rate or branch becomes -1, so that it differs from a stored 0. The two account
    // numbers make no such difference: null gives 0.
    GL2Rate = r.value(2).isNull() ? -1 : r.value(2).toInt();
    GLBranchNo = r.value(3).isNull() ? -1 : r.value(3).toInt();
}

void TdmServerProfile::GetRateInfo(qint64 ProfileNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID,
                                   qint32 TravelTypeNo)
{
    Q_UNUSED(TravelTypeNo);
    // -1 means that no rate is stored, and 0 is a real rate. The null tests below keep this apart,
    // since a null would convert to 0.
    Rate1 = -1;
    Rate2 = -1;
    InterfaceID.clear();
    const QList<QVariantList> rows =
        Select(QStringLiteral("select Rate1, OutsideRate As Rate2, InterfaceID from profile where profileno=:ProfileNo "
                              "and agency_linkno=:AgencyNo"),
               {{QStringLiteral("ProfileNo"), ProfileNo}});
    if (rows.isEmpty())
        return;
    if (!rows.first().value(0).isNull())
        Rate1 = rows.first().value(0).toInt();
    if (!rows.first().value(1).isNull())
        Rate2 = rows.first().value(1).toInt();
    InterfaceID = rows.first().value(2).toString();
}

bool TdmServerProfile::CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo)
{
    const bool client = ProfileType == QLatin1String("I") || ProfileType == QLatin1String("C");
    return !Select(QStringLiteral("Select InterfaceID from Profile Where agency_linkno=:AgencyNo and "
                                  "InterfaceID=:InterfaceID And ProfileNo<>:ProfileNo And ProfileType_LinkCode%1")
                       .arg(client ? QStringLiteral(" In ('I','C')") : QStringLiteral("=:ProfileType")),
                   {{QStringLiteral("InterfaceID"), ID},
                    {QStringLiteral("ProfileNo"), ProfileNo},
                    {QStringLiteral("ProfileType"), ProfileType}})
                .isEmpty();
}

qint64 TdmServerProfile::FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile)
{
    const QList<QVariantList> rows =
        Select(QStringLiteral("Select ProfileNo From Profile Where agency_linkno=:AgencyNo and "
                              "ProfileType_LinkCode=:ProfileType And InterfaceID=:InterfaceID%1 order by ProfileNo")
                   .arg(IsAirlineProfile ? QStringLiteral(" And AirlineNo Is Not Null") : QString()),
               {{QStringLiteral("ProfileType"), ProfileType}, {QStringLiteral("InterfaceID"), ID}});
    return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
}

// Delivers the stored rates of an agent and, in Rate or Amount, the commission that applies to the
// travel type. At most one of the two is filled and the other stays 0. For an unknown agent all
// numbers are 0 and InterfaceID is empty.
void TdmServerProfile::GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                                        qint64 &Amount, qint32 &ProfileInsideRate, qint32 &ProfileOutsideRate,
                                        qint32 &TTInsideRate, qint32 &TTOutsideRate, qint64 &TTInsideAmt,
                                        qint64 &TTOutsideAmt, QString &InterfaceID)
{
    Rate = 0;
    Amount = 0;
    ProfileInsideRate = ProfileOutsideRate = TTInsideRate = TTOutsideRate = 0;
    TTInsideAmt = TTOutsideAmt = 0;
    InterfaceID.clear();
    // The left join keeps the agent's row when nothing is agreed for this travel type; the four
    // PTT columns are null then and the fallbacks below take over.
    const QList<QVariantList> rows = Select(
        QStringLiteral("Select P.Rate1, P.OutsideRate, PTT.InsideRate, PTT.OutsideRate, PTT.InsideAmt, PTT.OutsideAmt, "
                       "P.InterfaceID From Profile P Left Join ProfAgentRateByTT PTT On PTT.Profile_LinkNo=P.ProfileNo and "
                       "PTT.agency_linkno=P.agency_linkno And PTT.TravelType_LinkNo=:TravelType Where "
                       "P.agency_linkno=:AgencyNo and P.ProfileNo=:AgentNo"),
        {{QStringLiteral("TravelType"), TrTyp}, {QStringLiteral("AgentNo"), AgentNo}});
    if (rows.isEmpty())
        return;
    const QVariantList &r = rows.first();
    // The travel type's default commission (none: -1).
    const QList<QVariantList> defaults =
        Select(QStringLiteral("select InsideAgentRate, OutsideAgentRate, InsideAgentAmt, OutsideAgentAmt from TravelType "
                              "where TravelTypeNo=:TravelType and Agency_LinkNo=:AgencyNo"),
               {{QStringLiteral("TravelType"), TrTyp}});
    // Gives one default of the travel type as a whole number, rounded, so 12.5 becomes 13. A
    // missing row or a null gives -1, which leaves 0 free as a valid default.
    auto def = [&](int i) -> qint64 {
        if (defaults.isEmpty() || defaults.first().value(i).isNull())
            return -1;
        return qRound64(defaults.first().value(i).toDouble());
    };
    // The plain outputs turn nulls into 0, so they cannot show whether a value is stored. The
    // choice further down therefore goes back to the variants in the row.
    ProfileInsideRate = r.value(0).toInt();
    ProfileOutsideRate = r.value(1).toInt();
    TTInsideRate = r.value(2).toInt();
    TTOutsideRate = r.value(3).toInt();
    TTInsideAmt = r.value(4).toLongLong();
    TTOutsideAmt = r.value(5).toLongLong();
    InterfaceID = r.value(6).toString();
    // A single blank counts as an inside agent, like "I"; any other type, the empty text included,
    // is treated as outside.
    const bool inside = AgentType == QLatin1String(" ") || AgentType == QLatin1String("I");
    const QVariant ttRate = r.value(inside ? 2 : 3);
    const QVariant ttAmt = r.value(inside ? 4 : 5);
    const qint64 defRate = def(inside ? 0 : 1);
    const qint64 defAmt = def(inside ? 2 : 3);
    const QVariant profileRate = r.value(inside ? 0 : 1);
    // The first value found wins: rate for the travel type, amount for the travel type, default
    // rate, default amount, profile rate. With no agreed rate but an agreed amount of 2500, Amount
    // becomes 2500 and Rate stays 0, even if the profile has a rate. A stored 0 is a value and
    // ends the search.
    if (!ttRate.isNull())
        Rate = ttRate.toInt();
    else if (!ttAmt.isNull())
        Amount = ttAmt.toLongLong();
    else if (defRate >= 0)
        Rate = qint32(defRate);
    else if (defAmt >= 0)
        Amount = defAmt;
    else if (!profileRate.isNull())
        Rate = profileRate.toInt();
}

// Returns the State of the profile's address with the lowest number whose country is Canada or not
// given. If there is no such address, both the result and ProfileName are empty, even though the
// profile may exist.
QString TdmServerProfile::GetProfileProvince(qint64 ProfileNo, QString &ProfileName)
{
    ProfileName.clear();
    const QList<QVariantList> rows = Select(
        QStringLiteral("select A.State, P.Name From Profile P Join Address A On A.Profile_LinkNo=P.ProfileNo and "
                       "A.agency_linkno=P.agency_linkno Left Join AddrInstance AI On AI.Profile_LinkNo=P.ProfileNo and "
                       "AI.agency_linkno=P.agency_linkno And A.AddressNo=AI.Address_LinkNo And AI.AddrType_LinkNo=1 "
                       "where P.agency_linkno=:AgencyNo and P.ProfileNo=:ProfileNo and (A.Country Is Null or "
                       "A.Country='' or Upper(A.Country)='CANADA' or Upper(A.Country)='CA') order by A.AddressNo"),
        {{QStringLiteral("ProfileNo"), ProfileNo}});
    if (rows.isEmpty())
        return QString();
    ProfileName = rows.first().value(1).toString();
    return rows.first().value(0).toString();
}

bool TdmServerProfile::ProfileHasClientAgents(qint64 ProfileNo)
{
    return !Select(QStringLiteral("select agent_linkno from ClientAgent where agency_linkno=:AgencyNo and "
                                  "client_linkno=:ProfileNo"),
                   {{QStringLiteral("ProfileNo"), ProfileNo}})
                .isEmpty();
}

// Looks for travelers who have a ypuniqueid and are linked to no other profile. These are
// travelers whom DeleteProfileRows would try to remove along with this profile.
bool TdmServerProfile::ProfileHasSingleLinkYPTravelers(qint64 ProfileNo)
{
    return !Select(QStringLiteral("select p.passengerno from profilepassenger pp left join passenger p on "
                                  "p.passengerno=pp.passenger_linkno and p.agency_linkno=pp.agency_linkno where "
                                  "pp.agency_linkno=:AgencyNo and pp.profile_linkno=:ProfileNo and p.ypuniqueid<>'' and "
                                  "p.ypuniqueid is not null and not exists (select * from profilepassenger pp1 where "
                                  "pp1.agency_linkno=pp.agency_linkno and pp1.passenger_linkno=pp.passenger_linkno and "
                                  "pp1.profile_linkno<>pp.profile_linkno)"),
                   {{QStringLiteral("ProfileNo"), ProfileNo}})
                .isEmpty();
}

bool TdmServerProfile::IsPassengerLinkedToRescardPassengers(qint64 PassengerNo)
{
    return !Select(QStringLiteral("SELECT PASSENGER_LINKNO FROM RESCARDPASSENGERS WHERE AGENCY_LINKNO=:AgencyNo AND "
                                  "PASSENGER_LINKNO=:PassengerNo"),
                   {{QStringLiteral("PassengerNo"), PassengerNo}})
                .isEmpty();
}

// Builds the text for both number lists, one line per number with columns parted by tabs and lines
// parted by carriage returns. The number used for the invoice's payment comes first, then the
// profile's own cards, then those of its travelers. Bank switches the payment methods, the card
// type and the suffix added to the number.
QString TdmServerProfile::NumberLines(qint64 ProfileNo, qint64 InvoiceNo, bool Bank)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const bool full = MayViewFullNumbers();
    QStringList lines;
    // The transaction covers the log entries as well as the reads.
    InTransaction(QString::fromLatin1(Bank ? "GetBankNumbers" : "GetCCNumbers"), [&] {
        auto decrypt = [&](const QVariant &Blob) {
            // The session's cipher works on a field: the blob goes through one.
            TClientDataSet holder;
            holder.FieldDefs().Add(QStringLiteral("B"), ftBlob);
            holder.CreateDataSet();
            holder.Append();
            holder.FieldByName(QStringLiteral("B"))->SetValue(Blob);
            holder.Post();
            return dm.DecryptField(*holder.FieldByName(QStringLiteral("B")));
        };
        auto shown = [&](const QString &Table, qint64 RecNo, const QString &Masked, const QVariant &Blob) {
            // Without the right the blob is not deciphered and no view is logged; the empty result
            // tells the callers to fall back on the masked number. With the right, the entry is
            // logged before the number is deciphered.
            if (!full)
                return QString();
            dm.LogMsg(Table, QStringLiteral("View Encrypted Field"), RecNo, QString(), QStringLiteral("CC No"), Masked,
                      QString(), QString());
            return decrypt(Blob);
        };
        // An invoice number of 0 means that the list is wanted without reference to an invoice. Of
        // the payments linked to the invoice, the one with the lowest number is looked at, and it
        // adds a line only if its payment method fits the list.
        if (InvoiceNo != 0) {
            const QList<QVariantList> pay = Work().SelectRows(
                QStringLiteral("select paymentno, ckccno, ckccnoencrypt from payment where paymentno=(Select "
                               "Min(Payment_LinkNo+0) From PayDtl Where Invoice_LinkNo=:InvoiceNo And "
                               "ProfileType_LinkCode||''<>'V' and agency_linkno=:AgencyNo) and paymethod_linkno in (%1) and "
                               "agency_linkno=:AgencyNo")
                    .arg(Bank ? QStringLiteral("7") : QStringLiteral("3,5")),
                Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}}));
            if (!pay.isEmpty()) {
                const QVariantList &r = pay.first();
                const QString masked = r.value(1).toString();
                const QString number = r.value(2).isNull() ? QString() : shown(QStringLiteral("PAYMENT"), r.value(0).toLongLong(), masked, r.value(2));
                // A bank line puts the best available number first and leaves the other two
                // columns empty. For a card, the masked number stands alone unless the full one
                // may be shown.
                if (Bank)
                    lines << (number.isEmpty() ? masked : number) + QStringLiteral("\t\t");
                else if (r.value(2).isNull() || number.isEmpty())
                    lines << masked + QLatin1Char('\t');
                else
                    lines << number + QLatin1Char('\t') + masked + QLatin1Char('\t') + masked;
            }
        }
        const QVariantMap params = Scoped({{QStringLiteral("ProfileNo"), ProfileNo},
                                           {QStringLiteral("CardType"), Bank ? 6 : 0}});
        // The two selects must deliver the same six columns in the same order, because their rows
        // are joined into one list. The profile's own cards have no traveler, so the name column
        // is filled with null.
        QList<QVariantList> rows = Work().SelectRows(
            QStringLiteral("select CCNO, CCNUMBER, expdate, numberencrypt, carddescription, null from cc where "
                           "profile_linkno=:ProfileNo And cardtype_linkno=:CardType and passenger_linkno is null and "
                           "agency_linkno=:AgencyNo order by SortNo, CCNo"),
            params);
        rows += Work().SelectRows(
            QStringLiteral("select cc.CCNO, cc.CCNUMBER, cc.expdate, cc.numberencrypt, cc.carddescription, p.name from "
                           "profilepassenger pp join cc on cc.passenger_linkno=pp.passenger_linkno and "
                           "cc.agency_linkno=pp.agency_linkno join passenger p on p.passengerno=cc.passenger_linkno and "
                           "p.agency_linkno=cc.agency_linkno where pp.profile_linkno=:ProfileNo And "
                           "pp.agency_linkno=:AgencyNo and cc.cardtype_linkno=:CardType order by p.name, cc.CCNo"),
            params);
        for (const QVariantList &r : rows) {
            QString number, masked;
            // Without an enciphered value the plain column holds the only number there is.
            // Otherwise it holds the masked form, and the number has to come from the blob.
            if (r.value(3).isNull()) {
                number = r.value(1).toString();
            } else {
                masked = r.value(1).toString();
                number = shown(QStringLiteral("CC"), r.value(0).toLongLong(), masked, r.value(3));
            }
            // Without the right the masked number stands in for the full one.
            if (number.isEmpty()) {
                number = masked;
                masked.clear();
            } else if (Bank && !r.value(4).toString().isEmpty()) {
                // Bank numbers are followed by the card's description after a slash.
                number += QLatin1Char('/') + r.value(4).toString();
            } else if (!Bank && !r.value(2).isNull() && !number.contains(QLatin1Char('/'))) {
                number += QLatin1Char('/') + r.value(2).toDateTime().toString(QStringLiteral("MMyy"));
            }
            lines << number + QLatin1Char('\t') + masked + QLatin1Char('\t') + r.value(5).toString();
        }
    });
    return lines.join(QLatin1Char('\r'));
}

// GetBankNumbers differs from this in the last argument only; changes to the line format belong in
// NumberLines.
QString TdmServerProfile::GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    return NumberLines(ProfileNo, InvoiceNo, false);
}

QString TdmServerProfile::GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    return NumberLines(ProfileNo, InvoiceNo, true);
}

// Mass changes.

void TdmServerProfile::ForEachProfile(const QString &Method, const QVariant &RecNoList, qint32 &ProfilesSkipped,
                                      const std::function<bool(qint64)> &Change)
{
    // Runs Change for each listed profile inside one transaction. Change returns true if it
    // altered the profile, which is then stamped with user and time, and false to have it counted
    // as skipped. An exception or a cancel undoes the whole run, including profiles already done.
    ProfilesSkipped = 0;
    const QList<qint64> profiles = Numbers(RecNoList);
    // Change may use TryExecute, which numbers its savepoints. This path does not go through
    // BeforeApplyUpdates, so the counter is reset here.
    m_savepoint = 0;
    const QString user = DatabaseDM().AppUserName().isEmpty() ? DatabaseDM().Username() : DatabaseDM().AppUserName();
    InTransaction(Method, [&] {
        // Read once, so that all profiles of one run carry the same modification time.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < profiles.size(); ++i) {
            // Reports progress at every hundredth profile and asks whether to stop. For 250
            // profiles the calls report 0, 40 and 80 percent. The product is formed in 64 bits so
            // that a long list cannot overflow it, and an empty list never gets as far as the
            // division.
            if (i % 100 == 0 && NotifyQueryStatus(Method, int(qint64(i) * 100 / profiles.size())))
                throw ECancelQueryException(Method + QStringLiteral(" Cancelled"));
            if (Change(profiles.at(i)))
                Write(QStringLiteral("UPDATE PROFILE SET MODIFYBY=:MODIFYBY, MODIFYDATETIME=:MODIFYDATETIME "
                                              "WHERE AGENCY_LINKNO=:AgencyNo AND PROFILENO=:PROFILENO"),
                               Scoped({{QStringLiteral("MODIFYBY"), user},
                                       {QStringLiteral("MODIFYDATETIME"), now},
                                       {QStringLiteral("PROFILENO"), profiles.at(i)}}));
            else
                ++ProfilesSkipped;
        }
    });
    LogMessage(QStringLiteral("TdmServerProfile.%1: Profiles Skipped=%2").arg(Method).arg(ProfilesSkipped), 0);
}

// Returns true only if the group was new to the profile. Groups are the Marketing rows of type 1,
// stored in upper case. The key is drawn before the attempt, so a group that was there already
// uses up a generator number.
bool TdmServerProfile::InsertGroup(qint64 ProfileNo, const QString &Group)
{
    const qint64 key = DatabaseDM().GetGeneratorValue(QStringLiteral("MarketingNo_Generator"), 1);
    // A group the profile already has makes the insert fail: nothing to do.
    return TryExecute(QStringLiteral("insert into Marketing (MarketingNo, Profile_LinkNo, MarketingType_LinkNo, "
                                     "MarketingValue, Agency_LinkNo) values (:MarketingNo, :ProfileNo, 1, :Value, :AgencyNo)"),
                      Scoped({{QStringLiteral("MarketingNo"), key},
                              {QStringLiteral("ProfileNo"), ProfileNo},
                              {QStringLiteral("Value"), Group.toUpper()}}));
}

// Tells by the row count whether the profile had the group. The name is put in upper case as in
// InsertGroup; otherwise a group typed in lower case would not be found.
bool TdmServerProfile::DeleteGroup(qint64 ProfileNo, const QString &Group)
{
    return Write(QStringLiteral("delete from marketing where agency_linkno=:AgencyNo and "
                                         "profile_linkno=:profile_linkno and marketingtype_linkno=1 and "
                                         "marketingvalue=:marketingvalue"),
                          Scoped({{QStringLiteral("profile_linkno"), ProfileNo},
                                  {QStringLiteral("marketingvalue"), Group.toUpper()}})) > 0;
}

void TdmServerProfile::AddRemoveGroups(QVariant &RecNoList, const QString &GroupsToAdd, const QString &GroupsToRemove,
                                       qint32 &ProfilesSkipped)
{
    LogMessage(QStringLiteral("TdmServerProfile.AddRemoveGroups: Profile Count=%1, AddGroups=%2, RemoveGroups=%3")
                   .arg(Numbers(RecNoList).size())
                   .arg(GroupsToAdd, GroupsToRemove),
               0);
    // The names are cleaned once, ahead of the loop, and are the same for all profiles of the run.
    const QStringList add = Groups(GroupsToAdd);
    const QStringList remove = Groups(GroupsToRemove);
    ForEachProfile(QStringLiteral("AddRemoveGroups"), RecNoList, ProfilesSkipped, [&](qint64 ProfileNo) {
        bool changed = false;
        for (const QString &g : add)
            changed = InsertGroup(ProfileNo, g) || changed;
        if (!remove.isEmpty()) {
            changed = false;
            for (const QString &g : remove)
                changed = DeleteGroup(ProfileNo, g) || changed;
        }
        return changed;
    });
}

// A shorthand for adding groups without removing others; the number of skipped profiles is not
// passed on.
void TdmServerProfile::AddGroupsToProfiles(const QString &NewValue, QVariant &RecNoList)
{
    qint32 skipped = 0;
    AddRemoveGroups(RecNoList, NewValue, QString(), skipped);
}

void TdmServerProfile::ReplaceGroup(QVariant &RecNoList, const QString &OldGroup, const QString &NewGroup,
                                    qint32 &ProfilesSkipped)
{
    LogMessage(QStringLiteral("TdmServerProfile.ReplaceGroup: Profile Count=%1, OldGroup=%2, NewGroup=%3")
                   .arg(Numbers(RecNoList).size())
                   .arg(OldGroup, NewGroup),
               0);
    ForEachProfile(QStringLiteral("ReplaceGroup"), RecNoList, ProfilesSkipped, [&](qint64 ProfileNo) {
        // The new group is given only to profiles from which the old one was really removed. A
        // profile without the old group is counted as skipped and stays as it is, and an empty old
        // group changes no profile at all.
        if (OldGroup.trimmed().isEmpty() || !DeleteGroup(ProfileNo, OldGroup.trimmed()))
            return false;
        return InsertGroup(ProfileNo, NewGroup.trimmed());
    });
}

void TdmServerProfile::AddRemoveMarketingCodes(const QVariant &RecNoList, const QVariant &CodesToAdd,
                                               const QVariant &CodesToRemove, qint32 &ProfilesSkipped)
{
    LogMessage(QStringLiteral("TdmServerProfile.AddRemoveMarketingCodes: Profile Count=%1").arg(Numbers(RecNoList).size()),
               0);
    // Both lists are converted before the transaction starts, so a malformed code is refused with
    // nothing written.
    const QList<qint64> add = Numbers(CodesToAdd);
    const QList<qint64> remove = Numbers(CodesToRemove);
    const QString check = QStringLiteral("UPDATE PROFILEMARKETING SET CHECKED=:CHECKED WHERE AGENCY_LINKNO=:AgencyNo AND "
                                         "PROFILE_LINKNO=:PROFILE_LINKNO AND CODE_LINKNO=:CODE_LINKNO");
    ForEachProfile(QStringLiteral("AddRemoveMarketingCodes"), RecNoList, ProfilesSkipped, [&](qint64 ProfileNo) {
        bool changed = false;
        for (qint64 code : add) {
            const QVariantMap p = Scoped({{QStringLiteral("PROFILE_LINKNO"), ProfileNo},
                                          {QStringLiteral("CODE_LINKNO"), code},
                                          {QStringLiteral("CHECKED"), QStringLiteral("Y")}});
            // Holds the row count from whichever statement succeeds: the insert for a code new to
            // the profile, or the update that marks an existing row again. TryExecute leaves it
            // untouched on failure, and the fallback then assigns it.
            qint64 rows = 0;
            if (!TryExecute(QStringLiteral("insert into ProfileMarketing (Profile_LinkNo, Code_LinkNo, Checked, "
                                           "Agency_LinkNo) values (:PROFILE_LINKNO, :CODE_LINKNO, :CHECKED, :AgencyNo)"),
                            p, &rows))
                rows = Write(check, p);
            changed = changed || rows == 1;
        }
        // Codes are withdrawn by unmarking, not by deleting, as in WriteProfileMarketing. A code
        // the profile never had matches no row and does not count as a change. The Write stands
        // before the || so that it runs for each code.
        for (qint64 code : remove)
            changed = Write(check, Scoped({{QStringLiteral("PROFILE_LINKNO"), ProfileNo},
                                                    {QStringLiteral("CODE_LINKNO"), code},
                                                    {QStringLiteral("CHECKED"), QStringLiteral("N")}})) == 1 ||
                      changed;
        return changed;
    });
}
