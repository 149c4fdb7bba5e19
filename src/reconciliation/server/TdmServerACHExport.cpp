/*
 * Serves the rows of an ACH export and hands out the one-character identifiers that tell apart
 * files of the same day. GetData runs the query from BuildSQL, deciphers each account number into
 * the result and logs each number it deciphered. NextFileIDModifier reserves the next character in
 * the ACHFileID table, in a transaction of its own, with ModifierAfter giving the sequence. Both
 * entry points first demand the right to see full card numbers.
 */
#include "reconciliation/server/TdmServerACHExport.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerACHExport)

void TdmServerACHExport::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("ProfileType"), ftInteger);
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 150);
    // Holds the deciphered number, not the masked one; GetData cuts the text to this width.
    FieldDefs.Add(QStringLiteral("CKCCNo"), ftString, 40);
}

void TdmServerACHExport::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftInteger, QStringLiteral("BankNo"));
    Params.CreateParam(ftInteger, QStringLiteral("PayType"));
}

QString TdmServerACHExport::BuildSQL()
{
    // Both lists are filled by appending, so conditions from an earlier call would otherwise
    // remain.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    TSQLParamMap dates;
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")})
        dates.Set(n, IsParamNull(n) ? QVariant() : QVariant(GetParamAsDateTime(n)));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("P.PaymentDate"), dates, QStringLiteral("FromDate"),
                                      QStringLiteral("ToDate"), true, DatabaseDM().DBType()));
    AddWhere(QStringLiteral("P.Bank_LinkNo=:BankNo"));
    AddWhere(QStringLiteral("P.PayType_LinkNo=:PayType"));
    AddWhere(QStringLiteral("P.PayMethod_LinkNo=7"));
    // Payments already cleared are left out. The sign of the amount is not tested here, so refunds
    // are returned too.
    AddWhere(QStringLiteral("P.DateCleared Is Null"));
    // A voided payment is never sent to the bank.
    AddWhere(QStringLiteral("(P.Voided Is Null Or P.Voided<>'Y')"));
    const QString where = SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
    // Builds one half of the union. The arg call applies only to the literal before the plus sign,
    // so the where text is joined on untouched and its contents are not taken for placeholders.
    auto select = [&](int Type, const QString &Kind) {
        return QStringLiteral("Select %1 ProfileType, P.PaymentNo, P.Amount, P.Remarks, P.PaymentDate, PR.ProfileNo, "
                              "PR.Name, P.CkCCNo MaskedNo, P.CkCCNoEncrypt From Payment P Left Join Profile PR On "
                              "PR.ProfileNo=P.Profile_LinkNo ")
                   .arg(Type) +
               where + QStringLiteral(" And PR.ProfileType_LinkCode") + Kind;
    };
    // Profiles of type 'I' get ProfileType 0 and the others 1. A payment without a profile has a
    // null type, which satisfies neither comparison, so it is not returned. The order applies to
    // the whole union: by ProfileType, then by PaymentNo.
    return select(0, QStringLiteral("='I'")) + QStringLiteral(" Union All ") + select(1, QStringLiteral("<>'I'")) +
           QStringLiteral(" Order By 1, 2");
}

// Steps through A to Z and then 0 to 9: nothing gives A, A gives B, Z gives 0. An empty result
// means there is no successor, either after 9 or for a value outside the sequence.
QString TdmServerACHExport::ModifierAfter(const QString &Last)
{
    static const QString kModifiers = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    if (Last.isEmpty())
        return kModifiers.left(1);
    const qsizetype at = kModifiers.indexOf(Last);
    // The length test is needed because indexOf also finds longer runs such as "AB", which is not
    // a modifier.
    return at < 0 || at + 1 >= kModifiers.size() || Last.size() != 1 ? QString() : kModifiers.mid(at + 1, 1);
}

// Reads the last character used for this agency, key and day, then writes its successor on
// condition that nobody has changed it meanwhile. The result is returned only after the commit,
// and from then on it counts as used: nothing here gives it back if no file follows.
QString TdmServerACHExport::NextFileIDModifier(const QString &FileKey, const QDateTime &FileDate)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() != 1 || !dm.KDVUserPermissions().EnableViewFullCCNo)
        throw Exception(QStringLiteral("No Permission To View Full CC Number"));
    // The trimmed key is the one looked up and stored, so surrounding blanks do not start a second
    // sequence.
    const QString key = FileKey.trimmed();
    if (key.isEmpty() || key.size() > 40)
        throw Exception(QStringLiteral("The ACH File Key Must Be 1 To 40 Characters."));
    if (!FileDate.isValid())
        throw Exception(QStringLiteral("The ACH File Date Is Not A Valid Date."));
    // The time is dropped, so files made at different hours of one day share a sequence.
    const QDate day = FileDate.date();
    const QString action = QStringLiteral("NextACHFileID");
    // Two users taking a letter at once: the one whose change comes second
    // finds the letter moved on and reads it again.
    for (int tries = 0; tries < 5; ++tries) {
        StartDBTransaction(action);
        QString next;
        bool taken = false;
        try {
            TModuleQuery read(QStringLiteral("FileIDQuery"));
            read.SetSQL(ExpandMacros(QStringLiteral("Select LastModifier From ACHFileID Where Agency_LinkNo=:AgencyNo "
                                                    "And FileKey=:FileKey And FileDate=:FileDate")));
            read.SetParam(QStringLiteral("FileKey"), key);
            read.SetParam(QStringLiteral("FileDate"), day);
            SetAgencyParam(read);
            OpenQuery(read, false);
            // Whether a row exists decides between update and insert below, separately from what
            // it holds.
            const bool exists = !read.Rows()->Eof();
            const QString last = exists ? read.Rows()->FieldByName(QStringLiteral("LastModifier"))->AsString().trimmed()
                                        : QString();
            read.Close();
            next = ModifierAfter(last);
            // Thrown inside the try, so the handler below rolls the transaction back first.
            if (next.isEmpty())
                throw Exception(QStringLiteral("36 ACH Files Were Created Today For This Bank; The Bank Takes No More "
                                               "Files Today."));
            TModuleQuery write(QStringLiteral("FileIDWrite"), true);
            // The condition on LastModifier detects a rival. If two users both read C, the first
            // writes D; the second's update then matches no row, and its next try reads D and
            // takes E.
            write.SetSQL(exists ? QStringLiteral("update ACHFileID set LastModifier=:Next where Agency_LinkNo=:AgencyNo "
                                                 "and FileKey=:FileKey and FileDate=:FileDate and LastModifier=:Last")
                                : QStringLiteral("insert into ACHFileID (Agency_LinkNo, FileKey, FileDate, LastModifier) "
                                                 "values (:AgencyNo, :FileKey, :FileDate, :Next)"));
            write.SetParam(QStringLiteral("Next"), next);
            if (exists)
                write.SetParam(QStringLiteral("Last"), last);
            write.SetParam(QStringLiteral("FileKey"), key);
            write.SetParam(QStringLiteral("FileDate"), day);
            SetAgencyParam(write);
            // Exactly one changed row means the character is ours; another count rolls back and
            // leads to another try.
            taken = ExecuteQuery(write) == 1;
            if (taken)
                CommitDBTransaction(action);
            else
                RollbackDBTransaction(action);
        } catch (...) {
            // An exception goes to the caller after the rollback and is not retried.
            RollbackDBTransaction(action);
            throw;
        }
        if (taken)
            return next;
    }
    throw Exception(QStringLiteral("The ACH File ID Could Not Be Reserved; Please Try Again."));
}

void TdmServerACHExport::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The file carries the payees' full account numbers.
    if (dm.AppType() != 1 || !dm.KDVUserPermissions().EnableViewFullCCNo)
        throw Exception(QStringLiteral("No Permission To View Full CC Number"));
    // Over the transport the dates may arrive as text; the database wants dates.
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")})
        if (!IsParamNull(n))
            m_params.ParamByName(n).SetAsDateTime(GetParamAsDateTime(n));
    TModuleQuery &q = DetailQuery;
    // Comes after the dates are converted, since BuildSQL reads them, and before the parameters
    // are assigned to the statement.
    q.SetSQL(ExpandMacros(BuildSQL()));
    AssignProviderParams(q, true);
    LogQueryStart(q);
    LogQueryParams(q);
    OpenQuery(q, true);
    struct TShown
    {
        qint64 PaymentNo;
        QString Masked;
    };
    // Collected while reading and logged only once the query is closed. Rows without a ciphered
    // number are not added, as nothing was revealed for them.
    QList<TShown> shown;
    for (TQueryResultDataSet &rows = *q.Rows(); !rows.Eof(); rows.Next()) {
        DataSet.Append();
        for (const char *name : {"ProfileType", "PaymentNo", "Amount", "Remarks", "PaymentDate", "ProfileNo", "Name"})
            DataSet.FieldByName(QString::fromLatin1(name))->SetValue(rows.FieldByName(QString::fromLatin1(name))->Value());
        const QVariant cipher = rows.FieldByName(QStringLiteral("CkCCNoEncrypt"))->Value();
        // A payment with no stored number still appears, with an empty account.
        const QString clear = cipher.isNull() ? QString() : dm.DecryptBytes(cipher);
        DataSet.FieldByName(QStringLiteral("CKCCNo"))->SetAsString(clear.left(40));
        DataSet.Post();
        if (!cipher.isNull())
            shown << TShown{rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(),
                            rows.FieldByName(QStringLiteral("MaskedNo"))->AsString()};
    }
    q.Close();
    // The log entry carries the masked number, so the full one does not reach the log.
    for (const TShown &s : shown)
        dm.LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("View Encrypted Field"), s.PaymentNo, QString(),
                  QStringLiteral("CK/CC No"), s.Masked, QString(), QString());
    // Appending left the cursor on the last row; the caller gets the set at its start.
    DataSet.First();
}
