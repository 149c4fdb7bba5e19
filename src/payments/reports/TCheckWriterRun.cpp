/*
 * Walks the checks of the query and prints each one, either as raw text or through the report
 * engine. Both ways share the steps around printing: BeginCheck numbers the check and prepares its
 * data, AskAfterFirst may stop the run by an exception, and WriteBack stores the number in the
 * payment. The cursor of the main query dataset links them, so it must stay on the same check from
 * BeginCheck to WriteBack.
 */
#include "payments/reports/TCheckWriterRun.h"

#include "foundation/translation/TranslationManager.h"
#include "payments/reports/TCheckWriterRepRaw.h"
#include "payments/reports/TDMLocalCheckWriterChecks.h"
#include "payments/reports/TrmCheckWriter.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

QString TCheckWriterRun::CancelledMessage()
{
    return Translate::TranslationManager().LookupString(QStringLiteral("CheckPrintingCancelled"),
                                                        QStringLiteral("Check Printing Cancelled"));
}

QString TCheckWriterRun::FirstCheckQuestion()
{
    return Translate::TranslationManager().LookupString(QStringLiteral("ConfirmCheckPrinting"),
                                                        QStringLiteral("Did The First %STRCHECK% Print Correctly?"));
}

bool TCheckWriterRun::BeginCheck(int &Counter)
{
    TClientDataSet &check = *m_checks.GetMainQueryDataset();
    // The number goes into the dataset before Progress is called, so the status shows it.
    // StartCheckNo 1001 gives three checks the numbers 1001, 1002 and 1003.
    if (Numbering) {
        check.Edit();
        check.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(Counter);
        check.Post();
        ++Counter;
    }
    if (Progress && !Progress(check.FieldByName(QStringLiteral("CheckNo"))->AsString() + QLatin1Char(' ') +
                              check.FieldByName(QStringLiteral("Name"))->AsString()))
        return false;
    m_checks.PrepareCheck();
    return true;
}

void TCheckWriterRun::AskAfterFirst(int Index)
{
    // A missing ConfirmFirstCheck counts as No. The exception comes before WriteBack in both print
    // methods, so a first check that is turned down leaves its payment without the new number.
    if (PauseAfterFirst && Index == 0 && (!ConfirmFirstCheck || !ConfirmFirstCheck(FirstCheckQuestion())))
        throw Exception(CancelledMessage());
}

void TCheckWriterRun::WriteBack()
{
    if (!Numbering)
        return;
    TClientDataSet &check = *m_checks.GetMainQueryDataset();
    m_checks.UpdateCheckNo(check.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(),
                           int(check.FieldByName(QStringLiteral("CheckNo"))->AsLargeInt()));
}

int TCheckWriterRun::PrintRaw(TCheckWriterRepRaw &Raw)
{
    TClientDataSet &checks = *m_checks.GetMainQueryDataset();
    Raw.SetCheckWriterDM(&m_checks);
    Raw.InitPrinting();
    int counter = StartCheckNo, printed = 0;
    for (checks.First(); !checks.Eof(); checks.Next()) {
        if (!BeginCheck(counter))
            break;
        Raw.InitCheck();
        // Copies below 1 still print one.
        for (int copy = 0; copy < qMax(Copies, 1); ++copy)
            Raw.PrintCheck();
        // Out of the program before the question, and refused before the number is kept.
        Raw.EndCheck();
        AskAfterFirst(printed);
        WriteBack();
        ++printed;
    }
    // A cancel through Progress breaks out to here and returns the count so far; an exception
    // skips this and leaves the closing to Raw's destructor or next InitPrinting.
    Raw.DonePrinting();
    return printed;
}

int TCheckWriterRun::PrintGraphic(TrmCheckWriter &Report, bool Preview)
{
    TClientDataSet &checks = *m_checks.GetMainQueryDataset();
    Report.CheckWriterDM = &m_checks;
    Shown.clear();
    if (!Preview)
        Report.StartDocument();
    int counter = StartCheckNo, printed = 0;
    try {
        for (checks.First(); !checks.Eof(); checks.Next()) {
            if (!BeginCheck(counter))
                break;
            // A preview skips the question and WriteBack, so the numbers given by BeginCheck stay
            // in the dataset and do not reach the payments.
            if (Preview) {
                Report.StartDocument();
                Report.PrintOneCheck();
                Report.EndDocument();
                if (!Report.Documents.isEmpty())
                    Shown.append({Report.Documents.last(), checks.FieldByName(QStringLiteral("CheckNo"))->AsString(),
                                  checks.FieldByName(QStringLiteral("Name"))->AsString()});
                ++printed;
                continue;
            }
            for (int copy = 0; copy < qMax(Copies, 1); ++copy)
                Report.PrintOneCheck();
            // The first check goes to the printer before the question.
            if (PauseAfterFirst && printed == 0) {
                Report.EndDocument();
                AskAfterFirst(printed);
                // The checks that follow go into a document of their own.
                Report.StartDocument();
            }
            WriteBack();
            ++printed;
        }
    } catch (...) {
        // The document is ended on an error too, then the exception goes on to the caller.
        Report.EndDocument();
        throw;
    }
    Report.EndDocument();
    return printed;
}
