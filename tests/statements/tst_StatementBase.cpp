/*
 * Checks what a statement prints: its merge fields, its remarks and the box in which a user can
 * change those remarks. Apart from the test of the box itself, the tests build a one-row dataset
 * with FillProfile, attach it to a FixtureStatement and read back a field, the joined remarks or
 * the text the engine recorded. The remarks follow one path: FormatStatementRemarks joins the
 * defaults, PromptStatementRemarks may replace them, and PrintStatementRemarks prints the result.
 * AnswerPrompt plays the user and must be called before the box opens.
 */
#include "../reporting/engines/FixedWidthEngine.h"

#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "statements/ui/TfmStmtRemarksDlg.h"
#include "statements/ui/TrmBaseStatement.h"

#include <QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using TRowValues = QMap<QString, QString>;

namespace
{
// A statement drawn through the fixed-width engine: 8.5 inch page, 0.1 inch per character.
class FixtureStatement : public TrmBaseStatement
{
public:
    FixtureStatement() : TrmBaseStatement(std::make_unique<FixedWidthEngine>()) {}
    // The cast holds because the constructor hands the base a FixedWidthEngine; with another
    // engine there it would be undefined.
    FixedWidthEngine &Engine() { return static_cast<FixedWidthEngine &>(RenderEngine()); }
    QString Field(const QString &Name)
    {
        // ProcessField writes its result through v. The seed shows that a name was left alone,
        // which an empty string could not, since a missing phone gives an empty result too.
        QString v = QStringLiteral("<base>");
        ProcessField(Name, v);
        return v;
    }
    QStringList PrintedRemarks()
    {
        // The hook drops what was recorded up to that point and then prints the remarks, so Texts
        // starts again with them. It has to be set before GenerateReport and replaces a handler
        // set earlier.
        OnAfterPrintReportBody = [this] {
            Engine().Texts.clear();
            PrintStatementRemarks();
        };
        GenerateReport();
        QStringList out;
        // Texts is copied and not cleared, so a test can still check the positions afterwards.
        for (const auto &t : Engine().Texts)
            out << t.text;
        return out;
    }
};

// This is also the field order of the dataset. A column that a test overrides must be listed here,
// or its value is dropped without an error.
const QStringList kColumns = {"ProfileNo", "InterfaceID", "CourtesyTitle", "FirstName", "LastName", "Name",
    "Address1", "Address2", "AptSuite", "City", "State", "Zip", "Country", "Phone", "Fax", "Email", "ProfileMisc1",
    "BranchName", "BranchAddr", "BranchCityStZip", "BranchMisc1", "StmtRemarks"};

// One master row; Values overrides the named columns of a complete profile.
void FillProfile(TClientDataSet &ds, const TRowValues &Values = {})
{
    TRowValues row = {{"ProfileNo", "1001"}, {"InterfaceID", "ACME"}, {"CourtesyTitle", "Ms."},
        {"FirstName", "Ann"}, {"LastName", "Lee"}, {"Name", "Acme Travel Ltd"}, {"Address1", "1 Main St"},
        {"Address2", "Floor 2"}, {"AptSuite", "Suite 5"}, {"City", "Springfield"}, {"State", "IL"},
        {"Zip", "62701"}, {"Country", "USA"}, {"Phone", "555-0100"}, {"Fax", "555-0101"},
        {"Email", "ann@acme.test"}, {"ProfileMisc1", "VAT-9"}, {"BranchName", "Downtown"},
        {"BranchAddr", "9 Branch Rd"}, {"BranchCityStZip", "Springfield IL 62702"}, {"BranchMisc1", "BVAT-1"},
        {"StmtRemarks", "Thank you, Acme."}};
    // Overrides replace single keys: {{"Phone", ""}} empties the phone and leaves the other 21
    // columns as they are.
    for (auto it = Values.begin(); it != Values.end(); ++it)
        row[it.key()] = it.value();
    for (const QString &c : kColumns)
        ds.FieldDefs().Add(c, ftString, 200);
    ds.CreateDataSet();
    QVariantList values;
    // AppendRecord takes the values by position, so this loop walks kColumns in the same order as
    // the field definitions. A null QString becomes a null field, while "" stays an empty string;
    // the test rows use both kinds of missing value.
    for (const QString &c : kColumns)
        values << (row[c].isNull() ? QVariant() : QVariant(row[c]));
    ds.AppendRecord(values);
    ds.First();
}

// Answers the next remarks box: replaces the memo text (unless null) and closes with Ok or Escape.
void AnswerPrompt(const QString &Text, bool WithOk, QString *SeenCaption, QString *SeenText)
{
    // A modal box blocks its caller, so the answer is queued first and runs inside the box's own
    // event loop. The lambda copies the two pointers, so the strings behind them must live until
    // the box has closed.
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<TfmStmtRemarksDlg *>(QApplication::activeModalWidget());
        // On failure QVERIFY leaves the lambda only, not the test that called AnswerPrompt.
        QVERIFY(dlg);
        *SeenCaption = dlg->Label1->text();
        *SeenText = dlg->Memo1->toPlainText();
        // Null and empty differ here: null keeps the default text, "" clears the memo.
        if (!Text.isNull())
            dlg->Memo1->setPlainText(Text);
        if (WithOk)
            QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        else
            dlg->reject();
    });
}
} // namespace

class tst_StatementBase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of declaration and runs a test once for each row of the
    // _data slot that carries its name.
    void mergeFields_data();
    void mergeFields();
    void cityUpperInCountryFour();
    void defaultRemarks_data();
    void defaultRemarks();
    void printedRemarks_data();
    void printedRemarks();
    void promptPerStatement_data();
    void promptPerStatement();
    void remarksBox();
};

void tst_StatementBase::mergeFields_data()
{
    QTest::addColumn<TRowValues>("row");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // An empty map overrides nothing, so rows with it see the complete profile.
    const TRowValues full;
    QTest::newRow("profile no") << full << false << "Profile No" << "1001";
    QTest::newRow("profile id") << full << false << "Profile ID" << "ACME";
    QTest::newRow("contact full") << full << false << "Profile Contact" << "Ms. Ann Lee";
    // An empty title and a null first name must both vanish with their separating spaces, leaving
    // "Lee" without a leading blank.
    QTest::newRow("contact last name only")
        << TRowValues{{"CourtesyTitle", ""}, {"FirstName", QString()}} << false << "Profile Contact"
        << "Lee";
    QTest::newRow("contact without title")
        << TRowValues{{"CourtesyTitle", ""}} << false << "Profile Contact" << "Ann Lee";
    QTest::newRow("name") << full << false << "Profile Name" << "Acme Travel Ltd";
    QTest::newRow("address 1") << full << false << "Profile Address 1" << "1 Main St";
    QTest::newRow("address 2") << full << false << "Profile Address 2" << "Floor 2";
    QTest::newRow("suite") << full << false << "Profile Suite/Apt" << "Suite 5";
    QTest::newRow("city") << full << false << "Profile City" << "Springfield";
    QTest::newRow("state") << full << false << "Profile State" << "IL";
    QTest::newRow("zip") << full << false << "Profile Zip" << "62701";
    QTest::newRow("country") << full << false << "Profile Country" << "USA";
    QTest::newRow("phone") << full << false << "Profile Phone" << "Phone:  555-0100";
    // The label belongs to the value: without a number the "Phone:" prefix goes as well.
    QTest::newRow("no phone") << TRowValues{{"Phone", ""}} << false << "Profile Phone" << "";
    QTest::newRow("fax") << full << false << "Profile Fax" << "Fax:  555-0101";
    QTest::newRow("no fax") << TRowValues{{"Fax", QString()}} << false << "Profile Fax" << "";
    QTest::newRow("email") << full << false << "Profile Email" << "E-Mail:  ann@acme.test";
    QTest::newRow("vat") << full << false << "Profile VAT/ABN No" << "VAT-9";
    QTest::newRow("branch name") << full << false << "Branch Name" << "Downtown";
    QTest::newRow("branch address") << full << false << "Branch Address" << "9 Branch Rd";
    QTest::newRow("branch city") << full << false << "Branch City/St/Zip" << "Springfield IL 62702";
    QTest::newRow("branch vat") << full << false << "Branch VAT/ABN No" << "BVAT-1";
    QTest::newRow("statement type") << full << false << "Statement Type" << "Client";
    // The lower-case name matches no field, so the seed from Field comes back.
    QTest::newRow("names compare exactly") << full << false << "profile name" << "<base>";
    // With GroupFormat on, the profile's name, contact and phone are not filled in, while the
    // branch and statement type fields still are.
    QTest::newRow("group: name from the base") << full << true << "Profile Name" << "<base>";
    QTest::newRow("group: contact from the base") << full << true << "Profile Contact" << "<base>";
    QTest::newRow("group: phone from the base") << full << true << "Profile Phone" << "<base>";
    QTest::newRow("group: branch name") << full << true << "Branch Name" << "Downtown";
    QTest::newRow("group: branch city") << full << true << "Branch City/St/Zip" << "Springfield IL 62702";
    QTest::newRow("group: statement type") << full << true << "Statement Type" << "Client";
}

void tst_StatementBase::mergeFields()
{
    // The alias matters here, because the comma in QMap<QString, QString> would split the macro's
    // arguments.
    QFETCH(TRowValues, row);
    QFETCH(bool, group);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    TClientDataSet ds;
    FillProfile(ds, row);
    FixtureStatement r;
    // The report is given the address of ds, so ds is declared before r and outlives it.
    r.ReportDMDataset = &ds;
    r.GroupFormat = group;
    r.StmtProfileType = QStringLiteral("Client");
    QCOMPARE(r.Field(field), expected);
}

void tst_StatementBase::cityUpperInCountryFour()
{
    TClientDataSet ds;
    FillProfile(ds);
    FixtureStatement r;
    r.ReportDMDataset = &ds;
    const int saved = TSessionValues::Current().CountryVersionNo;
    TSessionValues::Current().CountryVersionNo = 4;
    const QString city = r.Field(QStringLiteral("Profile City"));
    // Restored before the compare, since a failing QCOMPARE returns at once and would leave 4 set
    // for the tests that follow.
    TSessionValues::Current().CountryVersionNo = saved;
    QCOMPARE(city, QStringLiteral("SPRINGFIELD"));
}

void tst_StatementBase::defaultRemarks_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("profileRemarks");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("expected");
    // The message and the profile's own remarks each bring two line breaks after them when they
    // are not empty; the fixed remarks come last and add none. That is why "Pay." alone becomes
    // "Pay.\r\n\r\n" while "Signs." alone stays "Signs.".
    QTest::newRow("all three") << "Pay in 30 days." << true << "Thank you." << "Signs."
                               << "Pay in 30 days.\r\n\r\nThank you.\r\n\r\nSigns.";
    // The own remarks are filled in but the flag is off, so they are left out together with their
    // line breaks.
    QTest::newRow("profile remarks off") << "Pay in 30 days." << false << "Thank you." << "Signs."
                                         << "Pay in 30 days.\r\n\r\nSigns.";
    QTest::newRow("message, no fixed remarks: ends with two empty lines")
        << "Pay in 30 days." << false << "" << "" << "Pay in 30 days.\r\n\r\n";
    QTest::newRow("own remarks alone") << "" << true << "Thank you." << "" << "Thank you.\r\n\r\n";
    QTest::newRow("empty own remarks add nothing") << "Pay." << true << "" << "" << "Pay.\r\n\r\n";
    QTest::newRow("fixed remarks alone") << "" << false << "Thank you." << "Signs." << "Signs.";
    QTest::newRow("nothing") << "" << false << "Thank you." << "" << "";
}

void tst_StatementBase::defaultRemarks()
{
    QFETCH(QString, msg);
    QFETCH(bool, profileRemarks);
    QFETCH(QString, own);
    QFETCH(QString, fixed);
    QFETCH(QString, expected);
    TClientDataSet ds;
    // The own remarks come from the dataset row, while the message and the fixed remarks are set
    // on the report.
    FillProfile(ds, {{"StmtRemarks", own}});
    FixtureStatement r;
    r.ReportDMDataset = &ds;
    r.BaseStmtMsg = msg;
    r.ProfileRemarks = profileRemarks;
    r.BaseStmtRemarks = fixed;
    QCOMPARE(r.FormatStatementRemarks(), expected);
}

void tst_StatementBase::printedRemarks_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QStringList>("lines");
    // The profile row still holds "Thank you, Acme." here, but this test does not switch
    // ProfileRemarks on, so nothing is printed.
    QTest::newRow("no remarks, no line") << "" << "" << "" << QStringList{};
    // The blank line in the middle is the gap that the two line breaks after the message leave.
    QTest::newRow("defaults") << "Pay in 30 days." << "Signs." << ""
                              << QStringList{"Pay in 30 days.", "", "Signs."};
    QTest::newRow("entered text replaces the defaults") << "Pay in 30 days." << "Signs." << "Happy holidays"
                                                        << QStringList{"Happy holidays"};
    // The engine's 8.5 inch page less 1 inch: 75 characters a line.
    QTest::newRow("wrapped at the width")
        << QString(QStringLiteral("word ").repeated(20)).trimmed() << "" << ""
        << QStringList{QStringLiteral("word ").repeated(15).trimmed(), QStringLiteral("word ").repeated(5).trimmed(),
               ""};
}

void tst_StatementBase::printedRemarks()
{
    QFETCH(QString, msg);
    QFETCH(QString, fixed);
    QFETCH(QString, entered);
    QFETCH(QStringList, lines);
    TClientDataSet ds;
    FillProfile(ds);
    FixtureStatement r;
    r.ReportDMDataset = &ds;
    r.BaseStmtMsg = msg;
    r.BaseStmtRemarks = fixed;
    r.StmtRemarks = entered;
    // In the wrapped row 20 words make 99 characters. Fifteen words take 74 of the 75 that fit and
    // a sixteenth would need 79, so five words move to the second line. The empty third line comes
    // from the line breaks after the message.
    QCOMPARE(r.PrintedRemarks(), lines);
    // Centred in the page width less 1 inch, from half an inch right of the margin.
    for (const auto &t : r.Engine().Texts) {
        if (t.text.isEmpty())
            continue;
        // For "Signs." the text is 0.6 inch wide, so it starts 0.5 + (7.5 - 0.6) / 2 = 3.95 inches
        // right of LeftMargin.
        const double width = r.PageWidth() - 1.0;
        QVERIFY2(qAbs(t.x - (r.LeftMargin + 0.5 + (width - 0.1 * t.text.size()) / 2)) < 0.001,
                 qPrintable(QString::number(t.x)));
    }
}

void tst_StatementBase::promptPerStatement_data()
{
    QTest::addColumn<QString>("typed"); // null: leave the default text
    QTest::addColumn<bool>("withOk");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("typed text replaces the defaults") << "Seasons greetings" << true
                                                      << QStringList{"Seasons greetings"};
    QTest::newRow("kept defaults") << QString() << true << QStringList{"Pay now.", "", "Thank you, Acme.", ""};
    // An empty answer leaves no entered text, and printing then falls back to the defaults, as it
    // does for an empty entry in printedRemarks.
    QTest::newRow("emptied memo falls back") << "" << true
                                             << QStringList{"Pay now.", "", "Thank you, Acme.", ""};
    // Escape does not cancel: the memo's text is taken even when the box is rejected.
    QTest::newRow("closed without Ok still takes the text") << "Closed box" << false << QStringList{"Closed box"};
}

void tst_StatementBase::promptPerStatement()
{
    QFETCH(QString, typed);
    QFETCH(bool, withOk);
    QFETCH(QStringList, lines);
    TClientDataSet ds;
    FillProfile(ds);
    FixtureStatement r;
    r.ReportDMDataset = &ds;
    r.BaseStmtMsg = QStringLiteral("Pay now.");
    r.ProfileRemarks = true;
    r.StmtProfileType = QStringLiteral("Client");
    // Stale on purpose: the rows that expect the defaults would print this text if the prompt did
    // not overwrite it.
    r.StmtRemarks = QStringLiteral("left from an earlier statement");
    // As the statement dialogs hook it: once per statement, defaults of the current row.
    r.OnGenerateReport = [&r] {
        // The defaults are joined when the report runs, not when the hook is set. The last
        // argument receives the answer, which PrintStatementRemarks uses later in the same run.
        PromptStatementRemarks(r.StmtProfileType, r.FormatStatementRemarks(), r.StmtRemarks);
    };
    QString caption, shown;
    AnswerPrompt(typed, withOk, &caption, &shown);
    QCOMPARE(r.PrintedRemarks(), lines);
    QCOMPARE(caption, QStringLiteral("Client"));
    // The memo hands back plain \n where FormatStatementRemarks returned \r\n.
    QCOMPARE(shown, QStringLiteral("Pay now.\n\nThank you, Acme.\n\n"));
}

void tst_StatementBase::remarksBox()
{
    // This box is not shown, so AnswerPrompt finds the one that PromptStatementRemarks opens as
    // the active modal widget.
    TfmStmtRemarksDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Statement Remarks"));
    QCOMPARE(dlg.Button1->text(), QStringLiteral("Ok"));
    QVERIFY(dlg.Button1->isDefault());
    QString caption, shown, remarks;
    AnswerPrompt(QStringLiteral("one\ntwo"), true, &caption, &shown);
    PromptStatementRemarks(QStringLiteral("Vendor"), QStringLiteral("x"), remarks);
    QCOMPARE(caption, QStringLiteral("Vendor"));
    QCOMPARE(shown, QStringLiteral("x"));
    // On the way out the memo's \n becomes \r\n again, the line break that the default remarks
    // use.
    QCOMPARE(remarks, QStringLiteral("one\r\ntwo"));
}

// The generated moc code is included below because the Q_OBJECT class is declared in this source
// and not in a header.
QTEST_MAIN(tst_StatementBase)
#include "tst_StatementBase.moc"
