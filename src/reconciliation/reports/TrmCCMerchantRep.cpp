/*
 * Lists card payments with date, card, payee, amount and remarks in one table over the data
 * module's rows. DefineTables only describes the columns; the rewind to the first row and the
 * reshaping of the expiry date happen in callbacks during printing. The data module must therefore
 * be set beforehand and outlive the print, and without it no table is added.
 */
#include "reconciliation/reports/TrmCCMerchantRep.h"

#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalCCMerchantRep.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"

VESKO_REGISTER_REPORT_CLASS(TrmCCMerchantRep)

void TrmCCMerchantRep::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalCCMerchantRep)
        return;
    TClientDataSet *rows = DMLocalCCMerchantRep->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("Chart"), rows);
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    const auto text = [&t](const char *Field, const char *Heading, double Width) -> TReportTableColumn & {
        return t.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                           TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    };
    t.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Date"), 0.7);
    text("CCCode", "Type", 0.3);
    text("CkCCNoMasked", "Credit Card No", 1.2);
    // The returned column gets its callback at once. A four-character value is split in the
    // middle, "1227" becoming "12/27"; a value of another length, such as "12/27" itself or an
    // empty one, prints trimmed but otherwise unchanged.
    text("ExpDate", "Exp", 0.4).OnColumnSetFieldValue = [rows](TReportTable &, TReportTableColumn &, QString &Value) {
        const QString e = rows->FieldByName(QStringLiteral("ExpDate"))->AsString().trimmed();
        Value = e.size() == 4 ? e.left(2) + QLatin1Char('/') + e.mid(2) : e;
    };
    t.AddIntegerColumn(QStringLiteral("PaymentNo"), QStringLiteral("Pymt No"), 0.6);
    text("Name", "Payee/Payor", 1);
    t.AddCurrencyColumn(QStringLiteral("Amount"), QStringLiteral("Amount"), 0.8, true);
    // The one heading here that goes through the translation lookup; the others are fixed text.
    t.AddWordWrapColumn(QStringLiteral("Remarks"),
                        Translate::TranslationManager().LookupString(QStringLiteral("StrRemarks"),
                                                                     QStringLiteral("Remarks")),
                        1.8, true);
}
