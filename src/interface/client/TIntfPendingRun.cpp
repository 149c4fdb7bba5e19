/*
 * Walks the converter's pending list row by row, handing each loaded record's text to the
 * processor and storing the outcome through the converter. Refresh has to fill the list before
 * Run. A record that cannot be loaded is stamped and passed over, while an exception in processing
 * cancels the processor and so ends the loop.
 */
#include "interface/client/TIntfPendingRun.h"

#include "interface/client/TDMLocalInterface.h"
#include "interface/client/TIntfProcessor.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

TIntfPendingRun::TIntfPendingRun(TDMLocalInterface &Converter, TIntfProcessor &Processor)
    : fConverter(Converter), fProcessor(Processor)
{
}

void TIntfPendingRun::Refresh(const QDateTime &After, qint32 ARCNo, bool IgnoreProcessed)
{
    fConverter.RunImportQuery(After, ARCNo, IgnoreProcessed, false);
}

int TIntfPendingRun::Run(int StartRow)
{
    TClientDataSet *rows = fConverter.MainQueryDataset();
    if (!rows || !rows->Active())
        return 0;
    // Must precede the loop: it clears a cancel left from an earlier pass, which would otherwise
    // stop this one at its first row.
    fProcessor.StartRun();
    int processed = 0;
    rows->First();
    for (int row = 0; row < StartRow && !rows->Eof(); ++row)
        rows->Next();
    for (; !rows->Eof() && !fProcessor.Cancelled(); rows->Next()) {
        const qint64 recNo = rows->FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
        const QDateTime stamp = rows->FieldByName(QStringLiteral("Time_Stamp"))->AsDateTime();
        QString text;
        try {
            // False means there is nothing to process; the row is neither counted nor reported to
            // AfterRecord.
            if (!fConverter.LoadInterfaceRecord(recNo, stamp, text))
                continue;
        } catch (const Exception &e) {
            const QString msg =
                e.Message() + QStringLiteral(" [") + rows->FieldByName(QStringLiteral("RecLoc"))->AsString() +
                QLatin1Char(']');
            fConverter.UpdateImportRec(recNo, msg);
            fProcessor.LogMsg(msg, TIntfProcessor::mtError, TIntfProcessor::mcGeneral);
            continue;
        }
        // Keeps the maximum, as the rows need not come in time order.
        if (!fLastTimeStamp.isValid() || stamp > fLastTimeStamp)
            fLastTimeStamp = stamp;
        const TField *source = rows->FindField(QStringLiteral("Source_RecNo"));
        // A list without the Source_RecNo column is treated like a null value: -1 is passed.
        const bool hasSource = source && !source->IsNull();
        bool done = false;
        try {
            done =
                fProcessor.ProcessRecord(text, rows->FieldByName(QStringLiteral("CRS"))->AsInteger(), recNo,
                                         hasSource, hasSource ? source->AsLargeInt() : -1);
            if (done) {
                // Its messages stored and the record removed in one save.
                fConverter.DeleteImportRec();
            } else {
                fConverter.UpdateImportRec(recNo, fProcessor.LastIgnoreMsg());
                fConverter.SaveInterfaceRecord();
            }
            ++processed;
        } catch (const Exception &e) {
            // Set aside with its processing time and the message (logged
            // first, so that the record's save stores it); the pass ends here.
            fProcessor.LogMsg(e.Message(), TIntfProcessor::mtError, TIntfProcessor::mcGeneral);
            fConverter.CancelInterfaceRecord();
            // The following continue still moves to the next row, but the loop test then sees the
            // cancel and stops.
            fProcessor.Cancel();
            continue;
        }
        if (AfterRecord)
            AfterRecord(recNo, done);
    }
    fConverter.SaveProcessingLog(fProcessor.LogLines().join(QStringLiteral("\r\n")));
    fConverter.SaveInterfaceRecord();
    return processed;
}
