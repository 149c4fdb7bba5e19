/*
 * Reads payables of one agency, each as a master row with its journal entry lines nested beneath
 * it. GetData drives the work: BuildSQL turns the parameters into one statement, the rows of that
 * statement are folded into the nested dataset, and recurring templates (status 3) then get their
 * dates calculated. A list of payable numbers overrides the other filters; without one, Conditions
 * supplies the filters and the status flags choose the branches of the statement. Conditions and
 * BuildSQL share the WhereSQL member as a scratch list, so each clears it before building.
 */
#include "payments/server/TdmServerOperPayable.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "payments/server/PayableRecurrence.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerOperPayable)

namespace {
// Select list for both branches of the union, which must agree in column count and types. The
// placeholders are, in order, creation date, payable date, payment number and check number, the
// columns in which templates differ. PayableNo and IndexNo must stay first and third, because the
// final Order By refers to them by position.
const QString kColumns = QStringLiteral(
    "P.PayableNo, %1 CreationDate, JD.IndexNo, %2 PayableDate, P.Amount, P.Code, P.JERecord_LinkNo, "
    "(select Name from Profile where ProfileNo=P.Profile_LinkNo) Name, P.Remarks, P.Profile_LinkNo, "
    "P.PayableStatus_LinkNo, P.PayeeName, %3 PaymentNo, %4 CheckNo, JD.GL_LinkNo, JD.DebitAmount, JD.CreditAmount, "
    "JD.Remarks JDRemarks, JD.Branch_LinkNo, P.RecurCreationDate, P.RecurPayableDate, "
    "(select GLName from GL where GLNo=JD.GL_LinkNo and Agency_LinkNo=P.Agency_LinkNo) GLName ");
// A left join keeps a payable that has no journal lines; its line columns are then null.
const QString kLines = QStringLiteral("Left Join JEDtl JD On JD.JERecord_LinkNo=P.JERecord_LinkNo ");
} // namespace

void TdmServerOperPayable::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("PayableNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CreationDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("PayableDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Code"), ftString, 10);
    FieldDefs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 80);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PayableStatus_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("PayeeName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CheckNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("RecurCreationDate"), ftString, 30);
    FieldDefs.Add(QStringLiteral("RecurPayableDate"), ftString, 30);
    // The nested field's name must match the detail name GetData passes to
    // ProcessMasterDetailQuery, and its children match the column aliases in kColumns. JDRemarks
    // is aliased there because the payable has a Remarks column of its own.
    TFieldDefs &lines = FieldDefs.Add(QStringLiteral("JEDtlQuery"), ftDataSet).ChildDefs();
    lines.Add(QStringLiteral("GL_LinkNo"), ftInteger);
    lines.Add(QStringLiteral("DebitAmount"), ftLargeint);
    lines.Add(QStringLiteral("CreditAmount"), ftLargeint);
    lines.Add(QStringLiteral("JDRemarks"), ftString, 512);
    lines.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    lines.Add(QStringLiteral("GLName"), ftString, 40);
    lines.Add(QStringLiteral("IndexNo"), ftInteger);
}

void TdmServerOperPayable::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftString, QStringLiteral("PayableList"));
    for (const char *name : {"CreateDateFrom", "CreateDateTo", "PayableDateFrom", "PayableDateTo"})
        Params.CreateParam(ftDateTime, QString::fromLatin1(name));
    Params.CreateParam(ftString, QStringLiteral("PayableCode"));
    Params.CreateParam(ftLargeint, QStringLiteral("PayableProfileNo"));
    Params.CreateParam(ftString, QStringLiteral("PayableRemarks"));
    Params.CreateParam(ftInteger, QStringLiteral("PayableRemarksCond"));
    Params.CreateParam(ftString, QStringLiteral("PayableGroup"));
    for (const char *name : {"StatusToBePaid", "StatusPaid", "StatusRecurring"})
        Params.CreateParam(ftBoolean, QString::fromLatin1(name));
    Params.CreateParam(ftLargeint, QStringLiteral("PayableNo"));
}

bool TdmServerOperPayable::Flag(const QString &Name)
{
    // An unset flag counts as false.
    return !IsParamNull(Name) && GetParamAsBoolean(Name);
}

// A date of 0 (an empty edit) is an open end.
bool TdmServerOperPayable::DateGiven(const QString &Name)
{
    // The zero date is 30 December 1899, a valid date, so the validity test alone would let it
    // through as a real limit. The year test drops it, while 1 January 1900 still counts as given.
    return !IsParamNull(Name) && GetParamAsDateTime(Name).isValid() && GetParamAsDateTime(Name).date().year() > 1899;
}

// Builds the filters that both branches of the union share, so they may refer only to the
// payable's alias P, not to the payment joined in one branch.
QStringList TdmServerOperPayable::Conditions()
{
    WhereSQL.clear();
    TSQLParamMap dates;
    for (const char *n : {"CreateDateFrom", "CreateDateTo", "PayableDateFrom", "PayableDateTo"}) {
        const QString name = QString::fromLatin1(n);
        // An open end is stored as null rather than left out. With only CreateDateFrom given,
        // CreateDateTo is present but null.
        dates.Set(name, DateGiven(name) ? QVariant(GetParamAsDateTime(name)) : QVariant());
    }
    const auto dbType = DatabaseDM().DBType();
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("P.CreationDate"), dates, QStringLiteral("CreateDateFrom"),
                                      QStringLiteral("CreateDateTo"), true, dbType));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("P.PayableDate"), dates, QStringLiteral("PayableDateFrom"),
                                      QStringLiteral("PayableDateTo"), true, dbType));
    const int compare = IsParamNull(QStringLiteral("PayableRemarksCond")) ? 0 : GetParamAsInteger(QStringLiteral("PayableRemarksCond"));
    // The blank and not-blank comparisons need no text, so they apply even when PayableRemarks is
    // empty; other comparisons are skipped then.
    if (compare != 0 && (!GetParamAsString(QStringLiteral("PayableRemarks")).isEmpty() || compare == SQLProcs::scBlank ||
                         compare == SQLProcs::scNotBlank))
        AddStringCompareWhere(QStringLiteral("P.Remarks"), QStringLiteral("PayableRemarks"), false, true, false, compare);
    if (!IsParamNull(QStringLiteral("PayableProfileNo")) && GetParamAsLargeInt(QStringLiteral("PayableProfileNo")) >= 1)
        AddWhere(QStringLiteral("P.Profile_LinkNo=:PayableProfileNo"));
    if (!GetParamAsString(QStringLiteral("PayableCode")).isEmpty())
        AddWhere(QStringLiteral("upper(P.Code)=upper(:PayableCode)"));
    if (!GetParamAsString(QStringLiteral("PayableGroup")).isEmpty())
        AddStringCompareWhere(QStringLiteral("P.PayableGroup"), QStringLiteral("PayableGroup"), false, true, false,
                              SQLProcs::scStartingWith);
    QStringList list = WhereSQL;
    // Empty entries are dropped so that none reaches WhereClause as a condition.
    list.removeAll(QString());
    return list;
}

QString TdmServerOperPayable::BuildSQL(bool &Templates)
{
    // Must come before any condition is built, so that a repeated call does not start with
    // parameters generated for the previous statement.
    GeneratedParams.clear();
    // Added to each branch, the one by list included, so a listed number belonging to another
    // agency returns no row.
    const QString agency = QStringLiteral("P.Agency_LinkNo=:AgencyNo");
    const bool byList = !GetParamAsString(QStringLiteral("PayableList")).trimmed().isEmpty();
    const bool toBePaid = Flag(QStringLiteral("StatusToBePaid")), paid = Flag(QStringLiteral("StatusPaid")),
               recurring = Flag(QStringLiteral("StatusRecurring"));
    const QStringList conditions = byList ? QStringList() : Conditions();
    QString sql;
    // Tells GetData whether dates must be calculated. A template fetched by its number leaves this
    // false and shows its stored dates.
    Templates = !byList && recurring;
    if (Templates) {
        QStringList where = conditions;
        where << agency << QStringLiteral("P.PayableStatus_LinkNo=3");
        // Templates have no dates or payment to show yet. The nulls are cast so that their types
        // match the other branch of the union.
        sql = QStringLiteral("Select ") +
              kColumns.arg(QStringLiteral("cast(null as timestamp)"), QStringLiteral("cast(null as timestamp)"),
                           QStringLiteral("cast(null as bigint)"), QStringLiteral("cast(null as bigint)")) +
              QStringLiteral("From Payable P ") + kLines + SQLProcs::WhereClause(where, QStringLiteral("And"));
    }
    // Skipped only when recurring is the sole flag set and no list is given. With no flags at all
    // it runs and returns everything whose status differs from 3.
    if (byList || toBePaid || paid || !recurring) {
        QStringList where;
        if (byList) {
            // Every number is bound; a text that is no number is refused.
            WhereSQL.clear();
            AddListParamWhere(QStringLiteral("P.PayableNo"), QStringLiteral("PayableList"), QString(), false, false, false);
            where = WhereSQL;
        } else {
            where = conditions;
            // StatusToBePaid selects 1 and StatusPaid selects 2, so with StatusRecurring also set
            // the two branches cannot return the same payable.
            if (toBePaid && paid)
                where << QStringLiteral("P.PayableStatus_LinkNo in (1,2)");
            else if (toBePaid)
                where << QStringLiteral("P.PayableStatus_LinkNo=1");
            else if (paid)
                where << QStringLiteral("P.PayableStatus_LinkNo=2");
            else
                where << QStringLiteral("P.PayableStatus_LinkNo<>3");
        }
        where << agency;
        // Union All is enough because the branches select different statuses.
        if (!sql.isEmpty())
            sql += QStringLiteral(" Union All ");
        // The payment is left joined, so an unpaid payable stays in the result with null payment
        // and check numbers.
        sql += QStringLiteral("Select ") +
               kColumns.arg(QStringLiteral("P.CreationDate"), QStringLiteral("P.PayableDate"),
                            QStringLiteral("cast(PA.PaymentNo as bigint)"), QStringLiteral("cast(PA.CheckNo as bigint)")) +
               QStringLiteral("From Payable P Left Join Payment PA On PA.PaymentNo=P.Payment_LinkNo ") + kLines +
               SQLProcs::WhereClause(where, QStringLiteral("And"));
    }
    // Keeps the lines of one payable together and in IndexNo order. Payable 7 with three lines
    // arrives as three adjacent rows.
    return sql + QStringLiteral(" Order By 1, 3");
}

void TdmServerOperPayable::EvaluateTemplateDates(TClientDataSet &DataSet)
{
    // The status column is passed along because the dataset can hold templates and ordinary
    // payables together.
    PayableRecurrence::DateRecurringRows(DataSet, QStringLiteral("PayableStatus_LinkNo"), QStringLiteral("CreationDate"),
                                         QStringLiteral("RecurCreationDate"), QStringLiteral("PayableDate"),
                                         QStringLiteral("RecurPayableDate"));
}

void TdmServerOperPayable::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    bool templates = false;
    const QString sql = BuildSQL(templates);
    // Rows are grouped by PayableNo, the payable's columns going to the master and the line
    // columns to JEDtlQuery. The template dates can be worked out only after this, since they are
    // calculated on the loaded rows.
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("PayableNo"), {QStringLiteral("JEDtlQuery")},
                             QString(), true, true, 0, 0, 0, nullptr, true);
    if (templates)
        EvaluateTemplateDates(DataSet);
}
