/*
 * Prints the log as one flat table without headings, turning the stored codes and times of each
 * entry into readable text. DefineTables first loads the translated category names into
 * CategoryItems, and the column callbacks then look up each row's category there by position.
 * CategoryNames supplies the same list to callers that need it without a report.
 */
#include "ledger/ui/reports/TrmDownloadProcessLog.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "foundation/translation/TranslationManager.h"
#include "ledger/ui/reports/TDMLocalInterfaceDownloadProcessLog.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmDownloadProcessLog)

namespace
{
QString CategoryListText()
{
    return Translate::TranslationManager().LookupString(
        QStringLiteral("StrInterfaceLogCategoryItemList"),
        QStringLiteral("General\nInvoice\nBooking\nSegment\nInterface\nTaxes\nVoid\nClient\nVendor\nAgent"));
}

QStringList Lines(const QString &Text)
{
    // The pair "\r\n" is replaced before the single "\r"; the other way round it would become two
    // line feeds, and the empty entry between them would shift the number of each later category.
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}
} // namespace

QStringList TrmDownloadProcessLog::CategoryNames()
{
    return Lines(CategoryListText());
}

void TrmDownloadProcessLog::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    CategoryItems.Parse(CategoryNames().join(QLatin1Char('\n')), QStringLiteral("\n"));
    if (!DMLocalLog)
        return;
    TClientDataSet *rows = DMLocalLog->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("DownloadProcessLog"), rows);
    t.PrintHeader = 0;
    t.PrintSubTotal = false;
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    // Used only while the table is being defined, so it may refer to the local t; the callbacks
    // that remain afterwards keep copies of what they need.
    const auto text = [&t](const char *Field, double Width) -> TReportTableColumn & {
        return t.AddColumn(QString::fromLatin1(Field), QString(), Width, {}, TTableColumnJustification::tcjLeft, false,
                           0.1, false, ftString, false);
    };
    // Date and 24-hour time fit the column's width in every output.
    // The values come from the row only, so the widths are read from them ahead of printing.
    auto computed = [&text](const char *Field, double Width, std::function<QString()> Value) -> TReportTableColumn & {
        TReportTableColumn &c = text(Field, Width);
        c.OnColumnSetFieldValue = [Value = std::move(Value)](TReportTable &, TReportTableColumn &, QString &V) {
            V = Value();
        };
        c.SizeFromValues = true;
        return c;
    };
    computed("Time_Stamp", 1.5, [rows] {
        const TField *stamp = rows->FieldByName(QStringLiteral("Time_Stamp"));
        // Stamped in UTC, read at the desk's clock.
        return stamp->IsNull() ? QString()
                               : TimeZoneFuncs::UTCToLocal(stamp->AsDateTime())
                                     .toString(TFormatSettings::Current().ShortDateFormat + QStringLiteral(" hh:mm"));
    }).Shrink = false;
    computed("Msg_Source", 0.7, [rows] {
        // Any source code other than 0 counts as processing.
        return rows->FieldByName(QStringLiteral("Msg_Source"))->AsLargeInt() != 0 ? QStringLiteral("Process")
                                                                                 : QStringLiteral("Download");
    });
    computed("Msg_Category", 0.8, [this, rows] {
        const TField *category = rows->FieldByName(QStringLiteral("Msg_Category"));
        // Null becomes -1 and so falls outside the list. The stored value counts from 0 but Field
        // counts from 1: in the default list, 0 reads field 1, General, and 9 reads field 10,
        // Agent, while 10 prints nothing.
        const qint64 value = category->IsNull() ? -1 : category->AsLargeInt();
        // Outside the list (below 0 or past its end) the category prints empty.
        return value >= 0 && value < CategoryItems.NumOfFlds() ? CategoryItems.Field(int(value) + 1) : QString();
    });
    t.AddWordWrapColumn(QStringLiteral("Msg"), QString(), 4, true);
}
