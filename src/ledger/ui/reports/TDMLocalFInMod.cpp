/*
 * Turns the server's financial row into the tables and totals of the financial modeling report.
 * RunQuery binds the nested revenue and expense rows, sums them into the public totals, and then
 * fills two datasets built in memory from those totals and from counts on the master row. The
 * order matters: the fill methods read the totals, so they run last. Averages all go through Per,
 * which gives null where there is nothing to divide by.
 */
#include "ledger/ui/reports/TDMLocalFInMod.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/money/MoneyMath.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalFInMod, "")

TDMLocalFInMod::TDMLocalFInMod(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_revenue(std::make_unique<TVESKOClientDataSet>()),
      m_expense(std::make_unique<TVESKOClientDataSet>()), m_expenseSummary(std::make_unique<TVESKOClientDataSet>()),
      m_management(std::make_unique<TVESKOClientDataSet>())
{
    // These two datasets have no server source: their fields are defined once here and
    // CreateDataSet opens them empty, so that each query has only to replace the rows.
    TFieldDefs &summary = m_expenseSummary->FieldDefs();
    summary.Add(QStringLiteral("ExpType"), ftString, 40);
    summary.Add(QStringLiteral("TotalExpenses"), ftLargeint);
    summary.Add(QStringLiteral("PerInvoice"), ftLargeint);
    m_expenseSummary->CreateDataSet();
    TFieldDefs &management = m_management->FieldDefs();
    management.Add(QStringLiteral("Category"), ftString, 40);
    for (const char *name : {"Total", "PerEmployee", "PerCRT", "PerSquareFoot", "PerSalesEmployee"})
        management.Add(QString::fromLatin1(name), ftLargeint);
    m_management->CreateDataSet();
}

TDMLocalFInMod::~TDMLocalFInMod()
{
    // Just the two nested views are detached; the in-memory datasets were never bound to a field.
    m_revenue->SetDataSetField(nullptr);
    m_expense->SetDataSetField(nullptr);
}

// Without an active, non-empty main dataset every figure reads as 0, which Per in turn answers
// with null when it is used as a divisor.
qint64 TDMLocalFInMod::Master(const char *Field)
{
    TClientDataSet *main = GetMainQueryDataset();
    if (!main || !main->Active() || main->IsEmpty())
        return 0;
    return main->FieldByName(QString::fromLatin1(Field))->AsLargeInt();
}

// Works in whole units: 1000 over 3 gives 333, 5 over 2 gives 3 and -5 over 2 gives -3. For a
// divisor of 0 the result is a null typed as a 64-bit integer, which keeps "no average" apart from
// a true average of 0.
QVariant TDMLocalFInMod::Per(qint64 Amount, qint64 Divisor)
{
    if (Divisor == 0)
        return QVariant(QMetaType(QMetaType::LongLong));
    return Money::MulDiv(Amount, 1, Divisor, TMoneyRounding::HalfAwayFromZero);
}

void TDMLocalFInMod::RunQuery()
{
    // The nested views are let go before the rows they show are replaced.
    m_revenue->SetDataSetField(nullptr);
    m_expense->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    main->First();
    for (auto [view, name] : {std::pair{m_revenue.get(), "RevenueCDS"}, std::pair{m_expense.get(), "ExpenseCDS"}}) {
        view->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QString::fromLatin1(name))));
        view->SetIndexFieldNames(QStringLiteral("CategoryNo"));
    }
    // The totals are members that outlive a query, so a second run would add to the first one's
    // sums without this reset.
    TotalSales = TotalComm = TotalBookings = TotalFixedExp = TotalVarExp = 0;
    const auto cents = [](TClientDataSet &Rows, const char *Field) {
        return Rows.FieldByName(QString::fromLatin1(Field))->AsLargeInt();
    };
    for (m_revenue->First(); !m_revenue->Eof(); m_revenue->Next()) {
        TotalSales = Money::Add(TotalSales, cents(*m_revenue, "TotalSales"));
        // Commission is what is left of the sales after their cost: sales of 100000 cents with a
        // cost of 92000 add 8000.
        TotalComm = Money::Add(TotalComm,
                               Money::Subtract(cents(*m_revenue, "TotalSales"), cents(*m_revenue, "TotalCostOfSales")));
        // A count of bookings, not an amount, hence the plain addition.
        TotalBookings += cents(*m_revenue, "BookingCount");
    }
    for (m_expense->First(); !m_expense->Eof(); m_expense->Next()) {
        TotalFixedExp = Money::Add(TotalFixedExp, cents(*m_expense, "TotalFixed"));
        TotalVarExp = Money::Add(TotalVarExp, cents(*m_expense, "TotalVariable"));
    }
    // The summing loops leave both views at their end; they are rewound for whoever reads them
    // next.
    m_revenue->First();
    m_expense->First();
    FillExpenseSummary();
    FillManagementAnalysis();
}

void TDMLocalFInMod::FillExpenseSummary()
{
    // Drops the rows of the previous query but keeps the field layout made in the constructor.
    m_expenseSummary->EmptyDataSet();
    const qint64 invoices = Master("InvoiceCount");
    // Both rows are written even when their amount is 0, unlike the rows of the management
    // analysis.
    for (auto [caption, amount] : {std::pair{"Fixed Expenses", TotalFixedExp}, std::pair{"Variable Expenses", TotalVarExp}}) {
        m_expenseSummary->Append();
        m_expenseSummary->FieldByName(QStringLiteral("ExpType"))->SetAsString(QString::fromLatin1(caption));
        m_expenseSummary->FieldByName(QStringLiteral("TotalExpenses"))->SetAsLargeInt(amount);
        m_expenseSummary->FieldByName(QStringLiteral("PerInvoice"))->SetValue(Per(amount, invoices));
        m_expenseSummary->Post();
    }
    m_expenseSummary->First();
}

void TDMLocalFInMod::FillManagementAnalysis()
{
    m_management->EmptyDataSet();
    // The four divisors are read once, as they are the same for all rows. One that is 0 leaves its
    // whole column null without affecting the others.
    const qint64 employees = Master("EmployeeCount"), sales = Master("SalesEmployeeCount"), crts = Master("CRTCount"),
                 space = Master("SquareFootage");
    // The table mixes amounts in cents with plain counts, and both share the same integer columns.
    // Averages of counts are therefore rounded to whole numbers too: 25 invoices over 10 employees
    // show as 3.
    const std::pair<const char *, qint64> rows[] = {
        {"Gross Sale", TotalSales},
        {"Commission", TotalComm},
        {"Expense", Money::Add(TotalFixedExp, TotalVarExp)},
        {"Invoices", Master("InvoiceCount")},
        {"Bookings", TotalBookings},
        {"Segments", Master("AirSegCount")},
        {"Air Gross Sale", Master("AirGrossFare")},
    };
    for (const auto &[caption, value] : rows) {
        // A figure of 0 gets no row at all, so the dataset can hold fewer than seven rows, or
        // none.
        if (value == 0)
            continue;
        m_management->Append();
        m_management->FieldByName(QStringLiteral("Category"))->SetAsString(QString::fromLatin1(caption));
        m_management->FieldByName(QStringLiteral("Total"))->SetAsLargeInt(value);
        m_management->FieldByName(QStringLiteral("PerEmployee"))->SetValue(Per(value, employees));
        m_management->FieldByName(QStringLiteral("PerSalesEmployee"))->SetValue(Per(value, sales));
        m_management->FieldByName(QStringLiteral("PerCRT"))->SetValue(Per(value, crts));
        m_management->FieldByName(QStringLiteral("PerSquareFoot"))->SetValue(Per(value, space));
        m_management->Post();
    }
    m_management->First();
}
