/*
 * Regroups the account rows in place, one category at a time. A first pass only notes which
 * summary numbers occur, because the work that follows deletes and appends rows in the same
 * dataset. Then, for each number, the member rows are copied out and deleted, the summary row is
 * found or created, and the copies supply both its added amounts and its detail rows.
 */
#include "ledger/server/TGLSummaryGathering.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <map>
#include <vector>

namespace
{
TClientDataSet &Nested(TDataSet &Parent, const QString &Name)
{
    // The casts take for granted that Name is a dataset field with a nested dataset; the result
    // belongs to the parent's current row, so it is fetched again after the parent moves.
    return *static_cast<TClientDataSet *>(static_cast<TDataSetField *>(Parent.FieldByName(Name))->NestedDataSet());
}

struct TMember
{
    QVariant GLNo, GLName;
    // One amount per entry of AmountFields, in the same order; the loops below pair them by index.
    std::vector<qint64> Amounts;
};
} // namespace

void TGLSummaryGathering::Gather(TClientDataSet &Categories, const QStringList &AmountFields)
{
    const QString glNo = QStringLiteral("GLNo"), glName = QStringLiteral("GLName"), sumNo = QStringLiteral("SumGLNo"),
                  sumName = QStringLiteral("SumGLName"), detail = QStringLiteral("GLDetailCDS");
    for (Categories.First(); !Categories.Eof(); Categories.Next()) {
        TClientDataSet &accounts = Nested(Categories, QStringLiteral("GLSummaryCDS"));
        // The map keeps one entry per summary number and sorts them; the name from the first row
        // met wins.
        std::map<qint64, QString> summaries;
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
            const TField *s = accounts.FieldByName(sumNo);
            if (!s->IsNull())
                summaries.emplace(s->AsLargeInt(), accounts.FieldByName(sumName)->AsString());
        }
        for (const auto &[number, name] : summaries) {
            // The members leave the category's accounts first.
            std::vector<TMember> members;
            accounts.First();
            while (!accounts.Eof()) {
                const TField *s = accounts.FieldByName(sumNo);
                // An account that is its own summary stays where it is, otherwise its row would be
                // deleted and listed beneath itself.
                if (s->IsNull() || s->AsLargeInt() != number ||
                    accounts.FieldByName(glNo)->AsLargeInt() == number) {
                    accounts.Next();
                    continue;
                }
                TMember m{accounts.FieldByName(glNo)->Value(), accounts.FieldByName(glName)->Value(), {}};
                for (const QString &a : AmountFields)
                    m.Amounts.push_back(accounts.FieldByName(a)->AsCurrency());
                members.push_back(std::move(m));
                // Delete leaves the cursor on the following row, so there is no Next here; adding
                // one would skip an account.
                accounts.Delete();
            }
            // A summary account stands once per category: its own row when
            // it has one, with its own amounts kept.
            if (accounts.Locate(glNo, number)) {
                accounts.Edit();
            } else {
                accounts.Append();
                accounts.FieldByName(glNo)->SetValue(number);
                accounts.FieldByName(glName)->SetValue(name);
                // Starting at 0 makes a new row's total exactly the sum of its members. Its
                // SumGLNo is not set, so later passes do not take it for a member.
                for (const QString &a : AmountFields)
                    accounts.FieldByName(a)->SetAsCurrency(0);
            }
            for (const TMember &m : members)
                for (int i = 0; i < AmountFields.size(); ++i) {
                    TField *f = accounts.FieldByName(AmountFields.at(i));
                    // With 500 on the summary's own row and members of 200 and 300, the row ends
                    // at 1000, while the details keep 200 and 300.
                    f->SetAsCurrency(f->AsCurrency() + m.Amounts[size_t(i)]);
                }
            accounts.Post();
            // The details go under the row just posted, so the accounts cursor must not move
            // between the post and this line.
            TClientDataSet &rows = Nested(accounts, detail);
            for (const TMember &m : members) {
                rows.Append();
                rows.FieldByName(glNo)->SetValue(m.GLNo);
                rows.FieldByName(glName)->SetValue(m.GLName);
                for (int i = 0; i < AmountFields.size(); ++i)
                    rows.FieldByName(AmountFields.at(i))->SetAsCurrency(m.Amounts[size_t(i)]);
                rows.Post();
            }
        }
    }
}
