#pragma once

#include <QList>
#include <QString>

class TTextFile;

// Cuts an interface file into its records: a client-address line or a header
// line closes the record gathered so far when it has a header; lines after
// the last record's end that bring no header of their own are dropped.
class TInterfaceFileSplitter
{
public:
    struct TRecord
    {
        int IndexNo = 0;
        qint64 InvoiceNo = 0;
        qint32 ARCNo = 0;
        qint32 TranType = 0; // the invoice type, or 9 void, 8 update, 4 e-ticket refund
        QString RecLoc;
        QString Text; // the record's lines, each ended by CR LF
    };

    // Raises "'<text>' is not a valid integer value" for a header number
    // that is not one; then no record of the file is good.
    static QList<TRecord> Split(TTextFile &InFile);
};
