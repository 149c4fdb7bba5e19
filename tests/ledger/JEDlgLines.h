/*
 * Flattens a journal-entry window's lines into one string that a test can compare, moving the
 * window's own dataset cursor and leaving it at the end.
 */
#pragma once

#include "ledger/ui/TfmJEDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QStringList>

// GL:branch:debit:credit of a journal-entry window's lines, in list order,
// joined with commas; "-" for no branch.
inline QString JEDlgLines(TfmJEDlg &D)
{
    QStringList out;
    TClientDataSet &l = D.Lines();
    for (l.First(); !l.Eof(); l.Next()) {
        TField *br = l.FieldByName(QStringLiteral("branch_LinkNo"));
        TField *dr = l.FieldByName(QStringLiteral("debitAmount"));
        TField *cr = l.FieldByName(QStringLiteral("creditAmount"));
        // A null amount prints as 0: account 1200 without branch, debit 500, gives 1200:-:500:0.
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(l.FieldByName(QStringLiteral("GL_LinkNo"))->AsString(),
                        br->IsNull() ? QStringLiteral("-") : br->AsString())
                   .arg(dr->IsNull() ? 0 : dr->AsLargeInt())
                   .arg(cr->IsNull() ? 0 : cr->AsLargeInt());
    }
    return out.join(QLatin1Char(','));
}
