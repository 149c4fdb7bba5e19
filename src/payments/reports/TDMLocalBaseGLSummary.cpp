/*
 * Runs the base report query and then adds up its journal entry lines per G/L account and branch.
 * The summary set is built once with the object and refilled by each run, while the detail set is
 * only a view on a nested field of the main set, so moving the main set changes the lines it
 * shows. Derived reports call this RunQuery first and may then sort the main set anew, because the
 * totals do not depend on its order.
 */
#include "payments/reports/TDMLocalBaseGLSummary.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

TDMLocalBaseGLSummary::TDMLocalBaseGLSummary(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_glSummaryCDS(std::make_unique<TVESKOClientDataSet>()),
      m_jeDtlCDS(std::make_unique<TVESKOClientDataSet>())
{
    TFieldDefs &defs = m_glSummaryCDS->FieldDefs();
    defs.Add(QStringLiteral("GLNo"), ftInteger);
    defs.Add(QStringLiteral("GLName"), ftString, 80);
    defs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    defs.Add(QStringLiteral("DebitAmount"), ftLargeint);
    defs.Add(QStringLiteral("CreditAmount"), ftLargeint);
    m_glSummaryCDS->CreateDataSet();
}

TDMLocalBaseGLSummary::~TDMLocalBaseGLSummary()
{
    // Detached while the base part, through which the main set is reached, still exists.
    m_jeDtlCDS->SetDataSetField(nullptr);
}

void TDMLocalBaseGLSummary::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_jeDtlCDS->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    if (!main->Active())
        return;
    m_jeDtlCDS->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("JEQuery"))));
    TClientDataSet &sum = *m_glSummaryCDS;
    // The index is off while the rows are emptied and set again before filling: FindKey below
    // takes its two values in exactly this field order.
    sum.SetIndexFieldNames(QString());
    sum.EmptyDataSet();
    sum.SetIndexFieldNames(QStringLiteral("GLNo;Branch_LinkNo"));
    if (!main->IsEmpty()) {
        for (main->First(); !main->Eof(); main->Next()) {
            for (m_jeDtlCDS->First(); !m_jeDtlCDS->Eof(); m_jeDtlCDS->Next()) {
                TField *gl = m_jeDtlCDS->FieldByName(QStringLiteral("GLNo"));
                TField *branch = m_jeDtlCDS->FieldByName(QStringLiteral("Branch_LinkNo"));
                // Debits and credits are kept apart, not netted: account 1000 in branch 1 with a
                // debit of 500 and a credit of 200 gives one row holding 500 and 200.
                if (sum.FindKey({gl->Value(), branch->Value()})) {
                    sum.Edit();
                } else {
                    sum.Append();
                    sum.FieldByName(QStringLiteral("GLNo"))->SetValue(gl->Value());
                    sum.FieldByName(QStringLiteral("Branch_LinkNo"))->SetValue(branch->Value());
                    sum.FieldByName(QStringLiteral("GLName"))
                        ->SetValue(m_jeDtlCDS->FieldByName(QStringLiteral("GLName"))->Value());
                    // A new row starts from zero because the addition below reads the stored
                    // amount back.
                    sum.FieldByName(QStringLiteral("DebitAmount"))->SetValue(qint64(0));
                    sum.FieldByName(QStringLiteral("CreditAmount"))->SetValue(qint64(0));
                }
                for (const char *side : {"DebitAmount", "CreditAmount"}) {
                    const QString name = QString::fromLatin1(side);
                    sum.FieldByName(name)->SetValue(sum.FieldByName(name)->AsLargeInt() +
                                                    m_jeDtlCDS->FieldByName(name)->AsLargeInt());
                }
                sum.Post();
            }
        }
    }
    // The loops leave both sets at their end, so readers get them back on the first row.
    main->First();
    m_jeDtlCDS->First();
    sum.First();
}
