/*
 * Writes general ledger rows straight into a test database through TSetupDatabases and reads
 * finished report output back from disk. Categories, accounts and entries are tied together only
 * by agency and account number, so a caller must pass matching numbers to each insert helper. The
 * output helpers take paths: TakeFile and PdfText consume the file they read, while PdfLandscape
 * leaves it, so orientation has to be checked before the text is taken.
 */
#pragma once

#include "../setup/SetupFixture.h"

#include <QFile>
#include <QString>

#include <poppler-qt6.h>

#include <memory>

// The pieces of the G/L statement tests' ledgers: categories, accounts and
// journal entries of an agency, and the output checks of the reports.
namespace GLReportFixture
{
struct TCategory
{
    // No counts within one agency and must stay below 100: AddCategories stores Agency * 100 + No,
    // so agency 861 with No 3 becomes key 86103.
    int No, Type, Min, Max, Rule;
    const char *Name;
};
struct TAccount
{
    int No;
    const char *Name;
    const char *Type; // "S" summary, "D" detail
    // Left invalid, these mean no account range, and AddAccounts writes SQL nulls for them.
    QVariant From = {}, To = {};
    const char *Active = "Y";
};

inline QVariant NullInt()
{
    // Valid but null, so the binding still carries an integer type, which an empty QVariant would
    // not.
    return QVariant(QMetaType(QMetaType::Int));
}

inline void AddCategories(TSetupDatabases &Dbs, TSqlEngine E, int Agency, std::initializer_list<TCategory> Categories)
{
    for (const TCategory &c : Categories)
        Dbs.Exec(E,
                 QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, "
                                "PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, :NAME)"),
                 {{"N", Agency * 100 + c.No},
                  {"A", Agency},
                  {"T", c.Type},
                  {"MI", c.Min},
                  {"MA", c.Max},
                  {"R", c.Rule},
                  {"NAME", QString::fromLatin1(c.Name)}});
}

inline void AddAccounts(TSetupDatabases &Dbs, TSqlEngine E, int Agency, std::initializer_list<TAccount> Accounts)
{
    for (const TAccount &a : Accounts)
        Dbs.Exec(E,
                 QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance, "
                                "FromAcct, ToAcct) values (:N, :A, :NAME, :T, :ACT, 0, :F, :TO)"),
                 {{"N", a.No},
                  {"A", Agency},
                  {"NAME", QString::fromLatin1(a.Name)},
                  {"T", QString::fromLatin1(a.Type)},
                  {"ACT", QString::fromLatin1(a.Active)},
                  {"F", a.From.isValid() ? a.From : NullInt()},
                  {"TO", a.To.isValid() ? a.To : NullInt()}});
}

// A journal entry of the agency; PostDate invalid leaves it pending. Lines
// are (account, branch, debit cents, credit cents).
inline void AddEntry(TSetupDatabases &Dbs, TSqlEngine E, int Agency, int No, int Type, const QDate &Created,
                     const QDate &Posted, std::initializer_list<std::tuple<int, int, qint64, qint64>> Lines)
{
    Dbs.Exec(E,
             QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                            "PostedByBranch) values (:N, :A, :T, :C, :P, 'Y')"),
             {{"N", No},
              {"A", Agency},
              {"T", Type},
              {"C", Created},
              {"P", Posted.isValid() ? QVariant(Posted) : QVariant(QMetaType(QMetaType::QDate))}});
    // Line keys are No * 100 + n from 1, so entry 12 gets 1201, 1202; a 101st line would take
    // entry 13's first key. Debits and credits are not checked for balance.
    int n = 0;
    for (const auto &[gl, branch, debit, credit] : Lines)
        Dbs.Exec(E,
                 QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                                "DebitAmount, CreditAmount) values (:N, :A, :B, :J, :G, :D, :C)"),
                 {{"N", No * 100 + ++n}, {"A", Agency}, {"B", branch}, {"J", No}, {"G", gl}, {"D", debit}, {"C", credit}});
}

inline QByteArray ReadAll(const QString &File)
{
    QFile f(File);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's bytes; the file is removed.
inline QByteArray TakeFile(const QString &File)
{
    const QByteArray bytes = ReadAll(File);
    QFile::remove(File);
    return bytes;
}

// Compares Actual with tests/ledger/golden/<Golden>; VESKO_UPDATE_GOLDEN=1
// writes it first.
inline bool MatchesGolden(const QByteArray &Actual, const QString &Golden)
{
    const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/") + Golden;
    // The inner scope closes and flushes the golden file before it is read back below, so an
    // updating run compares against what it has just written.
    if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
        QFile g(path);
        if (g.open(QIODevice::WriteOnly | QIODevice::Truncate))
            g.write(Actual);
    }
    return Actual == ReadAll(path);
}

// The text of every page of a PDF, which is removed.
inline QString PdfText(const QString &Pdf)
{
    QString text;
    {
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(Pdf);
        // A PDF that does not load gives empty text and is left on disk.
        if (!doc)
            return text;
        // The null rectangle selects the whole page.
        for (int i = 0; i < doc->numPages(); ++i)
            text += doc->page(i)->text(QRectF()) + u'\n';
    }
    // The document is already destroyed here, so it no longer holds the file.
    QFile::remove(Pdf);
    return text;
}

// Whether the PDF's first page is wider than high.
inline bool PdfLandscape(const QString &Pdf)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(Pdf);
    if (!doc || doc->numPages() == 0)
        return false;
    const QSizeF size = doc->page(0)->pageSizeF();
    // A square page counts as not landscape.
    return size.width() > size.height();
}
} // namespace GLReportFixture
