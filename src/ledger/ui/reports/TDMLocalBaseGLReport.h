#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QStringList>

#include <memory>

// The client base of the statements over the G/L categories: the result
// has one row per category with its accounts nested in GLSummaryCDS, which
// GLSummaryCDS() follows.
class TDMLocalBaseGLReport : public TDMLocalBaseReport
{
public:
    explicit TDMLocalBaseGLReport(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBaseGLReport() override;

    QString ClassName() const override { return QStringLiteral("TDMLocalBaseGLReport"); }

    // The category types' names, type n on line n, CR separated.
    static QString CategoryTypeNames();
    // The name of a category type; empty outside 1..9.
    QString CategoryName(int CatType) const;

    // Runs the query, orders the categories by type, binds GLSummaryCDS to
    // the accounts of the current category (ordered by number) and goes to
    // the first category.
    void RunQuery() override;

    TClientDataSet &GLSummaryCDS() { return *m_glSummaryCDS; }

    // With members (MailmergeMembers), the export walks three levels: one
    // line per member of a summary account and one per account without
    // members, category after category.
    void GenerateMailmerge(const QString &FileName, TDataSet *Dataset = nullptr) override;
    void GetMailmergeRecord(TDataSet &Dataset, const QStringList *Values, QString &Line) override;
    bool IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset) override;

protected:
    QStringList fCatTypes;
    // Whether the line being written is that of a member.
    bool fMemberLine = false;

    // The members of the current account; none walks two levels.
    virtual TClientDataSet *MailmergeMembers() { return nullptr; }
    // The current category's type; 0 when it has none.
    int CurrentCatType();
    // SumGLNo and SumGLName of a mail-merge line: the summary account on a
    // member line, empty on an account line. False for other fields.
    bool SummaryAccountText(const QString &FieldName, QString &Text, TFieldType ForcedType);

private:
    std::unique_ptr<TClientDataSet> m_glSummaryCDS;
};
