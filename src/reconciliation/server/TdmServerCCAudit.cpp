/*
 * Runs one of two queries over ChangeLog and copies the result row by row into the client dataset.
 * PrepareQuery chooses by AuditType and adds optional conditions only for the parameters given, so
 * GetData asks HasParam before binding them. Select puts out its columns in the order of kColumns
 * and GetData copies by position, so those two lists and CreateFieldDefs have to change together.
 */
#include "reconciliation/server/TdmServerCCAudit.h"

#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCCAudit)

namespace
{
// Names the target field for each result position: entry 3, RecNo, receives the fourth column of
// the select. A reordering here alone would put values into the wrong fields.
const char *const kColumns[] = {"UserId", "Time_Stamp", "TableName", "RecNo",  "FieldName",
                                "Profile_LinkNo", "OldValue", "NewValue", "Name"};

// Joins must supply the alias pr and whichever alias ProfileColumn uses. Where is appended after
// an "and", so it starts with a bare condition. The agency test sits in here, which puts it into
// every part of a union.
QString Select(const QString &ProfileColumn, const QString &Joins, const QString &Where)
{
    return QStringLiteral("select c.LoginName UserId, c.Time_Stamp, c.TableName, c.RecNo, c.FieldName, ") +
           ProfileColumn +
           QStringLiteral(" Profile_LinkNo, c.OldValue, c.NewValue, pr.Name from ChangeLog c ") + Joins +
           QStringLiteral(" where c.Agency_LinkNo=:AgencyNo and ") + Where;
}
} // namespace

void TdmServerCCAudit::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("UserId"), ftString, 40);
    FieldDefs.Add(QStringLiteral("Time_Stamp"), ftDateTime);
    FieldDefs.Add(QStringLiteral("TableName"), ftString, 40);
    // A key whose table depends on TableName: a payment, profile, booking or reservation number.
    FieldDefs.Add(QStringLiteral("RecNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("FieldName"), ftString, 40);
    FieldDefs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("OldValue"), ftString, 40);
    FieldDefs.Add(QStringLiteral("NewValue"), ftString, 40);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 80);
}

void TdmServerCCAudit::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftInteger, QStringLiteral("AuditType"));
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftLargeint, QStringLiteral("ClientNo"));
    Params.CreateParam(ftString, QStringLiteral("UserName"));
    Params.CreateParam(ftInteger, QStringLiteral("SortBy"));
}

// Type 0 is a union of four selects, because the way from a logged record to its profile differs
// by table; another type gives the single select on payee changes. Values appear only as named
// parameters, which GetData binds once for all parts.
QString TdmServerCCAudit::PrepareQuery()
{
    // ToDate is the day after the last one asked for: its midnight is out.
    QString common;
    // For June 1 to 30 the caller passes June 1 and July 1: an entry of June 30, 23:59 is in, one
    // of July 1, 00:00 is out.
    if (!IsParamNull(QStringLiteral("FromDate")))
        common += QStringLiteral(" and c.Time_Stamp>=:FromDate");
    if (!IsParamNull(QStringLiteral("ToDate")))
        common += QStringLiteral(" and c.Time_Stamp<:ToDate");
    // A name of blanks only means every user, the same as no name.
    if (!IsParamNull(QStringLiteral("UserName")) && !GetParamAsString(QStringLiteral("UserName")).trimmed().isEmpty())
        common += QStringLiteral(" and c.LoginName=:UserName");
    // A missing type counts as 0, the card number views; every other number selects the payee
    // changes.
    const int type = IsParamNull(QStringLiteral("AuditType")) ? 0 : GetParamAsInteger(QStringLiteral("AuditType"));
    if (type != 0)
        return Select(QStringLiteral("p.Profile_LinkNo"),
                      QStringLiteral("left join Payment p on p.PaymentNo=c.RecNo and p.Agency_LinkNo=c.Agency_LinkNo "
                                     "left join Profile pr on pr.ProfileNo=p.Profile_LinkNo"),
                      QStringLiteral("c.FieldName='PAYEENAME' and c.TableName='PAYMENT'") + common);
    // Zero or a negative number means all clients, and then :ClientNo does not occur in the text.
    const bool client = !IsParamNull(QStringLiteral("ClientNo")) && GetParamAsLargeInt(QStringLiteral("ClientNo")) > 0;
    // Takes the column because each part finds its profile elsewhere. The test lands in the WHERE,
    // so with a client given, entries whose left join found no profile drop out; without one they
    // stay, with an empty profile.
    const auto only = [client](const char *Column) {
        return client ? QStringLiteral(" and ") + QString::fromLatin1(Column) + QStringLiteral("=:ClientNo") : QString();
    };
    const QString viewed = QStringLiteral("c.LogAction='View Encrypted Field' and ");
    // The agency tests on the joined tables stand in the ON clauses, so a record that fails them
    // keeps its log entry and merely loses its profile. For PROFILE entries RecNo is itself the
    // profile number and needs no detour.
    return Select(QStringLiteral("p.Profile_LinkNo"),
                  QStringLiteral("left join Payment p on p.PaymentNo=c.RecNo and p.Agency_LinkNo=c.Agency_LinkNo "
                                 "left join Profile pr on pr.ProfileNo=p.Profile_LinkNo"),
                  viewed + QStringLiteral("c.FieldName='CK/CC No' and c.TableName='PAYMENT'") + common +
                      only("p.Profile_LinkNo")) +
           QStringLiteral(" union all ") +
           Select(QStringLiteral("c.RecNo"), QStringLiteral("left join Profile pr on pr.ProfileNo=c.RecNo"),
                  viewed + QStringLiteral("c.FieldName in ('CC No','CK/CC No') and c.TableName='PROFILE'") + common +
                      only("c.RecNo")) +
           QStringLiteral(" union all ") +
           Select(QStringLiteral("i.Client_LinkNo"),
                  QStringLiteral("left join Booking b on b.BookingNo=c.RecNo and b.Agency_LinkNo=c.Agency_LinkNo "
                                 "left join Invoice i on i.InvoiceNo=b.Invoice_LinkNo "
                                 "left join Profile pr on pr.ProfileNo=i.Client_LinkNo"),
                  viewed + QStringLiteral("c.FieldName='CC No' and c.TableName='BOOKING'") + common +
                      only("i.Client_LinkNo")) +
           QStringLiteral(" union all ") +
           Select(QStringLiteral("rc.Profile_LinkNo"),
                  QStringLiteral("left join RESCARDRESERVATION r on r.ReservationNo=c.RecNo "
                                 "and r.Agency_LinkNo=c.Agency_LinkNo "
                                 "left join ResCard rc on rc.ResCardNo=r.ResCard_LinkNo "
                                 "left join Profile pr on pr.ProfileNo=rc.Profile_LinkNo"),
                  viewed + QStringLiteral("c.FieldName='CK/CC No' and c.TableName='RESCARDRESERVATION'") + common +
                      only("rc.Profile_LinkNo"));
}

void TdmServerCCAudit::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    TModuleQuery &q = DetailQuery;
    q.SetSQL(ExpandMacros(PrepareQuery()));
    for (const char *name : {"FromDate", "ToDate"})
        if (q.HasParam(QString::fromLatin1(name)))
            q.SetParam(QString::fromLatin1(name), GetParamAsDateTime(QString::fromLatin1(name)));
    // Trimmed and upper-cased here, while the select compares c.LoginName just as the log holds
    // it.
    if (q.HasParam(QStringLiteral("UserName")))
        q.SetParam(QStringLiteral("UserName"), GetParamAsString(QStringLiteral("UserName")).trimmed().toUpper());
    if (q.HasParam(QStringLiteral("ClientNo")))
        q.SetParam(QStringLiteral("ClientNo"), GetParamAsLargeInt(QStringLiteral("ClientNo")));
    SetAgencyParam(q);
    OpenQuery(q, true);
    try {
        // Rows may give no result set at all, hence the null test before Eof.
        for (TQueryResultDataSet *r = q.Rows(); r && !r->Eof(); r->Next()) {
            DataSet.Append();
            for (int c = 0; c < int(std::size(kColumns)); ++c) {
                const TField *from = r->Fields(c);
                // Leaves the target field null; copying would turn a missing number into 0 and a
                // missing text into an empty one.
                if (from->IsNull())
                    continue;
                TField *to = DataSet.FieldByName(QString::fromLatin1(kColumns[c]));
                // Cuts to the declared width: of a 60-character old value the first 40 remain.
                if (to->DataType() == ftString)
                    to->SetAsString(from->AsString().left(to->Size()));
                else if (to->DataType() == ftDateTime)
                    to->SetAsDateTime(from->AsDateTime());
                else
                    to->SetAsLargeInt(from->AsLargeInt());
            }
            DataSet.Post();
            // Comes after Post, so if it raises, no half-filled row is open and the posted ones
            // are complete.
            CheckCancelQuery(DataSet.RecordCount());
        }
    } catch (...) {
        // An error between Append and Post leaves a row open; it is dropped and the query closed
        // before the exception travels on.
        if (DataSet.State() != dsBrowse)
            DataSet.Cancel();
        q.Close();
        throw;
    }
    q.Close();
    DataSet.First();
}
