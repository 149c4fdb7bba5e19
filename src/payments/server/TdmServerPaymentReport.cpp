/*
 * Reads request values for the payment reports, with a default for those that are null, and turns
 * the date range and the remarks text into conditions on a column the derived provider names.
 */
#include "payments/server/TdmServerPaymentReport.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"

QString TdmServerPaymentReport::TextParam(const QString &Name)
{
    return IsParamNull(Name) ? QString() : GetParamAsString(Name);
}

qint64 TdmServerPaymentReport::NumberParam(const QString &Name, qint64 Missing)
{
    return IsParamNull(Name) ? Missing : GetParamAsLargeInt(Name);
}

void TdmServerPaymentReport::AddDateRangeWhere(const QString &Column)
{
    TSQLParamMap dates;
    for (const char *name : {"FromDate", "ToDate"}) {
        const QString n = QString::fromLatin1(name);
        QDateTime value;
        if (!IsParamNull(n)) {
            value = GetParamAsDateTime(n);
            // A year up to 1900 counts as no date, so 30 December 1899, the zero of a TDateTime,
            // does not become a lower or upper limit.
            if (!value.isValid() || value.date().year() <= 1900)
                value = QDateTime();
        }
        dates.Set(n, value);
    }
    AddWhere(SQLProcs::DateRangeWhere(Column, dates, QStringLiteral("FromDate"), QStringLiteral("ToDate"), false,
                                      DatabaseDM().DBType()));
}

void TdmServerPaymentReport::AddRemarksWhere(const QString &Column)
{
    const QString remarks = TextParam(QStringLiteral("Remarks"));
    if (remarks.isEmpty())
        return;
    // The text is bound, not written into the SQL. For "rent" the column's first 4 characters, in
    // upper case, are compared with RENT.
    GeneratedParams.insert(QStringLiteral("REMARKSSTART"), remarks.toUpper());
    AddWhere(QStringLiteral("Upper(substring(%1 from 1 for %2))=:REMARKSSTART").arg(Column).arg(remarks.size()));
}
