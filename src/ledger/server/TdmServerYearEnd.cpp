/*
 * Checks that a date may close a year and then selects the income-statement balances to be closed
 * as of that date. PrepareQuery runs the checks in turn, each ending the request with its own
 * message, and returns the balance select once all have passed. CalculateYearEndDefault proposes a
 * date from the same entries. LatestDate and Exists share the query m_check and close it before
 * they return, so they can be called one after the other but not while the other's rows are still
 * being read.
 */
#include "ledger/server/TdmServerYearEnd.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/FormatSettings.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerYearEnd)

void TdmServerYearEnd::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("GLNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("GLBranchNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Balance"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PostRule"), ftInteger);
}

void TdmServerYearEnd::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("CreationDate"));
}

QString TdmServerYearEnd::IncomeStatementRange()
{
    // Two scalar subselects fill the procedure's lowest and highest account arguments. With
    // categories of 4000 to 4999 and 5000 to 8999 the range is 4000 to 8999. The SQL that takes
    // this in must have :AgencyNo bound.
    return QStringLiteral("(select min(minglno) from glcategory where cat_type>=4 and agency_linkno=:AgencyNo), "
                          "(select max(maxglno) from glcategory where cat_type>=4 and agency_linkno=:AgencyNo)");
}

// True when the select returns at least one row; its columns are not read. The caller's SQL has to
// name :AgencyNo itself, as it is bound here but not added to the text.
bool TdmServerYearEnd::Exists(const QString &Sql, const QVariantMap &Params)
{
    m_check.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        m_check.SetParam(it.key(), it.value());
    SetAgencyParam(m_check);
    LogQueryStart(m_check);
    LogQueryParams(m_check);
    OpenQuery(m_check, false);
    const bool found = !m_check.Eof();
    m_check.Close();
    return found;
}

QDate TdmServerYearEnd::LatestDate(int JEType)
{
    m_check.SetSQL(QStringLiteral("Select max(creationdate) MaxDate from JE Where JEType_LinkNo=:JEType and "
                                  "Agency_LinkNo=:AgencyNo"));
    m_check.SetParam(QStringLiteral("JEType"), JEType);
    SetAgencyParam(m_check);
    LogQueryStart(m_check);
    OpenQuery(m_check, false);
    QDate result;
    // An aggregate without group by returns one row even when no entry matches, with a null
    // maximum. The null test is therefore what tells "no entries" apart and leaves the date
    // invalid.
    if (!m_check.Eof()) {
        TField *f = m_check.Rows()->FieldByName(QStringLiteral("MaxDate"));
        if (!f->IsNull())
            result = f->AsDateTime().date();
    }
    m_check.Close();
    return result;
}

QDateTime TdmServerYearEnd::CalculateYearEndDefault()
{
    const QString action = QStringLiteral("CalculateYearEndDefault");
    GrabDatabaseConnection(action);
    QDate result;
    try {
        // Type 2 is the end of period and type 3 the year end. With a last year end on 31 December
        // and no end of period, the proposal is 31 December of the next year.
        result = LatestDate(2);
        if (!result.isValid()) {
            const QDate yearEnd = LatestDate(3);
            // addMonths keeps the day or takes the month's last one.
            if (yearEnd.isValid())
                result = yearEnd.addMonths(12);
        }
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return result.isValid() ? QDateTime(result, QTime(0, 0)) : QDateTime();
}

QString TdmServerYearEnd::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    const QDate date = GetParamAsDateTime(QStringLiteral("CreationDate")).date();
    if (!date.isValid())
        throw Exception(QStringLiteral("Year-End date must be specified."));
    const QVariantMap onDate{{QStringLiteral("CreationDate"), date}};

    // The same day as the last year end is refused too. LatestDate does not look at PostDate, so
    // an unposted year end counts as well.
    const QDate lastYearEnd = LatestDate(3);
    if (lastYearEnd.isValid() && date <= lastYearEnd)
        throw Exception(QStringLiteral("Specified date is not later than the latest Year-End date.The last Year-End "
                                       "date is ") +
                        lastYearEnd.toString(TFormatSettings::Current().ShortDateFormat) + QStringLiteral("."));
    // An agency without any end of period skips this check. As soon as one exists, posted or not,
    // the date must be that of a posted one.
    if (LatestDate(2).isValid() &&
        !Exists(QStringLiteral("Select CreationDate from JE Where JEType_LinkNo=2 and PostDate is not null and "
                               "CreationDate=:CreationDate and Agency_LinkNo=:AgencyNo"),
                onDate))
        throw Exception(QStringLiteral("Date of Year-End does not match any posted End Of Period. Either adjust "
                                       "Year-End date or ensure End Of Periods have been posted."));
    // Entries on the date itself block the year end as well. Types 4 and 5, recurring and budget
    // entries, do not.
    if (Exists(QStringLiteral("Select JERecordNo from JE Where JEType_LinkNo In (1,2,3) and PostDate Is Null and "
                              "CreationDate<=:CreationDate and Agency_LinkNo=:AgencyNo"),
               onDate))
        throw Exception(QStringLiteral("Unposted Journal Entries Exist Prior To Year-End Date."));

    GeneratedParams.insert(QStringLiteral("YEARENDDATE"), date);
    // Read per request: the setting may have changed since the login.
    const bool multi = DatabaseDM().GetGlobalSetting(29).trimmed() == QLatin1String("3");
    // With setting 29 at "3" each account gives one row per branch, those without a branch first.
    // Otherwise the branch column is a typed null, so the result has the same fields either way.
    // Sums of 12000 and 2000 give a balance of 10000; accounts that come to zero are left out.
    return QStringLiteral("Select B.GLNo, ") +
           (multi ? QStringLiteral("B.GLBranchNo") : QStringLiteral("cast(NULL as Integer) GLBranchNo")) +
           QStringLiteral(", cast(Sum(B.Balance)-sum(B.JDAmountSum) as bigint) Balance, GC.PostRule "
                          "from BalanceSheetAsOf1(cast(:YearEndDate as date), 'N', ") +
           IncomeStatementRange() +
           QStringLiteral(", 'N', NULL, :AgencyNo) B "
                          "join GLCategory GC On B.GLNo Between GC.MinGLNo and GC.MaxGLNo and "
                          "GC.Agency_LinkNo=:AgencyNo group by B.GLNo, ") +
           (multi ? QStringLiteral("B.GLBranchNo, ") : QString()) +
           QStringLiteral("GC.PostRule having sum(B.Balance)-sum(B.JDAmountSum)<>0 order by B.GLNo") +
           (multi ? QStringLiteral(", coalesce(B.GLBranchNo, -1)") : QString());
}
