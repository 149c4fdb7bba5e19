#pragma once

#include <QDateTime>

// The own server methods of the journal-entry business module. The server
// module implements them; its client module calls them in-process through
// this interface and over the transport by name.
class TdmServerNewJEMethods
{
public:
    virtual ~TdmServerNewJEMethods() = default;

    // The range and posting state of the latest entry of the type; raises
    // the refusal ("Record Not Found." and the like).
    virtual void CheckVoidJE(int JETypeNo, QDateTime &FromDate, QDateTime &ToDate, bool &IsPosted) = 0;
    virtual void VoidJE(int JETypeNo) = 0;
    // JERecNo -1: every pending entry up to AsOfDate. Returns their number.
    virtual int PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly, qint64 JERecNo) = 0;
};
