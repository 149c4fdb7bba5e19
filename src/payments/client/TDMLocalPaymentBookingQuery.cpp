/*
 * Brings a payment's application list up to date with re-read rows while keeping two running
 * totals in step. RefreshReapply queries the listed rows one key at a time and leaves the results
 * together in the refresh dataset. RefreshRecords then uses that dataset up: matches update the
 * list, leftovers are appended, and it is closed. The refresh dataset must therefore be filled
 * before the merge; a list row in scope without a match there is deleted.
 */
#include "payments/client/TDMLocalPaymentBookingQuery.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPaymentBookingQuery, "")

namespace {
qint64 Amount(TDataSet &Ds, const char *Name)
{
    TField *f = Ds.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}

// Driven by the target's fields: a column missing from the source keeps its value, and a null in
// the source clears the target.
void CopyRow(TDataSet &From, TDataSet &To, const QStringList &Except)
{
    for (int i = 0; i < To.FieldCount(); ++i) {
        TField *target = To.Fields(i);
        if (Except.contains(target->FieldName(), Qt::CaseInsensitive))
            continue;
        if (TField *source = From.FindField(target->FieldName()))
            target->SetValue(source->IsNull() ? QVariant() : source->Value());
    }
}
} // namespace

// The totals are adjusted, not recomputed, so the caller must pass in the current ones. InvoiceNo
// wins when both numbers are nonzero.
void TDMLocalPaymentBookingQuery::RefreshRecords(qint64 InvoiceNo, qint64 BookingNo, qint64 &BookingTotal,
                                                 qint64 &TotalApplied)
{
    TClientDataSet *main = GetMainQueryDataset();
    if (!main || !main->Active())
        return;
    TClientDataSet &refresh = RefreshQueryDataset();
    main->MergeChangeLog();
    const QString previousIndex = main->IndexFieldNames();
    main->SetIndexFieldNames(QStringLiteral("InvoiceNo;BookingNo"));
    main->SetFiltered(false);
    main->SetFilter(QString());
    if (InvoiceNo != 0) {
        main->SetFilter(QStringLiteral("InvoiceNo=%1").arg(InvoiceNo));
        main->SetFiltered(true);
    } else if (BookingNo != 0) {
        main->SetFilter(QStringLiteral("BookingNo=%1").arg(BookingNo));
        main->SetFiltered(true);
    }
    if (refresh.Active())
        refresh.SetIndexFieldNames(QStringLiteral("InvoiceNo;BookingNo"));
    // Marked first, worked after: a delete moves the cursor.
    std::vector<TClientDataSet::TBookmark> rows;
    for (main->First(); !main->Eof(); main->Next())
        rows.push_back(main->GetBookmark());
    std::vector<TClientDataSet::TBookmark> gone;
    for (TClientDataSet::TBookmark b : rows) {
        main->GotoBookmark(b);
        // Taken out before the lookup, so a row that turns out to be gone needs no further
        // correction.
        BookingTotal -= Amount(*main, "OpenAmount");
        TotalApplied -= Amount(*main, "AppliedAmount");
        TField *booking = main->FieldByName(QStringLiteral("BookingNo"));
        const QVariant bookingNo = booking->IsNull() ? QVariant() : booking->Value();
        const bool found = refresh.Active() &&
                           refresh.Locate(QStringLiteral("InvoiceNo;BookingNo"),
                                          QVariantList{main->FieldByName(QStringLiteral("InvoiceNo"))->Value(), bookingNo});
        if (!found) {
            gone.push_back(b);
            continue;
        }
        main->Edit();
        // These two fields hold what was applied in the list, so the re-read row must not
        // overwrite them.
        CopyRow(refresh, *main, {QStringLiteral("PayStatus"), QStringLiteral("AppliedAmount")});
        // An item applied in full follows its new open amount.
        if (!booking->IsNull() && main->FieldByName(QStringLiteral("PayStatus"))->AsString() == QLatin1String("C"))
            main->FieldByName(QStringLiteral("AppliedAmount"))->SetValue(Amount(refresh, "OpenAmount"));
        main->Post();
        // Used rows are removed, so what remains after the loop is new to the list.
        refresh.Delete();
        BookingTotal += Amount(*main, "OpenAmount");
        TotalApplied += Amount(*main, "AppliedAmount");
    }
    for (TClientDataSet::TBookmark b : gone) {
        main->GotoBookmark(b);
        main->Delete();
    }
    if (refresh.Active()) {
        for (refresh.First(); !refresh.Eof(); refresh.Next()) {
            main->Append();
            CopyRow(refresh, *main, {});
            main->Post();
            BookingTotal += Amount(refresh, "OpenAmount");
        }
        refresh.Close();
    }
    main->SetIndexFieldNames(previousIndex);
}

void TDMLocalPaymentBookingQuery::RefreshReapply(int ProfileType)
{
    TClientDataSet *main = GetMainQueryDataset();
    if (!main || !main->Active())
        return;
    // A row with a booking is re-read by BookingNo, one without by its InvoiceNo.
    std::vector<std::pair<QString, qint64>> keys;
    for (main->First(); !main->Eof(); main->Next()) {
        TField *booking = main->FieldByName(QStringLiteral("BookingNo"));
        keys.emplace_back(booking->IsNull() ? QStringLiteral("InvoiceNo") : QStringLiteral("BookingNo"),
                          booking->IsNull() ? main->FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt()
                                            : booking->AsLargeInt());
    }
    // Rows are gathered here because each query run reuses the same refresh dataset.
    std::vector<QVariantList> found;
    QStringList names;
    for (const auto &[name, value] : keys) {
        PrepareRefreshQuery();
        RefreshParams().ParamByName(QStringLiteral("ProfileType")).SetValue(QString::number(ProfileType));
        RefreshParams().ParamByName(name).SetValue(value);
        RunRefreshQuery();
        TClientDataSet &refresh = RefreshQueryDataset();
        if (!refresh.Active() || refresh.IsEmpty())
            continue;
        // One row per key: just the first result row is kept.
        refresh.First();
        QVariantList row;
        names.clear();
        for (int i = 0; i < refresh.FieldCount(); ++i) {
            names << refresh.Fields(i)->FieldName();
            row << (refresh.Fields(i)->IsNull() ? QVariant() : refresh.Fields(i)->Value());
        }
        found.push_back(row);
    }
    TClientDataSet &refresh = RefreshQueryDataset();
    if (!refresh.Active())
        return;
    // Clears the last query's rows but keeps the columns, so its row is not present twice.
    refresh.EmptyDataSet();
    for (const QVariantList &row : found) {
        refresh.Append();
        // Values pair with names by position, so the runs must return the same columns in the same
        // order.
        for (int i = 0; i < names.size() && i < row.size(); ++i)
            refresh.FieldByName(names[i])->SetValue(row[i]);
        refresh.Post();
    }
}
