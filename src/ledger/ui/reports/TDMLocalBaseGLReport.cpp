/*
 * Runs a G/L report whose accounts are nested under category rows, and exports it as mail-merge
 * lines. RunQuery binds the account view to the current category. When a subclass supplies
 * MailmergeMembers, GenerateMailmerge alternates IsMailmergeEOF, which finds the next category
 * with accounts left, and GetMailmergeRecord, which writes a line and moves on. All of them share
 * the cursors of the three datasets, so moving one in between changes the output.
 */
#include "ledger/ui/reports/TDMLocalBaseGLReport.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "foundation/files/TextFile.h"

TDMLocalBaseGLReport::TDMLocalBaseGLReport(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_glSummaryCDS(std::make_unique<TClientDataSet>())
{
    fCatTypes = CategoryTypeNames().split(QLatin1Char('\r'));
}

TDMLocalBaseGLReport::~TDMLocalBaseGLReport() = default;

QString TDMLocalBaseGLReport::CategoryTypeNames()
{
    // The position is the category type, so inserting or reordering a name shifts those after it.
    return QStringLiteral("Assets\rLiabilities\rCapital\rSales\rCost Of Sales\rExpenses (6000)\rExpenses (7000)\r"
                          "Expenses (8000)\rExpenses (9000)");
}

QString TDMLocalBaseGLReport::CategoryName(int CatType) const
{
    // Types count from 1 and the list from 0: type 1 gives "Assets", type 9 "Expenses (9000)", and
    // 0 or 10 an empty string.
    return CatType >= 1 && CatType <= fCatTypes.size() ? fCatTypes.at(CatType - 1) : QString();
}

void TDMLocalBaseGLReport::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_glSummaryCDS->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    main->SetIndexFieldNames(QStringLiteral("Cat_Type"));
    m_glSummaryCDS->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("GLSummaryCDS"))));
    m_glSummaryCDS->SetIndexFieldNames(QStringLiteral("GLNo"));
    main->First();
}

int TDMLocalBaseGLReport::CurrentCatType()
{
    const TField *type = GetMainQueryDataset()->FieldByName(QStringLiteral("Cat_Type"));
    // A null type becomes 0, for which CategoryName answers an empty string.
    return type->IsNull() ? 0 : int(type->AsLargeInt());
}

bool TDMLocalBaseGLReport::SummaryAccountText(const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    const bool number = FieldName.compare(QLatin1String("SumGLNo"), Qt::CaseInsensitive) == 0;
    if (!number && FieldName.compare(QLatin1String("SumGLName"), Qt::CaseInsensitive) != 0)
        return false;
    if (fMemberLine)
        TDMLocalBaseReport::GetFieldText(GLSummaryCDS(), number ? QStringLiteral("GLNo") : QStringLiteral("GLName"), Text,
                                         ForcedType);
    else
        Text.clear();
    return true;
}

void TDMLocalBaseGLReport::GenerateMailmerge(const QString &FileName, TDataSet *Dataset)
{
    TClientDataSet *members = MailmergeMembers();
    // The three-level walk is used only for the members dataset or for no dataset at all; anything
    // else takes the base's export.
    if (!members || (Dataset && Dataset != members)) {
        TDMLocalBaseReport::GenerateMailmerge(FileName, Dataset);
        return;
    }
    std::unique_ptr<TTextFile> file = TTextFile::Create(FileName);
    try {
        QString line;
        GetMailmergeHeader(*members, line);
        file->WriteStr(line);
        // Rewound from the outside in, because each nested view follows the current row of the one
        // above.
        GetMainQueryDataset()->First();
        GLSummaryCDS().First();
        members->First();
        // No Next() here: GetMailmergeRecord advances the cursors, and IsMailmergeEOF steps over
        // finished categories.
        while (!IsMailmergeEOF(members, nullptr)) {
            GetMailmergeRecord(*members, nullptr, line);
            file->WriteStr(line);
        }
    } catch (...) {
        // Closes the file before the exception travels on.
        file->Close();
        throw;
    }
    file->Close();
}

void TDMLocalBaseGLReport::GetMailmergeRecord(TDataSet &Dataset, const QStringList *Values, QString &Line)
{
    TClientDataSet *members = MailmergeMembers();
    if (!members || &Dataset != members) {
        fMemberLine = false;
        TDMLocalBaseReport::GetMailmergeRecord(Dataset, Values, Line);
        return;
    }
    TClientDataSet &accounts = GLSummaryCDS();
    // An account with two members yields two lines, one without members a single line. The base
    // call moves the dataset it is given on by a row, which is why Eof is tested again afterwards.
    if (!members->Eof()) {
        fMemberLine = true;
        TDMLocalBaseReport::GetMailmergeRecord(*members, Values, Line);
        fMemberLine = false;
        // The account's last member written: on to the next account.
        if (members->Eof())
            accounts.Next();
        return;
    }
    // An account without members is a line of its own.
    TDMLocalBaseReport::GetMailmergeRecord(accounts, Values, Line);
}

bool TDMLocalBaseGLReport::IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset)
{
    TClientDataSet *members = MailmergeMembers();
    if (!members || Dataset != members)
        return TDMLocalBaseReport::IsMailmergeEOF(Dataset, DetailDataset);
    TClientDataSet *main = GetMainQueryDataset();
    TClientDataSet &accounts = GLSummaryCDS();
    // This test moves the cursors. If category 1 is used up, 2 has no accounts and 3 has one, it
    // steps through 2, stops on the account in 3 and returns false.
    while (!main->Eof()) {
        if (!accounts.Eof())
            return false;
        main->Next();
        if (!main->Eof())
            accounts.First();
    }
    return true;
}
