/*
 * Lets the base resolve a merge field first, then overwrites the value for the names known here;
 * "Agency Title 1" to "Agency Title 5" read titles[0] to titles[4].
 */
#include "reporting/reports/TrmBaseKDVReport.h"

void TrmBaseKDVReport::ProcessField(const QString &FieldName, QString &FieldValue)
{
    TrmBaseReport::ProcessField(FieldName, FieldValue);
    const QString titles[] = {RepTitle1, RepTitle2, RepTitle3, RepTitle4, RepTitle5};
    for (int i = 0; i < 5; ++i)
        if (FieldName == QStringLiteral("Agency Title %1").arg(i + 1))
            FieldValue = titles[i];
    if (FieldName == QLatin1String("Login"))
        FieldValue = GlobalUserName;
    else if (FieldName == QLatin1String("Alias"))
        FieldValue = GlobalAlias;
}
