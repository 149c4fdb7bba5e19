/*
 * Serves user records: reads them within what the session may see, and writes them with their
 * password, access level, secrets and security items. CreateVeskoFieldDefs declares the fields and
 * the hooks around each changed row. BeforeProcessRow checks rights before the generated statement
 * runs, and AfterProcessRow then writes what that statement leaves out. FullAccess decides for
 * reads, user rows, security items and grants whether the session is a limited one. Most of the
 * remaining methods pass their work to the password, permission and mail helpers, using the
 * current session.
 */
#include "framework/server/TdmServerUserProfile.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/permissions/BaseUserPermissions.h"
#include "database/permissions/GroupMemberLists.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/permissions/UserProfileDatasetRow.h"
#include "database/login/TUserProfileStore.h"
#include "database/login/UserProfileSmtp.h"
#include "database/login/PasswordRules.h"
#include "database/session/TConnectionBorrow.h"
#include "database/login/TUserPasswords.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/login/VeskoLoginExceptions.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/sql/TSqlTransaction.h"

#include <mutex>

VESKO_REGISTER_SERVER_MODULE(TdmServerUserProfile)

namespace
{
// Serves both as the field name of the key and as the name of the request parameter.
const QString kKey = QStringLiteral("userProfileNo");
const QString kItems = QStringLiteral("userSecurityItem");

// The secrets kept write-only: the field the client fills and the column
// that keeps it enciphered.
struct TSecret
{
    const char *Field;
    const char *Column;
};
// CreateVeskoFieldDefs declares one field for each row and StoreSecrets fills the matching column.
// The column name is put into the SQL text there, so it has to stay a literal from this table.
const TSecret kSecrets[] = {{"SMTPAccountLogin", "SMTP_Username_Encrypt"},
                            {"SMTPAccountPassword", "SMTP_Password_Encrypt"},
                            {"privLabWebPassword", "PrivLabWeb_Password_Encrypt"}};

// A field missing from the delta gives an empty variant, just as a null one does. Where an
// untouched field must be told from a cleared one, Assigned is the test to use.
QVariant DeltaValue(TClientDataSet &Delta, const QString &Name)
{
    TField *f = Delta.FindField(Name);
    return f ? TdmBaseDataSnap::GetFieldValue(*f) : QVariant();
}

// The fields of its own row that a user without a manager's rights may change.
bool OwnRowField(const QString &Name)
{
    // Lists what is allowed, not what is forbidden, so a field added to the record later is
    // refused to limited sessions until it is named here. The key is in the list because
    // BeforeProcessRow compares it with the session's own number separately.
    static const QStringList fields{
        QStringLiteral("userProfileNo"),    QStringLiteral("loginPassword"),      QStringLiteral("countryCode"),
        QStringLiteral("areaCode"),         QStringLiteral("defPhoneDesc"),       QStringLiteral("defFaxDesc"),
        QStringLiteral("defEmailDesc"),     QStringLiteral("defWebDesc"),         QStringLiteral("defSocialMediaDesc"),
        QStringLiteral("title"),            QStringLiteral("agentEmail"),         QStringLiteral("userProfEmail"),
        QStringLiteral("SMTPHostAddr"),     QStringLiteral("SMTPPort"),           QStringLiteral("SMTPLoginType"),
        QStringLiteral("SMTPAccountLogin"), QStringLiteral("SMTPAccountPassword"), QStringLiteral("defSMTPMode"),
        QStringLiteral("SMTPSecConn"),      QStringLiteral("defEmailClient"),     QStringLiteral("handOffSetting"),
        QStringLiteral("QMPRemToEmailCal"), QStringLiteral("defaultEmailSignature"), QStringLiteral("privLabWebUserName"),
        QStringLiteral("privLabWebPassword"), QStringLiteral("QMPDefProfQuery"),  QStringLiteral("QMPDefActQuery"),
        QStringLiteral("QMPDefResCardQuery"), QStringLiteral("QMPDefInvenQuery"), QStringLiteral("QMPDefIndProfTab"),
        QStringLiteral("QMPDefComProfTab"), QStringLiteral("QMPDefVenProfTab"),   QStringLiteral("QMPDefProvProfTab"),
        QStringLiteral("QMPDefVenProvProfTab"), QStringLiteral("QMPDefAgtProfTab"), QStringLiteral("QMPDefOthProfTab")};
    return fields.contains(Name, Qt::CaseInsensitive);
}

// Whether the change of the current delta row assigned the field.
bool Assigned(TClientDataSet &Delta, const QString &Name)
{
    TField *f = Delta.FindField(Name);
    if (!f)
        return false;
    // A new row has no earlier values to compare with, so any value that is not null counts. On an
    // existing row the question is whether the field was modified, so StoreSecrets and
    // StoreAuthorization still look at the value itself.
    if (Delta.UpdateStatus() == usInserted)
        return !f->IsNull();
    return DatasetProcs::DeltaFieldModified(*f);
}
}

TdmServerUserProfile::TdmServerUserProfile() = default;
TdmServerUserProfile::~TdmServerUserProfile() = default;

// May be called more than once, also from several threads; the factory entry is made a single
// time.
void TdmServerUserProfile::RegisterServerModule()
{
    static std::once_flag once;
    std::call_once(once, [] { ServerModuleFactory::Register<TdmServerUserProfile>(QStringLiteral("TdmServerUserProfile")); });
}

// Levels 0 and 2 are full and any other number is limited, so a level added later starts out
// limited until it is named here. Level 1, which StoreAuthorization gives to a new user by
// default, is a limited one.
bool TdmServerUserProfile::FullAccess() const
{
    const int level = DatabaseDM().UserAuthorization();
    return level == 0 || level == 2;
}

// Besides names and types, the flags choose the path of a field: select-only fields are just read,
// while custom fields are left to AfterProcessRow. The hooks at the end capture this, so the
// definitions must not be used after the module is gone.
void TdmServerUserProfile::CreateVeskoFieldDefs(TVeskoFieldDefs &D)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(D);
    D.TableName = QStringLiteral("userProfile");
    D.TableAlias = QStringLiteral("UP");
    D.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = D.AddGeneratorField(kKey, QStringLiteral("UserProfileNo_gen"));
    D.AddAgencyLinkNo();
    D.AddString(QStringLiteral("loginName"), 20);
    // Typed by the user, hashed on the server: never read back, never
    // written by the generated statements.
    D.AddString(QStringLiteral("loginPassword"), 128, QString(), QStringLiteral("cast(null as varchar(128))"))
        ->Flags.Include(tffCustom);
    D.AddString(QStringLiteral("userName"), 50);
    // A renamed column is left out of the generated statements: the level is
    // written after the row (StoreAuthorization).
    D.Add(QStringLiteral("authorization"), ftInteger)->SetDBFieldName(QStringLiteral("AuthorizationLevel"));
    for (const char *n : {"lockedDate", "pswdLastMod"})
        D.Add(QString::fromLatin1(n), ftDateTime)->Flags.Include(tffSelectOnly);
    // Taken from the user's security item with numbers 5000 and 0, so there is no column of its
    // own to write. It is null for a user without that item. The subselect refers to the alias UP
    // set above.
    D.Add(QStringLiteral("KDVEnabled"), ftInteger, QString(),
          QStringLiteral("(select FieldIntValue from UserSecurityItem where UserProfile_LinkNo=UP.UserProfileNo and "
                         "FieldNo1=5000 and FieldNo2=0)"))
        ->Flags.Include(tffSelectOnly);
    D.AddString(QStringLiteral("QMPEnabled"), 1);
    D.Add(QStringLiteral("QMPDefAgentProfile_LinkNo"), ftLargeint);
    for (const char *n : {"QMPDefProfQuery", "QMPDefActQuery", "QMPDefResCardQuery", "QMPDefInvenQuery",
                          "QMPDefIndProfTab", "QMPDefComProfTab", "QMPDefVenProfTab", "QMPDefProvProfTab",
                          "QMPDefVenProvProfTab", "QMPDefAgtProfTab", "QMPDefOthProfTab", "QMPDefManager"})
        D.Add(QString::fromLatin1(n), ftInteger);
    D.Add(QStringLiteral("QMPGroupSecurity_LinkNo"), ftLargeint);
    D.AddString(QStringLiteral("countryCode"), 5);
    D.AddString(QStringLiteral("areaCode"), 5);
    for (const char *n : {"defPhoneDesc", "defFaxDesc", "defEmailDesc", "defWebDesc", "defSocialMediaDesc"})
        D.AddString(QString::fromLatin1(n), 50);
    D.AddString(QStringLiteral("title"), 30);
    for (const char *n : {"agentEmail", "userProfEmail", "SMTPHostAddr"})
        D.AddString(QString::fromLatin1(n), 128);
    D.AddString(QStringLiteral("SMTPPort"), 8);
    D.AddString(QStringLiteral("SMTPLoginType"), 1);
    // The select delivers a typed null in place of the stored value, so a client can fill these
    // fields but does not get back what was stored, not even in enciphered form.
    for (const TSecret &s : kSecrets)
        D.AddString(QString::fromLatin1(s.Field), 80, QString(), QStringLiteral("cast(null as varchar(80))"))
            ->Flags.Include(tffCustom);
    D.Add(QStringLiteral("defSMTPMode"), ftInteger);
    D.Add(QStringLiteral("SMTPSecConn"), ftInteger);
    D.AddString(QStringLiteral("defEmailClient"), 4);
    D.Add(QStringLiteral("QMPRemToEmailCal"), ftInteger);
    D.Add(QStringLiteral("defaultEmailSignature"), ftInteger);
    D.AddString(QStringLiteral("privLabWebUserName"), 80);
    D.AddString(QStringLiteral("PCC"), 4);
    D.AddString(QStringLiteral("hostAgentId"), 6);
    D.Add(QStringLiteral("enableSingleSignOn"), ftInteger)->DefaultValue = QStringLiteral("0");
    D.AddYNField(QStringLiteral("QMOEnabled"))->DefaultValue = QStringLiteral("N");

    TVeskoFieldDefs *items = D.AddChild(kItems);
    items->TableName = QStringLiteral("userSecurityItem");
    items->TableAlias = QStringLiteral("US");
    items->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    // The owner and the two field numbers together form the key of an item, so an item is
    // identified by its pair of numbers within one user.
    items->AddRelation(QStringLiteral("userProfile_LinkNo"), key)->Flags.Include(tffPKField);
    items->Add(QStringLiteral("fieldNo1"), ftInteger)->Flags.Include(tffPKField);
    items->Add(QStringLiteral("fieldNo2"), ftInteger)->Flags.Include(tffPKField);
    items->Add(QStringLiteral("fieldIntValue"), ftInteger);
    items->AddAgencyLinkNo();

    // The two hooks frame the generated statement: an exception in this one stops the row before
    // it is written, while the later one counts on the row being there already.
    D.OnBeforeProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &) {
        BeforeProcessRow(Delta, Kind);
    };
    D.OnAfterProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &) {
        AfterProcessRow(Delta, Kind);
    };
    // A limited session changes no security items, its own included.
    items->OnBeforeProcessUpdates = [this](TClientDataSet &, TUpdateKind, TVeskoFieldDefs &, bool &) {
        // Item rows arrive as deltas of their own, so the field check on the user row does not
        // cover them and the right has to be tested again here.
        if (!FullAccess())
            throw EUpdatePermissionException(QStringLiteral("No permission to update other users"));
    };
}

void TdmServerUserProfile::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("loginName"));
    Params.AddLargeInt(QStringLiteral("userProfileNo"));
    Params.AddBoolean(QStringLiteral("noPermissions"));
}

// Turns the request into conditions. A userProfileNo goes before a recNo, and either goes before a
// loginName. When none is given, a full session gets all users of the agency and a limited one its
// own row. A value of -1 in either number asks for an empty result.
void TdmServerUserProfile::RunQuery()
{
    InitQuery();
    // Null and 0 both mean that no number was given.
    const qint64 asked = IsParamNull(kKey) ? 0 : GetParamAsLargeInt(kKey);
    const qint64 recNo = IsParamNull(QStringLiteral("recNo")) ? 0 : GetParamAsLargeInt(QStringLiteral("recNo"));
    const qint64 own = DatabaseDM().UserProfileNo();
    const bool full = FullAccess();
    qint64 wanted = asked != 0 ? asked : recNo;
    bool nothing = asked == -1 || recNo == -1;
    if (!nothing && wanted != 0) {
        // A limited session asking for someone else gets an empty result, not an error: with own
        // number 7, a request for 12 finds nothing and a request for 7 finds the row.
        nothing = !full && wanted != own;
        AddWhere(QStringLiteral("UP.UserProfileNo=:USERPROFILENO_W"));
        GeneratedParams.insert(QStringLiteral("USERPROFILENO_W"), wanted);
    } else if (!nothing && !IsParamNull(QStringLiteral("loginName"))) {
        // Both sides are compared in capitals, so a login is found however it was typed or stored.
        const QString login = GetParamAsString(QStringLiteral("loginName")).toUpper();
        nothing = !full && login != DatabaseDM().Username().toUpper();
        AddWhere(QStringLiteral("upper(UP.LoginName)=:LOGINNAME_W"));
        GeneratedParams.insert(QStringLiteral("LOGINNAME_W"), login);
    } else if (!nothing && !full) {
        // A limited session that names nobody is narrowed to its own row, where a full one would
        // get the whole list.
        AddWhere(QStringLiteral("UP.UserProfileNo=:USERPROFILENO_W"));
        GeneratedParams.insert(QStringLiteral("USERPROFILENO_W"), own);
    }
    // The query still runs with an impossible condition, so the dataset comes back with its fields
    // but without rows.
    if (nothing)
        AddWhere(QStringLiteral("1=0"));
    // Holds on every path, so a full session is also kept to the users of its agency.
    AddWhere(QStringLiteral("UP.Agency_LinkNo=:AGENCY_LINKNO"));
    // A caller that does not need the security items gets the user rows from a plain select
    // without the join.
    if (!IsParamNull(QStringLiteral("noPermissions")) && GetParamAsBoolean(QStringLiteral("noPermissions"))) {
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        QStringList exclude{GetExcludeCols(), VeskoFieldDefs().GetNonSelectFields()};
        // Either list may be empty; removing empty entries keeps a stray comma out of the joined
        // text, so an empty list and A,B give A,B and not ,A,B.
        exclude.removeAll(QString());
        ProcessQueryDataset(sql, exclude.join(QLatin1Char(',')), false, false, 0, 0, 0);
        return;
    }
    const int appType = DatabaseDM().AppType();
    // For application type 1, item 5000 is read and item 4200 is not; for type 2000 it is the
    // other way round. Any other type gets both ranges.
    const QString range = appType == 1      ? QStringLiteral("5000 and 9999")
                          : appType == 2000 ? QStringLiteral("1 and 4999")
                                            : QStringLiteral("1 and 9999");
    // The items of the session's program and the shared ones from 10000 up.
    GetMasterDetailSelectSQL(kItems, QStringLiteral("UserProfileNo"), false,
                             QStringLiteral("(US.FieldNo1 between %1 or US.FieldNo1>=10000)").arg(range), QString(),
                             QStringLiteral("UserProfile_LinkNo"));
}

// A view is logged only if the caller asked for it with logView, named the user by userProfileNo
// and a row was found. A read by recNo or by login name leaves no entry.
void TdmServerUserProfile::AfterRunQuery()
{
    TdmServerBaseUpdateDataset::AfterRunQuery();
    const bool logView = !IsParamNull(QStringLiteral("logView")) && GetParamAsBoolean(QStringLiteral("logView"));
    const qint64 no = IsParamNull(kKey) ? 0 : GetParamAsLargeInt(kKey);
    if (logView && no > 0 && MainCDSQuery().RecordCount() > 0)
        DatabaseDM().LogMsg(QStringLiteral("USERPROFILE"), QStringLiteral("View"), no, QString(), QString(), QString(),
                            QString(), QString());
}

// Raises to stop a row before its statement runs. A limited session may only modify, only its own
// row, and there only the fields of OwnRowField. The password check at the end applies to new
// users of any session.
void TdmServerUserProfile::BeforeProcessRow(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (!FullAccess()) {
        if (Kind != ukModify)
            throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/delete users"));
        if (DeltaValue(Delta, kKey).toLongLong() != DatabaseDM().UserProfileNo())
            throw EUpdatePermissionException(QStringLiteral("No permission to update other users"));
        // A user keeps its own password, contact and mail settings and its
        // screen defaults; who it is and what it may use (level, program
        // access, group, agent, reservation identity) are a manager's.
        for (int i = 0; i < Delta.FieldCount(); ++i) {
            TField *f = Delta.Fields(i);
            // Fields that the delta merely carries along pass; an assigned field outside the list
            // raises. Nested datasets are skipped because their rows have a hook of their own.
            if (f->DataType() != ftDataSet && !OwnRowField(f->FieldName()) && Assigned(Delta, f->FieldName()))
                throw EUpdatePermissionException(QStringLiteral("No permission to update other users"));
        }
    }
    // Changes and deletes are done here; a changed password is dealt with in AfterProcessRow.
    if (Kind != ukInsert)
        return;
    const QString login = DeltaValue(Delta, QStringLiteral("loginName")).toString().toUpper();
    const QString password = DeltaValue(Delta, QStringLiteral("loginPassword")).toString();
    // With this setting on, a new password has to meet the session's strength level; otherwise it
    // just must not be empty.
    if (DatabaseDM().EUAEnabled())
        PasswordRules::CheckPasswordStrength(login, password, DatabaseDM().PasswordStrength());
    else if (password.isEmpty())
        throw EVeskoDatabasePasswordChangeException(QStringLiteral("Password Cannot Be Blank"));
}

// Completes a row after its own statement, within the session's read-write transaction. The login
// name is settled first, since the password and cache calls work by name. The cached entry is
// dropped last, once the new values are written.
void TdmServerUserProfile::AfterProcessRow(TClientDataSet &Delta, TUpdateKind Kind)
{
    const qint64 no = DeltaValue(Delta, kKey).toLongLong();
    QString login = DeltaValue(Delta, QStringLiteral("loginName")).toString().toUpper();
    TUserPasswords passwords(DatabaseDM());
    TSqlTransaction &t = *DatabaseDM().ReadWriteTransaction();
    // A deleted user has no row left to update, so only its cached entry has to go.
    if (Kind == ukDelete) {
        login = DeltaValue(Delta, QStringLiteral("loginName")).toString().toUpper();
        passwords.DropCachedUser(login);
        return;
    }
    // A login typed as smith is stored as SMITH, the same form that the local variable holds for
    // the calls below.
    if (Kind == ukInsert)
        t.Execute(QStringLiteral("update UserProfile set LoginName=upper(LoginName) where UserProfileNo=:NO and "
                                 "Agency_LinkNo=:AG"),
                  {{QStringLiteral("NO"), no}, {QStringLiteral("AG"), qint64(DatabaseDM().AgencyNo())}});
    // A change that does not carry the login name leaves it empty here, so it is read from the
    // table by number.
    if (login.isEmpty())
        login = t.SelectValue(QStringLiteral("select LoginName from UserProfile where UserProfileNo=:NO"),
                              {{QStringLiteral("NO"), no}})
                    .toString();
    StoreSecrets(Delta, no);
    StoreAuthorization(Delta, Kind, no);
    // A new user gets its password in any case, an existing one only when the field was assigned,
    // so saving another phone setting leaves the password as it was.
    if (Kind == ukInsert || Assigned(Delta, QStringLiteral("loginPassword")))
        passwords.InternalResetPassword(login, DeltaValue(Delta, QStringLiteral("loginPassword")).toString(), no,
                                        false, true);
    passwords.DropCachedUser(login);
}

// Writes the level apart from the generated statement. An assigned 2 is stored as 2, a new user
// without a level gets 1, and a changed row whose level is null or untouched keeps what is stored.
void TdmServerUserProfile::StoreAuthorization(TClientDataSet &Delta, TUpdateKind Kind, qint64 UserProfileNo)
{
    const QVariant level = DeltaValue(Delta, QStringLiteral("authorization"));
    const bool assigned = Assigned(Delta, QStringLiteral("authorization")) && !level.isNull();
    // A new user without a level is a plain user, not the column's default
    // 0 (Manager).
    if (!assigned && Kind != ukInsert)
        return;
    DatabaseDM().ReadWriteTransaction()->Execute(
        QStringLiteral("update UserProfile set AuthorizationLevel=:V where UserProfileNo=:NO and Agency_LinkNo=:AG"),
        {{QStringLiteral("V"), assigned ? level.toInt() : 1}, {QStringLiteral("NO"), UserProfileNo},
         {QStringLiteral("AG"), qint64(DatabaseDM().AgencyNo())}});
}

// Writes each assigned secret with an update of its own and passes over the others. The client is
// not given the stored values, so an untouched field says nothing about them and must not
// overwrite the column.
void TdmServerUserProfile::StoreSecrets(TClientDataSet &Delta, qint64 UserProfileNo)
{
    for (const TSecret &s : kSecrets) {
        const QString field = QString::fromLatin1(s.Field);
        if (!Assigned(Delta, field))
            continue;
        const QString plain = DeltaValue(Delta, field).toString();
        // An empty text clears the column with a null of string type; any other text is enciphered
        // with the session's key and kept as hexadecimal text.
        const QVariant stored = plain.isEmpty()
                                    ? QVariant(QMetaType::fromType<QString>())
                                    : QVariant(RijndaelCipher::EncryptStrToHex(plain, DatabaseDM().CipherKey128()));
        // Only the column name, taken from kSecrets, goes into the statement text; the value, the
        // user and the agency are bound.
        DatabaseDM().ReadWriteTransaction()->Execute(
            QStringLiteral("update UserProfile set %1=:V where UserProfileNo=:NO and Agency_LinkNo=:AG")
                .arg(QString::fromLatin1(s.Column)),
            {{QStringLiteral("V"), stored}, {QStringLiteral("NO"), UserProfileNo},
             {QStringLiteral("AG"), qint64(DatabaseDM().AgencyNo())}});
    }
}

QString TdmServerUserProfile::GeneratePassword()
{
    return PasswordRules::GeneratePassword();
}

// This form and the next work from the given row alone, without the database. The forms that take
// a dataset also bring in group data.
void TdmServerUserProfile::GetKDVPermissions(const TUserProfileRow &Row, TKDVUserPermissions &Permissions)
{
    UserProfilePermissions::GetKDVPermissions(Row, Permissions);
}

void TdmServerUserProfile::GetQMPermissions(const TUserProfileRow &Row, TQMUserPermissions &Permissions)
{
    UserProfilePermissions::GetQMPermissions(Row, Permissions);
}

// The permissions are filled from the user's row first, because Expand then works on the lists
// found in them.
void TdmServerUserProfile::GetKDVPermissions(TClientDataSet &UserProfileDataset, TKDVUserPermissions &Permissions)
{
    UserProfilePermissions::GetKDVPermissions(UserProfileDatasetRow::Read(UserProfileDataset), Permissions);
    // Lives to the end of the method and so covers the query work of Expand.
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("GetKDVPermissions"));
    GroupMemberLists::Expand(TUserPasswords::CurrentTransaction(DatabaseDM()), DatabaseDM().AgencyNo(), Permissions);
}

// Adds the items of the user's security group to the row before the permissions are worked out, so
// that the user's own items and those of the group are available together. A user without a group
// needs no query and no connection.
void TdmServerUserProfile::GetQMPermissions(TClientDataSet &UserProfileDataset, TQMUserPermissions &Permissions)
{
    TUserProfileRow row = UserProfileDatasetRow::Read(UserProfileDataset);
    if (row.QMPGroupSecurity_LinkNo > 0) {
        TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("GetQMPermissions"));
        // The join is there for the agency: items are taken only when their group belongs to the
        // session's agency, so a link to any other group yields none.
        const auto rows = TUserPasswords::CurrentTransaction(DatabaseDM())
                              .SelectRows(QStringLiteral("select I.FieldNo1, I.FieldNo2, I.FieldIntValue "
                                                         "from GroupSecurityItem I join GroupSecurity G on "
                                                         "G.GroupSecurityNo = I.GroupSecurity_LinkNo "
                                                         "where I.GroupSecurity_LinkNo = :GROUPNO and "
                                                         "G.Agency_LinkNo = :AGENCYNO order by I.FieldNo1, I.FieldNo2"),
                                          {{QStringLiteral("GROUPNO"), row.QMPGroupSecurity_LinkNo},
                                           {QStringLiteral("AGENCYNO"), qint64(DatabaseDM().AgencyNo())}});
        // Values are taken by position, so the order here has to follow the select list; a null
        // value becomes 0.
        for (const QVariantList &r : rows)
            row.GroupItems << TUserSecurityItem{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()};
    }
    UserProfilePermissions::GetQMPermissions(row, Permissions);
}

void TdmServerUserProfile::CheckPasswordStrength(const QString &LoginName, const QString &Password, int Strength)
{
    PasswordRules::CheckPasswordStrength(LoginName, Password, Strength);
}

// Here and in the next two methods a TUserPasswords is made for the single call from the current
// session, so this module keeps no password state in between.
void TdmServerUserProfile::ValidatePassword(qint64 UserProfileNo, const QString &NewPassword)
{
    TUserPasswords(DatabaseDM()).ValidatePassword(UserProfileNo, NewPassword);
}

void TdmServerUserProfile::ResetPassword(const QString &NewPassword, const QString &UserName, bool ForceExpire,
                                         bool IBUpdate)
{
    TUserPasswords(DatabaseDM()).ResetPassword(NewPassword, UserName, ForceExpire, IBUpdate);
}

QString TdmServerUserProfile::GetUserList(bool IncludeDisabled)
{
    return TUserPasswords(DatabaseDM()).GetUserList(IncludeDisabled);
}

int TdmServerUserProfile::UserMailMode()
{
    return UserProfileSmtp::Mode(DatabaseDM());
}

// Recipients, attachment names and contents arrive as text with one entry to a line, the contents
// in Base64. Names and contents are passed on in the same order, so the first content line belongs
// to the first name.
void TdmServerUserProfile::SendUserMail(const QString &Recipients, const QString &Subject, const QString &Body,
                                        const QString &AttachmentNames, const QString &Attachments)
{
    // Split keeping empty parts: an empty file is an empty line.
    const QStringList names = AttachmentNames.isEmpty() ? QStringList() : AttachmentNames.split(u'\n');
    // The test is on the names, not on the contents: without names there are no attachments.
    // Splitting an empty text would give one empty part and with it an empty file.
    const QStringList contents = AttachmentNames.isEmpty() ? QStringList() : Attachments.split(u'\n');
    QList<QByteArray> files;
    for (const QString &line : contents) {
        // Trimming removes a carriage return left at the end of a line. Decoding stops at the
        // first invalid character, so a damaged line raises instead of giving a shortened file.
        // All lines are decoded before the mail is sent, so one bad attachment holds back the
        // whole mail.
        const auto decoded = QByteArray::fromBase64Encoding(line.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw Exception(QStringLiteral("An attachment is not readable."));
        files << *decoded;
    }
    // Blank lines among the recipients are dropped, unlike those among the attachments, where an
    // empty line has a meaning.
    UserProfileSmtp::Send(DatabaseDM(), Recipients.split(u'\n', Qt::SkipEmptyParts), Subject, Body, names, files);
}

// Does the work for Grant and Revoke, which differ only in the flag. The right is tested before a
// connection is borrowed or a transaction begun.
void TdmServerUserProfile::GrantOrRevoke(bool IsGrant, const QString &LName, bool All)
{
    if (!FullAccess())
        throw EUpdatePermissionException(QStringLiteral("No permission to update other users"));
    const QString action = IsGrant ? QStringLiteral("Grant") : QStringLiteral("Revoke");
    TConnectionBorrow borrow(DatabaseDM(), action);
    // Begun outside the try, so a failure to start is passed on without an attempt to roll back.
    DatabaseDM().StartDBTransaction(true, action);
    try {
        DatabaseDM().DatabaseConnection()->GrantOrRevoke(IsGrant, LName, All);
        DatabaseDM().CommitDBTransaction();
    } catch (...) {
        // The failure may already have ended the transaction, so it is rolled back only if it is
        // still open; the caller gets the original exception either way.
        if (DatabaseDM().InTransaction())
            DatabaseDM().RollbackDBTransaction();
        throw;
    }
}

void TdmServerUserProfile::Grant(const QString &LName, bool GrantAll)
{
    GrantOrRevoke(true, LName, GrantAll);
}

void TdmServerUserProfile::Revoke(const QString &LName, bool RevokeAll)
{
    GrantOrRevoke(false, LName, RevokeAll);
}
