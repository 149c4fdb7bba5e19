/*
 * Prepares the income statement with up to ColumnCount amount columns side by side. The data nests
 * three deep: categories in the main dataset, accounts in GLSummaryCDS, and the members of a
 * summary account in m_glDetailCDS. RunQuery fetches them, reads from the general ledger setup
 * which account belongs to which travel type, and then walks all three levels to build the totals.
 * The travel types must be read before the totals, and the walk moves every cursor, so the
 * datasets are rewound at the end.
 */
#include "ledger/ui/reports/TdmLocalIncomeStmt.h"

#include "foundation/money/TMoneyFormat.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "setup/client/TDMLocalGLSetup.h"

VESKO_REGISTER_CLIENT_DM(TdmLocalIncomeStmt, "")

namespace
{
// Columns count from 1 here, as in the field names: column 2 is Sum2.
QString Sum(int Column)
{
    return QStringLiteral("Sum%1").arg(Column);
}
} // namespace

TdmLocalIncomeStmt::TdmLocalIncomeStmt(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseGLReport(ParamDMAppServerClient), m_glDetailCDS(std::make_unique<TClientDataSet>())
{
}

// Defined here, where TClientDataSet is a complete type, as std::unique_ptr needs that to delete
// it.
TdmLocalIncomeStmt::~TdmLocalIncomeStmt() = default;

// The first column is always in use; another one is in use once the request gives it a from date
// or a to date, either being enough.
bool TdmLocalIncomeStmt::ColumnActive(int Column)
{
    if (Column == 1)
        return true;
    TParams &p = GetParams();
    const TParam *from = p.FindParam(QStringLiteral("FromDate%1").arg(Column));
    const TParam *to = p.FindParam(QStringLiteral("ToDate%1").arg(Column));
    return (from && !from->IsNull()) || (to && !to->IsNull());
}

// Travel type 0 stands for accounts that the setup names under no type, so their revenue is still
// collected in a row of its own.
int TdmLocalIncomeStmt::TravelTypeOf(int GLNo) const
{
    const auto it = m_travelTypeOfGL.find(GLNo);
    return it == m_travelTypeOfGL.end() ? 0 : it->second;
}

void TdmLocalIncomeStmt::ReadTravelTypes()
{
    m_travelTypeOfGL.clear();
    TravelTypeNames.clear();
    // The setup comes from a data module of its own with a query of its own, and lives only as
    // long as this method.
    auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(&DMAppServerClient());
    setup->RunQuery();
    TClientDataSet &byTT = setup->GLSetupByTTCDS();
    for (byTT.First(); !byTT.Eof(); byTT.Next()) {
        const int type = int(byTT.FieldByName(QStringLiteral("SetupNumber"))->AsLargeInt());
        TravelTypeNames[type] = byTT.FieldByName(QStringLiteral("TravelType"))->AsString();
        // The lowest travel type naming an account wins.
        for (int k = 1; k <= 4; ++k) {
            const TField *gl = byTT.FieldByName(QStringLiteral("GLNo%1").arg(k));
            // An unused account slot is skipped; otherwise it would enter the map as an account
            // number.
            if (gl->IsNull())
                continue;
            // emplace leaves an existing entry alone and returns it. If account 400 is met under
            // type 3 and later under type 2, the entry is lowered to 2, so the result does not
            // depend on the order of the setup rows.
            auto [it, added] = m_travelTypeOfGL.emplace(int(gl->AsLargeInt()), type);
            if (!added && type < it->second)
                it->second = type;
        }
    }
}

void TdmLocalIncomeStmt::ComputeTotals()
{
    // The totals are members and would otherwise carry over from the previous query.
    TotalSales = {};
    TotalCostOfSales = {};
    TotalExpenses = {};
    RevenueTotals.clear();
    TClientDataSet *main = GetMainQueryDataset();
    TClientDataSet &accounts = GLSummaryCDS();
    TClientDataSet &members = *m_glDetailCDS;
    for (main->First(); !main->Eof(); main->Next()) {
        // Type 4 adds to sales, 5 to cost of sales, and every other type to expenses. The type is
        // asked for after each move of the main dataset, as it belongs to the current category.
        const int type = CurrentCatType();
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
            for (int n = 1; n <= ColumnCount; ++n) {
                // Totals are taken from the account rows alone; the members are not added here,
                // since a summary account would then count twice.
                const qint64 amount = accounts.FieldByName(Sum(n))->AsCurrency();
                (type == 4 ? TotalSales : type == 5 ? TotalCostOfSales : TotalExpenses)[size_t(n - 1)] += amount;
            }
            if (type != 4 && type != 5)
                continue;
            // Revenue by travel type: each member of a summary account, or
            // the account itself.
            auto classify = [&](TClientDataSet &Rows) {
                // The row is created on first use, so RevenueTotals holds only travel types that
                // were met. Arrays start at 0, hence column n at n - 1.
                TAmounts &row = RevenueTotals[TravelTypeOf(int(Rows.FieldByName(QStringLiteral("GLNo"))->AsLargeInt()))];
                for (int n = 1; n <= ColumnCount; ++n)
                    if (ColumnActive(n)) {
                        const qint64 amount = Rows.FieldByName(Sum(n))->AsCurrency();
                        // Costs are taken off the sales of the same travel type: 500 under type 4
                        // and 300 under type 5 leave 200.
                        row[size_t(n - 1)] += type == 4 ? amount : -amount;
                    }
            };
            // The member view follows the current account, so it is rewound for each one. An
            // account without members is classified itself, and the loop after it then has nothing
            // to do.
            members.First();
            if (members.Eof())
                classify(accounts);
            for (; !members.Eof(); members.Next())
                classify(members);
        }
    }
}

void TdmLocalIncomeStmt::RunQuery()
{
    // The members' view is let go before the accounts it follows change.
    m_glDetailCDS->SetDataSetField(nullptr);
    TDMLocalBaseGLReport::RunQuery();
    // Bound only after the base query, because the field belongs to the account view of the new
    // result.
    m_glDetailCDS->SetDataSetField(
        static_cast<TDataSetField *>(GLSummaryCDS().FieldByName(QStringLiteral("GLDetailCDS"))));
    m_glDetailCDS->SetIndexFieldNames(QStringLiteral("GLNo"));
    ReadTravelTypes();
    ComputeTotals();
    // Rewound from the outside in, since moving a category changes the accounts shown and moving
    // an account changes its members.
    GetMainQueryDataset()->First();
    GLSummaryCDS().First();
    m_glDetailCDS->First();
}

void TdmLocalIncomeStmt::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                      TFieldType ForcedType)
{
    auto is = [&FieldName](const char *Name) { return FieldName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    TClientDataSet *main = GetMainQueryDataset();
    TClientDataSet &accounts = GLSummaryCDS();
    for (int n = 1; n <= ColumnCount; ++n)
        if (FieldName.compare(Sum(n), Qt::CaseInsensitive) == 0) {
            // The amount is read from the dataset passed in, so the same code serves account rows
            // and member rows.
            TMoneyFormat money = TMoneyFormat::FromSettings(FormatSettings);
            Text = money.Format(Dataset.FieldByName(Sum(n))->AsCurrency());
            return;
        }
    // The summary account's own fields are answered here, before the name checks below.
    if (SummaryAccountText(FieldName, Text, ForcedType))
        return;
    if (is("GLHeader")) {
        Text = CategoryName(CurrentCatType());
        return;
    }
    if (is("Cat_Type") || is("MaxGLNo")) {
        TDMLocalBaseGLReport::GetFieldText(*main, FieldName, Text, ForcedType);
        return;
    }
    // Accounts and members both carry these two fields, so the caller's dataset decides whose
    // number and name are shown.
    if (is("GLNo") || is("GLName")) {
        TDMLocalBaseGLReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
        return;
    }
    // Whatever is left is read from the account row, even when the caller passes a member row.
    TDMLocalBaseGLReport::GetFieldText(accounts, FieldName, Text, ForcedType);
}

void TdmLocalIncomeStmt::GetMailmergeFields(QString &Fields)
{
    // Lists all four Sum fields whatever columns the request uses; the text of each comes from
    // GetFieldText.
    Fields = QStringLiteral("GLNo\\GL_LINKNO,Sum1:Currency,Sum2:Currency,Sum3:Currency,Sum4:Currency,GLName,GLHeader,"
                            "SumGLNo,SumGLName,Cat_Type,MaxGLNo");
}
