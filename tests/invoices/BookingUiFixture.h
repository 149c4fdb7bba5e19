#pragma once

#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/dataset/Field.h"

#include <QLineEdit>
#include <QtTest>

// An invoice client module with a new invoice of a type and one booking, for
// the booking screens offscreen.
namespace BookingUiFixture
{
inline std::unique_ptr<TDMLocalInvoice> NewInvoiceWithBooking(TSetupSession &S, const QString &InvoiceType)
{
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(S.Connection.get());
    inv->NewInvoice(InvoiceType, false);
    inv->MainQueryDataset()->Post();
    inv->BookingCDS().Append();
    inv->BookingCDS().Post();
    return inv;
}

inline QString Text(TDataSet &Ds, const char *Name)
{
    TField *f = Ds.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QStringLiteral("null") : f->AsString();
}

// The named columns of every row, "a/b" per row, rows joined by spaces.
inline QString Rows(TClientDataSet &Ds, const QList<const char *> &Names)
{
    QStringList rows;
    const int keep = Ds.RecNo();
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        QStringList cols;
        for (const char *n : Names)
            cols << Text(Ds, n);
        rows << cols.join(u'/');
    }
    if (keep > 0)
        Ds.SetRecNo(keep);
    return rows.join(u' ');
}

inline void Type(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    if (Text.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Delete);
    else
        QTest::keyClicks(Edit, Text);
}

// Types and commits (Enter) the text.
inline void Commit(QLineEdit *Edit, const QString &Text)
{
    Type(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Return);
}
} // namespace BookingUiFixture
