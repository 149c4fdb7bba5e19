#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class TDMLocalInterface;
class TIntfProcessor;

// One pass over the converter's pending records without a window: each
// record is loaded and locked, processed, and then removed when done or
// stamped with its message and left pending. A record held by another
// workstation is passed over; an error while processing sets the record
// aside and ends the pass. The log of the pass is stored as a processing
// log with the last save.
class TIntfPendingRun
{
public:
    TIntfPendingRun(TDMLocalInterface &Converter, TIntfProcessor &Processor);

    // Asks for the records after After (null: all) of ARCNo (-1: all);
    // IgnoreProcessed leaves out records processed once before.
    void Refresh(const QDateTime &After, qint32 ARCNo, bool IgnoreProcessed);
    // Processes the listed records from row StartRow (0: the first) to the
    // end of the list; the number processed.
    int Run(int StartRow = 0);

    // After each record processed: its record number and whether it is done
    // (it left the pending list). It must not raise: the record is stored
    // already.
    std::function<void(qint64 RecNo, bool Done)> AfterRecord;

    // The newest time stamp of a record loaded so far.
    QDateTime LastTimeStamp() const { return fLastTimeStamp; }

private:
    TDMLocalInterface &fConverter;
    TIntfProcessor &fProcessor;
    QDateTime fLastTimeStamp;
};
