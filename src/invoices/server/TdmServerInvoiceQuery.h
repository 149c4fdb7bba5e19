#pragma once

#include "framework/server/TRecNoChunkRuns.h"
#include "framework/server/TdmServerBaseQuery.h"

// Searches invoices by invoice, booking, agent, payment, client, vendor,
// reservation-card and user-defined-field criteria. The where list is built
// in InitQuery; PrepareQuery then lets the more selective side (invoice or
// booking) drive the join, by the weights the given criteria add.
class TdmServerInvoiceQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerInvoiceQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void InitQuery() override;
    QString PrepareQuery() override;
    bool BeforeRunQuery() override;
    void RunQuery() override;
    void RunQueryJSON(bool Inherited, QString &JSON) override;

    // State of the last built statement, for the screens' diagnostics and tests.
    bool InvoiceLevelQuery = false;
    bool BookingLevelQuery = false;
    bool BookingLeftJoin = true;
    bool InvoiceLeftJoin = true;
    qint32 BookingLevelIndexedQuery = 0;
    qint32 InvoiceLevelIndexedQuery = 0;
    // The booking numbers of bookingNo, run 1000 at a time.
    TRecNoChunkRuns BookingRecNos;

protected:
    // The list's rows in the run: the invoice query keeps one row per invoice.
    virtual QString MergeKeyField() const { return QStringLiteral("invoiceNo"); }
    bool Has(const QString &Name) { return !IsParamNull(Name); }
    bool HasText(const QString &Name) { return !GetParamAsString(Name).isEmpty(); }
    qint64 Int(const QString &Name) { return IsParamNull(Name) ? 0 : GetParamAsLargeInt(Name); }
    // DateRangeWhere over two request values.
    QString DateRange(const QString &Column, const QString &From, const QString &To, bool WholeDays = false);
    bool AddDateRangeWhere(const QString &Column, const QString &From, const QString &To);
    bool AddIntRangeWhere(const QString &Column, const QString &From, const QString &To);
    // A comparison of a text criterion, without regard to case; the column holds upper-case text when ColumnIsUpper.
    bool AddCompare(const QString &Column, const QString &ParamName, int CompareType, bool ColumnIsUpper,
                    bool IsBlob = false);
    int ComboOf(const QString &ComboName);
    // A checked list of numbers as bound values "Column in (...)"; nothing when empty.
    bool AddNumberListWhere(const QString &Column, const QString &ParamName);
    // The UDID condition, with Link naming the row it belongs to ("Invoice_LinkNo=I.InvoiceNo").
    void AddUDIDWhere(const QString &Link);
    // Whether the customer-relationship own-reservation-cards rule applies.
    bool OwnResCardsRule();
    void AddTicketConfirmWhere();
    // bookingNo as 64-bit numbers; "Invalid Integer Format: " for an item that is not one.
    void LoadBookingRecNos();

    QStringList FromSQL, JoinSQL, LeftJoinSQL;
    QString SelectFromLists();
};
