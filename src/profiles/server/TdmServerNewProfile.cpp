#include "profiles/server/TdmServerNewProfile.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/json/JSONValue.h"
#include "platform/sql/TSqlTransaction.h"
#include "profiles/server/TdmServerProfile.h"

#include <QDateTime>

VESKO_REGISTER_SERVER_MODULE(TdmServerNewProfile)

namespace
{
constexpr int kBackOffice = 1;
constexpr int kCustomerRelationship = 2000;
const QString kBlankLine = QStringLiteral("\r\n\r\n");

bool IsClient(const QString &Kind)
{
    return Kind == u"I" || Kind == u"C";
}

void AddProfileColumns(TVeskoFieldDefs &D)
{
    TVeskoFieldDef *kind = D.AddString(QStringLiteral("profileType_LinkCode"), 1);
    kind->Flags.Include(tffRequired);
    kind->CheckValueList = QStringLiteral("I,C,V,S,A,O");
    D.AddString(QStringLiteral("name"), 150);
    D.AddString(QStringLiteral("firstName"), 50);
    D.AddString(QStringLiteral("lastName"), 50);
    D.AddString(QStringLiteral("interfaceID"), 10);
    D.AddString(QStringLiteral("modifyBy"), 20);
    D.Add(QStringLiteral("modifyDateTime"), ftDateTime);
    D.Add(QStringLiteral("creationDate"), ftDateTime);
    D.AddString(QStringLiteral("createBy"), 20);
    D.AddYNField(QStringLiteral("preferredVendor"))->DefaultValue = QStringLiteral("N");
    D.AddString(QStringLiteral("isActive"), 1)->DefaultValue = QStringLiteral("Y");
    D.Add(QStringLiteral("rate1"), ftInteger)->DefaultValue = QStringLiteral("0");
    D.Add(QStringLiteral("outsideRate"), ftInteger)->DefaultValue = QStringLiteral("0");
    D.Add(QStringLiteral("unappliedBalance"), ftLargeint)->Flags.Include(tffReadOnly);
    D.Add(QStringLiteral("primaryAgent_LinkNo"), ftLargeint);
    D.Add(QStringLiteral("QMNotesBlobType_LinkNo"), ftInteger)->DefaultValue = QStringLiteral("2");
    D.AddString(QStringLiteral("PCC"), 5);
    D.AddString(QStringLiteral("YPUniqueID"), 30);
}

void AddCardColumns(TVeskoFieldDefs &C, TVeskoFieldDef *Parent, bool Traveler)
{
    C.TableName = QStringLiteral("CC");
    C.TableAlias = QStringLiteral("CC");
    C.AddGeneratorField(QStringLiteral("CCNo"), QStringLiteral("CCNo_Generator"));
    if (Traveler) {
        C.AddRelation(QStringLiteral("passenger_LinkNo"), Parent);
        C.Add(QStringLiteral("profile_LinkNo"), ftLargeint)->Flags.Include(tffSelectOnly);
    } else {
        C.AddRelation(QStringLiteral("profile_LinkNo"), Parent);
        C.Add(QStringLiteral("passenger_LinkNo"), ftLargeint)->Flags.Include(tffSelectOnly);
    }
    C.AddString(QStringLiteral("CCNumber"), 35);
    C.AddString(QStringLiteral("nameOnAcct"), 40);
    C.Add(QStringLiteral("expDate"), ftDateTime);
    C.Add(QStringLiteral("cardType_LinkNo"), ftInteger);
    C.AddString(QStringLiteral("cardTypeDesc"), 20)
        ->SetSQL(QStringLiteral("(select DESCRIPTION from CARDTYPE where CARDTYPENO=cc.CARDTYPE_LINKNO)"));
    TVeskoFieldDef *enc = C.AddEncryptedField(QStringLiteral("numberEncrypt"));
    enc->Flags.Include(tffHidden);
    TVeskoFieldDef *masked = C.AddYNField(QStringLiteral("CCDataMasked"));
    masked->Flags.Include(tffInsertOnly);
    masked->DefaultValue = QStringLiteral("N");
    C.AddString(QStringLiteral("travelerName"), 150)->Flags.Include(tffCalculated);
    C.AddAgencyLinkNo();
}

void AddCommColumns(TVeskoFieldDefs &C, TVeskoFieldDef *Parent, bool Traveler)
{
    C.TableName = QStringLiteral("communication");
    C.TableAlias = QStringLiteral("C");
    C.GeneratorName = QStringLiteral("CommNo_Generator");
    C.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    C.AddGeneratorField(QStringLiteral("commNo"), QStringLiteral("CommNo_Generator"));
    if (Traveler) {
        C.AddRelation(QStringLiteral("passenger_LinkNo"), Parent);
        C.Add(QStringLiteral("profile_LinkNo"), ftLargeint)->Flags.Include(tffSelectOnly);
    } else {
        C.AddRelation(QStringLiteral("profile_LinkNo"), Parent);
        C.Add(QStringLiteral("passenger_LinkNo"), ftLargeint)->Flags.Include(tffSelectOnly);
    }
    C.AddString(QStringLiteral("isPrimary"), 1)->DefaultValue = QStringLiteral("N");
    C.Add(QStringLiteral("commType_LinkNo"), ftInteger)->Flags.Include(tffRequired);
    C.AddString(QStringLiteral("commValue"), 200);
    C.AddString(QStringLiteral("description"), 50);
    C.AddYNField(QStringLiteral("permitMarket"));
    C.AddString(QStringLiteral("isValid"), 1)->DefaultValue = QStringLiteral("Y");
    C.AddString(QStringLiteral("travelerName"), 150)->Flags.Include(tffCalculated);
    C.AddAgencyLinkNo();
}
} // namespace

TdmServerNewProfile::TdmServerNewProfile() = default;
TdmServerNewProfile::~TdmServerNewProfile() = default;

TdmServerProfile &TdmServerNewProfile::First()
{
    if (!m_first) {
        m_first = std::make_unique<TdmServerProfile>();
        m_first->SetDatabaseDM(&DatabaseDM());
    }
    return *m_first;
}

void TdmServerNewProfile::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    if (m_first)
        m_first->SetDatabaseDM(Value);
}

void TdmServerNewProfile::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    m_work.Unprepare();
}

void TdmServerNewProfile::CreateVeskoFieldDefs(TVeskoFieldDefs &D)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(D);
    D.SetName(QStringLiteral("profile"));
    D.TableName = QStringLiteral("profile");
    D.TableAlias = QStringLiteral("PR");
    D.Description = QStringLiteral("Profile");
    D.GeneratorName = QStringLiteral("ProfileNo_generator");
    D.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = D.AddGeneratorField(QStringLiteral("profileNo"), QStringLiteral("ProfileNo_generator"));
    AddProfileColumns(D);
    D.AddAgencyLinkNo();
    D.OnBeforeUpdateDataRow = [this](TClientDataSet &Row) { StampProfile(Row); };
    D.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        ProcessProfile(Delta, Kind, Defs, Applied);
    };

    AddCardColumns(*D.AddChild(QStringLiteral("card")), key, false);
    AddCommColumns(*D.AddChild(QStringLiteral("comm")), key, false);

    TVeskoFieldDefs *pm = D.AddChild(QStringLiteral("profileMarketing"));
    pm->TableName = QStringLiteral("profileMarketing");
    pm->TableAlias = QStringLiteral("PM");
    pm->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *pmProfile = pm->AddRelation(QStringLiteral("profile_LinkNo"), key);
    pmProfile->Flags.Include(tffPKField);
    TVeskoFieldDef *code = pm->Add(QStringLiteral("code_LinkNo"), ftLargeint);
    code->Flags.Include(tffRequired);
    code->Flags.Include(tffPKField);
    pm->AddYNField(QStringLiteral("checked"));
    pm->Add(QStringLiteral("category_LinkNo"), ftLargeint)
        ->SetSQL(QStringLiteral("(select category_linkno from marketingcode where codeno=PM.code_linkno)"));
    pm->AddAgencyLinkNo();
    pm->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &Applied) {
        ProcessProfileMarketing(Delta, Kind, Applied);
    };

    TVeskoFieldDefs *p = D.AddChild(QStringLiteral("passenger"));
    p->TableName = QStringLiteral("passenger");
    p->TableAlias = QStringLiteral("P");
    p->GeneratorName = QStringLiteral("PassengerNo_generator");
    TVeskoFieldDef *passengerNo = p->AddGeneratorField(QStringLiteral("passengerNo"), QStringLiteral("PassengerNo_generator"));
    TVeskoFieldDef *link = p->AddRelation(QStringLiteral("profile_LinkNo"), key);
    link->TableAlias = QStringLiteral("PP");
    link->Flags.Include(tffCustom);
    for (const char *n : {"relationship", "dept"}) {
        TVeskoFieldDef *f = p->AddString(QString::fromLatin1(n), 30, QStringLiteral("PP"));
        f->Flags.Include(tffCustom);
    }
    p->Add(QStringLiteral("sortNo"), ftInteger, QStringLiteral("PP"))->Flags.Include(tffCustom);
    TVeskoFieldDef *primary = p->AddString(QStringLiteral("isPrimary"), 1, QStringLiteral("PP"));
    primary->Flags.Include(tffCustom);
    primary->DefaultValue = QStringLiteral("N");
    p->AddString(QStringLiteral("name"), 150);
    p->AddString(QStringLiteral("firstName"), 50);
    p->AddString(QStringLiteral("lastName"), 50);
    p->Add(QStringLiteral("address_LinkNo"), ftLargeint)->Flags.Include(tffSelectOnly);
    p->AddString(QStringLiteral("YPUniqueID"), 30);
    p->AddAgencyLinkNo();
    AddCardColumns(*p->AddChild(QStringLiteral("passengerCard")), passengerNo, true);
    AddCommColumns(*p->AddChild(QStringLiteral("passengerComm")), passengerNo, true);
}

template <class F> void TdmServerNewProfile::InTransaction(const QString &Name, F Work)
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

QList<QVariantList> TdmServerNewProfile::SelectRows(const QString &Sql, const QVariantMap &Params)
{
    QVariantMap p = Params;
    p.insert(QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo()));
    LogMessage(Sql, 0);
    return QueryTransaction(m_work).SelectRows(ExpandMacros(Sql), p);
}

qint64 TdmServerNewProfile::Execute(const QString &Sql, const QVariantMap &Params)
{
    m_work.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        if (m_work.HasParam(it.key()))
            m_work.SetParam(it.key(), it.value());
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work);
    return ExecuteQuery(m_work);
}

// Reading.

QString TdmServerNewProfile::PrepareQuery()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const bool refused = dm.AppType() == kBackOffice
                             ? dm.KDVUserPermissions().ProfilePermissions == TKDVUserPermissions::NoLevel
                             : dm.AppType() != kCustomerRelationship && dm.UserAuthorization() != 2;
    if (refused)
        throw EViewPermissionException(QStringLiteral("No permission to view profiles."));
    return TdmServerBaseUpdateDataset::PrepareQuery();
}

void TdmServerNewProfile::RunQuery()
{
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    PrepareQuery();
    TVeskoFieldDefs &root = VeskoFieldDefs();
    TVeskoFieldDefs &passenger = *root.FindField(QStringLiteral("passenger"))->ChildDefs();
    const QString unread = QStringLiteral("agency_LinkNo,numberEncrypt,travelerName");
    auto columns = [&](const QString &Level, const TVeskoFieldDefs &Defs) {
        return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(Defs, Level, true, QString(), QString(), unread));
    };
    RunMasterDetailQuery(QStringLiteral("select %1, %2 from Profile PR left join ProfilePassenger PP on "
                                        "PP.Profile_LinkNo=PR.ProfileNo and PP.Agency_LinkNo=PR.Agency_LinkNo left join "
                                        "Passenger P on P.PassengerNo=PP.Passenger_LinkNo and "
                                        "P.Agency_LinkNo=PP.Agency_LinkNo where PR.ProfileNo=:RecNo and "
                                        "PR.Agency_LinkNo=:Agency_LinkNo order by PP.SortNo, P.PassengerNo")
                             .arg(columns(QString(), root), columns(QStringLiteral("passenger"), root)),
                         QStringLiteral("profileNo"), {QStringLiteral("passenger,passengerNo")}, unread, false, true);
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == kCustomerRelationship && dm.UserAuthorization() != 2) {
        const QString kind = m_mainCDSQuery.FieldByName(QStringLiteral("profileType_LinkCode"))->AsString();
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        bool allowed = qm.CheckProfilePermission(kind, TSecAccessType::atRead);
        if (allowed && qm.ViewOwnProfilesOnly && (IsClient(kind) || kind == u"A")) {
            const qint64 agent = kind == u"A" ? m_mainCDSQuery.FieldByName(QStringLiteral("profileNo"))->AsLargeInt()
                                              : m_mainCDSQuery.FieldByName(QStringLiteral("primaryAgent_LinkNo"))->AsLargeInt();
            allowed = qm.IsAgentInAllowedAgents(int(agent));
        }
        if (!allowed) {
            m_mainCDSQuery.EmptyDataSet();
            throw EViewPermissionException(QStringLiteral("No permission to view profiles."));
        }
    }
    auto nested = [&](const QString &Level, const QString &Table, const QString &Alias, const TVeskoFieldDefs &Defs) {
        RunMasterDetailQuery(QStringLiteral("select %1.Profile_LinkNo profileNo, %3 from %2 %1 where "
                                            "%1.Profile_LinkNo=:RecNo and %1.Agency_LinkNo=:Agency_LinkNo order by 2")
                                 .arg(Alias, Table, columns(Level, Defs)),
                             QStringLiteral("profileNo"), {Level}, unread, false, true);
    };
    nested(QStringLiteral("card"), QStringLiteral("CC"), QStringLiteral("CC"), root);
    nested(QStringLiteral("comm"), QStringLiteral("Communication"), QStringLiteral("C"), root);
    nested(QStringLiteral("profileMarketing"), QStringLiteral("ProfileMarketing"), QStringLiteral("PM"), root);
    auto travelerLevel = [&](const QString &Level, const QString &Table, const QString &Alias) {
        RunMasterDetailQuery(QStringLiteral("select PP.Profile_LinkNo profileNo, PP.Passenger_LinkNo passengerNo, %3 from "
                                            "ProfilePassenger PP join %2 %1 on %1.Passenger_LinkNo=PP.Passenger_LinkNo and "
                                            "%1.Agency_LinkNo=PP.Agency_LinkNo where PP.Profile_LinkNo=:RecNo and "
                                            "PP.Agency_LinkNo=:Agency_LinkNo order by 3")
                                 .arg(Alias, Table, columns(Level, passenger)),
                             QStringLiteral("profileNo"), {QStringLiteral("passenger,passengerNo"), Level}, unread,
                             false, true);
    };
    travelerLevel(QStringLiteral("passengerCard"), QStringLiteral("CC"), QStringLiteral("CC"));
    travelerLevel(QStringLiteral("passengerComm"), QStringLiteral("Communication"), QStringLiteral("C"));
    m_mainCDSQuery.First();
}

// Saving.

void TdmServerNewProfile::CheckSavePermission()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    bool allowed = false;
    if (dm.AppType() == kBackOffice) {
        const qint32 level = dm.KDVUserPermissions().ProfilePermissions;
        allowed = level == 1 || level == 2 || level == 4;
    } else if (dm.AppType() == kCustomerRelationship) {
        allowed = true; // checked per row with its kind
    } else {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update profiles."));
}

void TdmServerNewProfile::StampProfile(TClientDataSet &Row)
{
    const TUpdateStatus status = Row.UpdateStatus();
    if (status != usInserted && status != usModified)
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString user = dm.AppUserName().isEmpty() ? dm.Username() : dm.AppUserName();
    const QDateTime now = QDateTime::currentDateTime();
    auto field = [&](const char *Name) { return Row.FieldByName(QLatin1String(Name)); };
    Row.Edit();
    field("modifyBy")->SetAsString(user);
    field("modifyDateTime")->SetAsDateTime(now);
    if (status == usInserted) {
        if (field("creationDate")->IsNull())
            field("creationDate")->SetAsDateTime(now);
        if (field("createBy")->IsNull() || field("createBy")->AsString().isEmpty())
            field("createBy")->SetAsString(user);
        field("unappliedBalance")->SetAsLargeInt(0);
    } else {
        // The whole row is known only from its old and new values together.
        const QVariant pcc = FieldValueOfKind(*field("PCC"), fvtNewOrOld);
        const QVariant yp = FieldValueOfKind(*field("YPUniqueID"), fvtNewOrOld);
        if (pcc.toString().isEmpty() && !yp.toString().isEmpty())
            field("YPUniqueID")->Clear();
    }
    Row.Post();
}

void TdmServerNewProfile::ProcessProfile(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied)
{
    CheckSavePermission();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == kCustomerRelationship) {
        const QString kind = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("profileType_LinkCode")), fvtNewOrOld).toString();
        if (!dm.QMUserPermissions().CheckProfilePermission(kind, TSecAccessType::atWrite))
            throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update profiles."));
    }
    Applied = true;
    if (Kind == ukDelete) {
        const qint64 profileNo = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("profileNo")), fvtOld).toLongLong();
        m_providerRecNo = profileNo;
        DeleteProfile(profileNo);
        return;
    }
    ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
}

void TdmServerNewProfile::ProcessProfileMarketing(TClientDataSet &Delta, TUpdateKind Kind, bool &Applied)
{
    Applied = true;
    auto value = [&](const char *Name, TFieldValueKind Type) {
        return FieldValueOfKind(*Delta.FieldByName(QLatin1String(Name)), Type);
    };
    const QVariantMap key{{QStringLiteral("Profile_LinkNo"), value("profile_LinkNo", fvtNewOrOld)},
                          {QStringLiteral("Code_LinkNo"), value("code_LinkNo", fvtNewOrOld)}};
    const QString update = QStringLiteral("update ProfileMarketing set Checked=:Checked where "
                                          "Profile_LinkNo=:Profile_LinkNo and Code_LinkNo=:Code_LinkNo and "
                                          "Agency_LinkNo=:Agency_LinkNo");
    QVariantMap checked = key;
    if (Kind == ukDelete) {
        Execute(QStringLiteral("delete from ProfileMarketing where Profile_LinkNo=:Profile_LinkNo and "
                               "Code_LinkNo=:Code_LinkNo and Agency_LinkNo=:Agency_LinkNo"),
                {{QStringLiteral("Profile_LinkNo"), value("profile_LinkNo", fvtOld)},
                 {QStringLiteral("Code_LinkNo"), value("code_LinkNo", fvtOld)}});
        return;
    }
    if (Kind == ukModify) {
        // Changing a code's row on the screen means taking the code off.
        checked.insert(QStringLiteral("Checked"), QStringLiteral("N"));
        Execute(update, checked);
        return;
    }
    checked.insert(QStringLiteral("Checked"), QStringLiteral("Y"));
    if (Execute(update, checked) == 0)
        Execute(QStringLiteral("insert into ProfileMarketing (Profile_LinkNo, Code_LinkNo, Checked, Agency_LinkNo) "
                               "values (:Profile_LinkNo, :Code_LinkNo, :Checked, :Agency_LinkNo)"),
                checked);
}

// Deleting.

void TdmServerNewProfile::DeleteReasons(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QVariantMap key{{QStringLiteral("ProfileNo"), ProfileNo}};
    const QList<QVariantList> found = SelectRows(
        QStringLiteral("Select Name, ProfileType_LinkCode, PrimaryAgent_LinkNo, YPUniqueID from PROFILE WHERE "
                       "AGENCY_LINKNO=:AgencyNo AND ProfileNo=:ProfileNo"),
        key);
    if (found.isEmpty())
        throw Exception(QStringLiteral("Record Not Found."));
    const QString name = found.first().value(0).toString();
    const QString kind = found.first().value(1).toString();
    const bool administrator = dm.UserAuthorization() == 2;

    bool allowed = false;
    if (dm.AppType() == kBackOffice) {
        allowed = dm.KDVUserPermissions().ProfilePermissions == 2;
    } else if (dm.AppType() == kCustomerRelationship && !administrator) {
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        allowed = qm.CheckProfilePermission(kind, TSecAccessType::atDelete) &&
                  (!qm.ViewOwnProfilesOnly ||
                   (!found.first().value(2).isNull() && qm.IsAgentInAllowedAgents(int(found.first().value(2).toLongLong()))));
    } else {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw Exception(QStringLiteral("No permission to delete profiles."));

    QStringList reasons;
    auto exists = [&](const char *Sql) {
        return !SelectRows(QLatin1String(Sql) + QStringLiteral(" and agency_linkno=:AgencyNo"), key).isEmpty();
    };
    auto existFor = [&](const char *What, const char *Whose, const char *Sql) {
        if (exists(Sql))
            reasons << QStringLiteral("%1 exist for %2%3.").arg(QLatin1String(What), QLatin1String(Whose), name);
    };
    QStringList warnings;
    if (kind == u"A") {
        if (exists("select AGENT_LINKNO From VIRTPUB where AGENT_LINKNO=:ProfileNo"))
            reasons << QStringLiteral("Virtuoso publication references %1.").arg(name);
        if (exists("Select PROFILENO FROM PROFILE WHERE PRIMARYAGENT_LINKNO=:ProfileNo"))
            reasons << QStringLiteral("%1 is listed as the primary agent in one or more client profiles.").arg(name);
        for (const QVariantList &u :
             SelectRows(QStringLiteral("Select LOGINNAME FROM USERPROFILE WHERE QMPDEFAGENTPROFILE_LINKNO=:ProfileNo and "
                                       "agency_linkno=:AgencyNo order by LOGINNAME"),
                        key))
            reasons << QStringLiteral("%1 is currently assigned to user %2.").arg(name, u.value(0).toString());
        existFor("Res Cards", "Agent ", "Select RESCARDNO FROM RESCARD WHERE CREATEAGENT_LINKNO=:ProfileNo");
        existFor("Invoice Bookings", "Agent ", "SELECT AGENTBKGNO FROM AGENTBKG WHERE AGENT_LINKNO=:ProfileNo");
    } else if (kind == u"V") {
        existFor("Inventories", "Vendor ", "SELECT INVENTORYNO FROM INVENTORY WHERE VENDOR_LINKNO=:ProfileNo");
        existFor("Reservations", "Vendor ", "SELECT RESERVATIONNO FROM RESCARDRESERVATION WHERE VENDOR_LINKNO=:ProfileNo");
        existFor("Invoice Bookings", "Vendor ", "SELECT BOOKINGNO FROM BOOKING WHERE VENDOR_LINKNO=:ProfileNo");
    } else if (IsClient(kind)) {
        existFor("Res Cards", "Client ", "SELECT RESCARDNO FROM RESCARD WHERE PROFILE_LINKNO=:ProfileNo");
        existFor("Invoices", "Client ", "SELECT INVOICENO FROM INVOICE WHERE CLIENT_LINKNO=:ProfileNo");
        if (!found.first().value(3).toString().isEmpty())
            warnings << QStringLiteral("%1 is syncing with Parlo Profiles.").arg(name);
    }
    existFor("Payments", "", "SELECT PAYMENTNO FROM PAYMENT WHERE PROFILE_LINKNO=:ProfileNo");
    if (dm.AppType() == kCustomerRelationship && !administrator) {
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        const bool lacksRight = !qm.CheckPermittedOnActivity(2, TSecAccessType::atDelete) ||
                                !qm.CheckPermittedOnActivity(1, TSecAccessType::atDelete) ||
                                !qm.CheckPermittedOnActivity(0, TSecAccessType::atDelete);
        if (lacksRight)
            existFor("Activities", "", "SELECT ActivityNo FROM Activity WHERE PROFILE_LINKNO=:ProfileNo");
    }

    if (dm.SyncGUIDNo() > 0)
        warnings << QStringLiteral("This database is syncing with other Dolvantrix databases.");
    if (!warnings.isEmpty())
        warnings << QStringLiteral("We recommend that you set %1 to inactive status.").arg(name);
    warnings << QStringLiteral("Associated activities will be deleted with the profile. Linked travelers/contacts will be "
                               "unlinked.\r\n\r\nDelete profile %1?")
                    .arg(name);
    WarningMsg = warnings.join(kBlankLine);
    if (reasons.isEmpty())
        return;
    const QString advice = IsClient(kind)
                               ? QStringLiteral("Consider making this profile \"anonymous\" to remove personally "
                                                "identifiable information or resolve conditions above to delete.")
                               : QStringLiteral("Resolve conditions above to delete.");
    ErrorMsg = QStringLiteral("%1 cannot be deleted for the following reasons: \r\n\r\n%2\r\n\r\n%3")
                   .arg(name, reasons.join(kBlankLine), advice);
}

void TdmServerNewProfile::CheckDeleteProfile(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    ErrorMsg.clear();
    WarningMsg.clear();
    try {
        InTransaction(QStringLiteral("CheckDeleteProfile"), [&] { DeleteReasons(ProfileNo, ErrorMsg, WarningMsg); });
    } catch (const std::exception &e) {
        ErrorMsg = QString::fromUtf8(e.what());
        WarningMsg.clear();
    }
}

void TdmServerNewProfile::DeleteProfile(qint64 ProfileNo)
{
    QString error, warning;
    DeleteReasons(ProfileNo, error, warning);
    if (!error.isEmpty())
        throw Exception(error);
    const QVariantMap key{{QStringLiteral("ProfileNo"), ProfileNo}};
    Execute(QStringLiteral("Delete From ClientAgent Where agency_linkno=:Agency_LinkNo and Client_LinkNo=:ProfileNo"), key);
    const QList<QVariantList> own = SelectRows(
        QStringLiteral("select p.passengerno, p.address_linkno from profilepassenger pp join passenger p on "
                       "p.passengerno=pp.passenger_linkno and p.agency_linkno=pp.agency_linkno where "
                       "pp.agency_linkno=:AgencyNo and pp.profile_linkno=:ProfileNo and not exists (select * from "
                       "profilepassenger pp1 where pp1.agency_linkno=pp.agency_linkno and "
                       "pp1.passenger_linkno=pp.passenger_linkno and pp1.profile_linkno<>pp.profile_linkno)"),
        key);
    for (const QVariantList &r : own) {
        const QVariantMap link{{QStringLiteral("ProfileNo"), ProfileNo}, {QStringLiteral("PassengerNo"), r.value(0)}};
        Execute(QStringLiteral("delete from profilepassenger where profile_linkno=:ProfileNo and "
                               "Passenger_LinkNo=:PassengerNo and Agency_LinkNo=:Agency_LinkNo"),
                link);
        Execute(QStringLiteral("delete from passenger where passengerno=:PassengerNo and agency_linkno=:Agency_LinkNo"), link);
        if (r.value(1).toLongLong() != 0)
            Execute(QStringLiteral("delete from address where addressno=:AddressNo and agency_linkno=:Agency_LinkNo"),
                    {{QStringLiteral("AddressNo"), r.value(1)}});
    }
    for (const QVariantList &a :
         SelectRows(QStringLiteral("select Attachment_LinkNo from AttachmentProfile Where agency_linkno=:AgencyNo and "
                                   "profile_LinkNo=:ProfileNo"),
                    key))
        Execute(QStringLiteral("delete from Attachment where AttachNo=:AttachNo and Agency_LinkNo=:Agency_LinkNo"),
                {{QStringLiteral("AttachNo"), a.value(0)}});
    Execute(QStringLiteral("Delete from Profile where ProfileNo=:ProfileNo and Agency_LinkNo=:Agency_LinkNo"), key);
}

void TdmServerNewProfile::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    DeleteProfile(RecNo);
    Result = QStringLiteral("The profile was successfully deleted.\r\n\r\nProfiles may still exist in local backup files. "
                            "Travelers/contacts may be linked to other profiles.");
}

// Single numbers and links.

void TdmServerNewProfile::InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo,
                                              qint64 ParentRecNo, const QString &OldValueText, const QString &FieldName,
                                              QString &Result)
{
    Q_UNUSED(TableName);
    Q_UNUSED(EncryptedField);
    Q_UNUSED(OldValueText);
    Q_UNUSED(FieldName);
    Q_UNUSED(ParentRecNo);
    Result.clear();
    InTransaction(QStringLiteral("DecryptCCNo"), [&] {
        m_work.SetSQL(QStringLiteral("select CCNumber, NumberEncrypt, Profile_LinkNo, Passenger_LinkNo from CC where "
                                     "CCNo=:RecNo and Agency_LinkNo=:AgencyNo"));
        m_work.SetParam(QStringLiteral("RecNo"), RecNo);
        SetAgencyParam(m_work);
        OpenQuery(m_work, false);
        if (m_work.Eof()) {
            m_work.Close();
            return;
        }
        TQueryResultDataSet &row = *m_work.Rows();
        const QString masked = row.FieldByName(QStringLiteral("CCNumber"))->AsString();
        const QVariant traveler = row.FieldByName(QStringLiteral("Passenger_LinkNo"))->Value();
        try {
            // Logs the card's own row.
            TdmServerBaseUpdateDataset::InternalDecryptCCNo(QStringLiteral("CC"), row.FieldByName(QStringLiteral("NumberEncrypt")),
                                                            RecNo, ParentRecNo, masked, QStringLiteral("CC No"), Result);
        } catch (...) {
            m_work.Close();
            throw;
        }
        m_work.Close();
        if (!traveler.isNull() && traveler.toLongLong() != 0)
            DatabaseDM().LogMsg(QStringLiteral("PASSENGER"), QStringLiteral("View Encrypted Field"), traveler.toLongLong(),
                                QString(), QStringLiteral("CC No"), masked, QString(), QString());
    });
}

void TdmServerNewProfile::SilentLinkProfilePassenger(qint32 ProfNo, qint32 PassNo)
{
    InTransaction(QStringLiteral("SilentLinkProfilePassenger"), [&] {
        Execute(QStringLiteral("insert into ProfilePassenger (Profile_LinkNo, Passenger_LinkNo, Agency_LinkNo) values "
                               "(:Profile_LinkNo, :Passenger_LinkNo, :Agency_LinkNo)"),
                {{QStringLiteral("Profile_LinkNo"), qint64(ProfNo)}, {QStringLiteral("Passenger_LinkNo"), qint64(PassNo)}});
    });
}

QString TdmServerNewProfile::ReadAsJSON(qint64 ProfileNo, qint64 TravelerNo)
{
    TRequestValues request(ParamDefs());
    ParamDefs().Params.ParamByName(QStringLiteral("recNo")).SetAsLargeInt(ProfileNo);
    GetData(&ParamDefs().Params);
    QString json;
    if (TravelerNo < 0) {
        json = QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(
                                                m_mainCDSQuery, QStringLiteral("Profile"), true, true, QString(),
                                                QStringLiteral("passenger"), &VeskoFieldDefs()))
                                     .ToJSON());
    } else {
        TClientDataSet *travelers = nullptr;
        if (m_mainCDSQuery.Active() && !m_mainCDSQuery.IsEmpty())
            travelers = static_cast<TDataSetField *>(m_mainCDSQuery.FieldByName(QStringLiteral("passenger")))->NestedDataSet();
        TClientDataSet none;
        TClientDataSet &rows = travelers ? *travelers : none;
        if (travelers) {
            travelers->SetFilter(QStringLiteral("passengerNo=%1").arg(TravelerNo));
            travelers->SetFiltered(true);
        }
        try {
            json = QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(
                                                    rows, QStringLiteral("Passenger"), true, true, QString(), QString(),
                                                    VeskoFieldDefs().FindField(QStringLiteral("passenger"))->ChildDefs()))
                                         .ToJSON());
        } catch (...) {
            if (travelers)
                travelers->SetFiltered(false);
            throw;
        }
        if (travelers) {
            travelers->SetFiltered(false);
            travelers->SetFilter(QString());
        }
    }
    return json;
}

QString TdmServerNewProfile::ProfileToJSON(qint64 ProfileNo)
{
    return ReadAsJSON(ProfileNo, -1);
}

QString TdmServerNewProfile::TravelerToJSON(qint64 ProfileNo, qint64 TravelerNo)
{
    return ReadAsJSON(ProfileNo, TravelerNo < 0 ? 0 : TravelerNo);
}

// The first generation's methods.

qint64 TdmServerNewProfile::GetProfileOpenBalance(qint64 ProfileNo) { return First().GetProfileOpenBalance(ProfileNo); }
qint64 TdmServerNewProfile::GetProfileCreditLimit(qint64 ProfileNo) { return First().GetProfileCreditLimit(ProfileNo); }
qint64 TdmServerNewProfile::GetUnappliedBalance(qint64 ProfileNo) { return First().GetUnappliedBalance(ProfileNo); }
QString TdmServerNewProfile::GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    return First().GetCCNumbers(ProfileNo, InvoiceNo);
}
QString TdmServerNewProfile::GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    return First().GetBankNumbers(ProfileNo, InvoiceNo);
}
void TdmServerNewProfile::GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                                           qint64 &Amount, qint32 &ProfileInsideRate, qint32 &ProfileOutsideRate,
                                           qint32 &TTInsideRate, qint32 &TTOutsideRate, qint64 &TTInsideAmt,
                                           qint64 &TTOutsideAmt, QString &InterfaceID)
{
    First().GetAgentRateInfo(AgentNo, AgentType, TrTyp, Rate, Amount, ProfileInsideRate, ProfileOutsideRate,
                             TTInsideRate, TTOutsideRate, TTInsideAmt, TTOutsideAmt, InterfaceID);
}
void TdmServerNewProfile::GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo)
{
    First().GetGLNumbers(ProfileNo, GL1, GL2, GL2Rate, GLBranchNo);
}
void TdmServerNewProfile::GetRateInfo(qint64 ProfileNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID,
                                      qint32 TravelTypeNo)
{
    First().GetRateInfo(ProfileNo, Rate1, Rate2, InterfaceID, TravelTypeNo);
}
bool TdmServerNewProfile::CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo)
{
    return First().CheckInterfaceID(ID, ProfileType, ProfileNo);
}
qint64 TdmServerNewProfile::FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile)
{
    return First().FindProfileByID(ID, ProfileType, IsAirlineProfile);
}
QString TdmServerNewProfile::GetProfileProvince(qint64 ProfileNo, QString &ProfileName)
{
    return First().GetProfileProvince(ProfileNo, ProfileName);
}
bool TdmServerNewProfile::ProfileHasClientAgents(qint64 ProfileNo) { return First().ProfileHasClientAgents(ProfileNo); }
bool TdmServerNewProfile::ProfileHasSingleLinkYPTravelers(qint64 ProfileNo)
{
    return First().ProfileHasSingleLinkYPTravelers(ProfileNo);
}
bool TdmServerNewProfile::IsPassengerLinkedToRescardPassengers(qint64 PassengerNo)
{
    return First().IsPassengerLinkedToRescardPassengers(PassengerNo);
}
void TdmServerNewProfile::AddGroupsToProfiles(const QString &NewValue, QVariant &RecNoList)
{
    First().AddGroupsToProfiles(NewValue, RecNoList);
}
void TdmServerNewProfile::AddRemoveGroups(QVariant &RecNoList, const QString &GroupsToAdd, const QString &GroupsToRemove,
                                          qint32 &ProfilesSkipped)
{
    First().AddRemoveGroups(RecNoList, GroupsToAdd, GroupsToRemove, ProfilesSkipped);
}
void TdmServerNewProfile::ReplaceGroup(QVariant &RecNoList, const QString &OldGroup, const QString &NewGroup,
                                       qint32 &ProfilesSkipped)
{
    First().ReplaceGroup(RecNoList, OldGroup, NewGroup, ProfilesSkipped);
}
void TdmServerNewProfile::AddRemoveMarketingCodes(const QVariant &RecNoList, const QVariant &CodesToAdd,
                                                  const QVariant &CodesToRemove, qint32 &ProfilesSkipped)
{
    First().AddRemoveMarketingCodes(RecNoList, CodesToAdd, CodesToRemove, ProfilesSkipped);
}
