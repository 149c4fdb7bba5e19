/*
 * Loads and edits user profiles with their four nested tables, and passes password, mail and
 * rights requests to the server. Each request calls the server module directly when it runs in
 * this process, otherwise the method of the same name over the channel, so both branches must pass
 * the same arguments. Requests that must not take effect twice go through CallServerOnce, which
 * supplies a key for the channel call. RunQuery detaches the nested datasets before a load and
 * attaches them afterwards, so they follow the current profile row.
 */
#include "framework/client/TDMLocalUserProfile.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/server/TdmServerUserProfile.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

VESKO_REGISTER_CLIENT_DM(TDMLocalUserProfile)

namespace
{
// The two pick lists, shared by every instance (main thread only).
QString g_userListAll;
QString g_userListOther;

const QString kKey = QStringLiteral("userProfileNo");

// Gives null for a field the dataset does not have, which RunQuery takes as a table to leave
// unbound. The cast is unchecked, so Name must be that of a nested dataset field.
TDataSetField *NestedField(TClientDataSet &Ds, const QString &Name)
{
    return static_cast<TDataSetField *>(Ds.FindField(Name));
}
}

TDMLocalUserProfile::TDMLocalUserProfile(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_userItems(std::make_unique<TClientDataSet>()),
      m_userAgents(std::make_unique<TClientDataSet>()), m_ondrevia(std::make_unique<TClientDataSet>()),
      m_pnrImport(std::make_unique<TClientDataSet>())
{
}

TDMLocalUserProfile::~TDMLocalUserProfile()
{
    // The nested datasets are members and go before the base class, so they are detached while the
    // main dataset they read from still exists.
    UnbindNested();
}

void TDMLocalUserProfile::UnbindNested()
{
    for (auto *ds : {&m_userItems, &m_userAgents, &m_ondrevia, &m_pnrImport})
        (*ds)->SetDataSetField(nullptr);
}

void TDMLocalUserProfile::RunQuery()
{
    // The nested datasets read fields of the main dataset's rows, which the query is about to
    // replace.
    UnbindNested();
    TDMLocalBaseUpdateDataset::RunQuery();
    TClientDataSet &main = *MainQueryDataset();
    const std::pair<TClientDataSet *, const char *> nested[] = {{m_userItems.get(), "userSecurityItem"},
                                                                {m_userAgents.get(), "userSecurityAgents"},
                                                                {m_ondrevia.get(), "userOndrevia"},
                                                                {m_pnrImport.get(), "PNRUserSettings"}};
    for (const auto &[ds, name] : nested)
        if (TDataSetField *f = NestedField(main, QString::fromLatin1(name)))
            ds->SetDataSetField(f);
    // Stays inactive when the answer had no security items field; the index is set just for a
    // bound table.
    if (m_userItems->Active())
        m_userItems->SetIndexFieldNames(QStringLiteral("fieldNo1;fieldNo2"));
}

void TDMLocalUserProfile::AfterConnect()
{
    TDMLocalBaseUpdateDataset::AfterConnect();
    g_userListAll.clear();
}

qint64 TDMLocalUserProfile::ApplyUpdates(const QString &FormName)
{
    const qint64 result = TDMLocalBaseUpdateDataset::ApplyUpdates(FormName);
    // Applied changes can add or rename users, so the next full list is asked from the server. An
    // exception from the base call skips this, and the list is kept.
    g_userListAll.clear();
    return result;
}

void TDMLocalUserProfile::ResetUserListCaches()
{
    g_userListAll.clear();
    g_userListOther.clear();
}

QString TDMLocalUserProfile::GetUserList(bool IncludeDisabled)
{
    // A reference to the list for this flag, so that the code below fills the right one of the
    // two.
    QString &cache = IncludeDisabled ? g_userListAll : g_userListOther;
    // Empty text stands for "not loaded", so a server answer without names is not kept and the
    // next call asks again.
    if (!cache.isEmpty())
        return cache;
    const QString text = CallServer(QStringLiteral("TDMLocalUserProfile.GetUserList"), [&] {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer()))
            return server->GetUserList(IncludeDisabled);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("GetUserList"), {TransportValues::FromBoolean(IncludeDisabled)}));
    });
    // Accepts CR, LF or both as separators: the empty part between the CR and LF of a pair is
    // dropped. "b\r\nA" becomes "A\r\nb\r\n", sorted without regard to case and with a line end
    // after the last name too.
    QStringList names = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    names.sort(Qt::CaseInsensitive);
    cache.clear();
    for (const QString &n : names)
        cache += n + QStringLiteral("\r\n");
    return cache;
}

void TDMLocalUserProfile::CheckPasswordStrength(const QString &LoginName, const QString &Password, int Strength)
{
    // There is no result to look at, so a refusal can reach the caller just as an exception.
    CallServer(QStringLiteral("TDMLocalUserProfile.CheckPasswordStrength"), [&] {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer())) {
            server->CheckPasswordStrength(LoginName, Password, Strength);
            return;
        }
        Channel().Call(QStringLiteral("CheckPasswordStrength"),
                       {TransportValues::FromText(LoginName), TransportValues::FromText(Password),
                        TransportValues::FromInt32(Strength)});
    });
}

void TDMLocalUserProfile::ValidatePassword(qint64 UserProfileNo, const QString &NewPassword)
{
    CallServer(QStringLiteral("TDMLocalUserProfile.ValidatePassword"), [&] {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer())) {
            server->ValidatePassword(UserProfileNo, NewPassword);
            return;
        }
        Channel().Call(QStringLiteral("ValidatePassword"),
                       {TransportValues::FromInt64(UserProfileNo), TransportValues::FromText(NewPassword)});
    });
}

QString TDMLocalUserProfile::GeneratePassword()
{
    return CallServer(QStringLiteral("TDMLocalUserProfile.GeneratePassword"), [&] {
        // The generator is static, so the cast serves only to tell whether the server runs in this
        // process.
        if (dynamic_cast<TdmServerUserProfile *>(LocalAppServer()))
            return TdmServerUserProfile::GeneratePassword();
        return TransportValues::ToText(Channel().Call(QStringLiteral("GeneratePassword")));
    });
}

int TDMLocalUserProfile::UserMailMode()
{
    return CallServer(QStringLiteral("TDMLocalUserProfile.UserMailMode"), [&] {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer()))
            return server->UserMailMode();
        return TransportValues::ToInt32(Channel().Call(QStringLiteral("UserMailMode")));
    });
}

// Reads and encodes the attachments in full before the call, so an unreadable file raises before
// anything is sent. Large files are held in memory whole, and again as text a third longer.
void TDMLocalUserProfile::SendUserMail(const QStringList &Recipients, const QString &Subject, const QString &Body,
                                       const QStringList &FilePaths)
{
    QStringList names, contents;
    for (const QString &path : FilePaths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Unable to read the attachment ") + path);
        names << QFileInfo(path).fileName();
        contents << QString::fromLatin1(f.readAll().toBase64());
    }
    // The newline separates entries, so a recipient or file name must not contain one.
    const QString recipients = Recipients.join(u'\n'), nameList = names.join(u'\n'), data = contents.join(u'\n');
    // Sent once: a repeat after a lost connection must not mail the client twice.
    CallServerOnce(QStringLiteral("TDMLocalUserProfile.SendUserMail"), [&](const QString &onceKey) {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer())) {
            server->SendUserMail(recipients, Subject, Body, nameList, data);
            return;
        }
        Channel().Call(QStringLiteral("SendUserMail"),
                       {TransportValues::FromText(recipients), TransportValues::FromText(Subject),
                        TransportValues::FromText(Body), TransportValues::FromText(nameList),
                        TransportValues::FromText(data)},
                       onceKey);
    });
}

void TDMLocalUserProfile::Grant(const QString &LName, bool GrantAll)
{
    // The key goes with the channel call alone; the direct call has no connection to lose and
    // takes none.
    CallServerOnce(QStringLiteral("TDMLocalUserProfile.Grant"), [&](const QString &onceKey) {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer())) {
            server->Grant(LName, GrantAll);
            return;
        }
        Channel().Call(QStringLiteral("Grant"), {TransportValues::FromText(LName), TransportValues::FromBoolean(GrantAll)},
                       onceKey);
    });
}

void TDMLocalUserProfile::Revoke(const QString &LName, bool RevokeAll)
{
    CallServerOnce(QStringLiteral("TDMLocalUserProfile.Revoke"), [&](const QString &onceKey) {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer())) {
            server->Revoke(LName, RevokeAll);
            return;
        }
        Channel().Call(QStringLiteral("Revoke"),
                       {TransportValues::FromText(LName), TransportValues::FromBoolean(RevokeAll)}, onceKey);
    });
}

void TDMLocalUserProfile::ResetPassword(const QString &NewPassword, const QString &UserName)
{
    // A password change is a write: a repeat after a lost connection must
    // not be taken as a reuse of the password just set.
    CallServerOnce(QStringLiteral("TDMLocalUserProfile.ResetPassword"), [&](const QString &onceKey) {
        if (auto *server = dynamic_cast<TdmServerUserProfile *>(LocalAppServer())) {
            // The two flags are fixed here and repeated in the channel call below; change them
            // together.
            server->ResetPassword(NewPassword, UserName, false, true);
            return;
        }
        Channel().Call(QStringLiteral("ResetPassword"),
                       {TransportValues::FromText(NewPassword), TransportValues::FromText(UserName),
                        TransportValues::FromBoolean(false), TransportValues::FromBoolean(true)},
                       onceKey);
    });
}

qint64 TDMLocalUserProfile::CreateUser(const QString &UserName, const QString &Password)
{
    PrepareQuery();
    // Asks with key -1, as LoadUserProfile does for a new profile, to have the dataset open with
    // its fields before the row is appended. Profiles loaded earlier in this object are replaced.
    ParamByName(kKey).SetAsLargeInt(-1);
    RunQuery();
    TClientDataSet &main = *MainQueryDataset();
    main.Append();
    main.FieldByName(QStringLiteral("loginName"))->SetAsString(UserName);
    main.FieldByName(QStringLiteral("loginPassword"))->SetAsString(Password);
    main.FieldByName(QStringLiteral("authorization"))->SetAsInteger(1);
    main.Post();
    // The row exists just locally until this call, whose result is returned to the caller.
    return ApplyUpdates(QStringLiteral("CreateUser"));
}

qint64 TDMLocalUserProfile::LoadUserProfile(qint64 RecNo, bool LogView)
{
    PrepareQuery();
    // -1 starts a new profile: the row is left unposted for the caller to fill in, and the result
    // is a number from RecNoIndex, not -1.
    if (RecNo == -1) {
        ParamByName(kKey).SetAsLargeInt(-1);
        RunQuery();
        MainQueryDataset()->Insert();
        MainQueryDataset()->Edit();
        return RecNoIndex();
    }
    ParamByName(kKey).SetAsLargeInt(RecNo);
    ParamByName(QStringLiteral("logView")).SetAsBoolean(LogView);
    RunQuery();
    // Returned as passed in, whether or not the query found a row, so a caller that needs to know
    // must look at the dataset.
    return RecNo;
}

qint64 TDMLocalUserProfile::NewUserProfile()
{
    const qint64 no = LoadUserProfile(-1, false);
    // Works because LoadUserProfile leaves the new row open for editing. Nothing is posted or
    // applied here; the caller does both.
    MainQueryDataset()->FieldByName(kKey)->SetAsLargeInt(no);
    return no;
}
