/*
 * Exercises the report builder window and the "Select Report" dialog end to end: the tests click
 * real widgets, write definition files into a temporary folder and read them back. Definitions
 * come from small column lists turned into datasets and saved, or are built by hand in the window
 * through its field, level and sort controls. User settings go to an ini file in the temporary
 * folder, and that store, the databases and the login are shared by the whole run. Reported errors
 * are collected in one list that is emptied before each test, so a test can compare it with
 * exactly the messages it expects. Dialogs that block are driven by a timer queued before the call
 * that opens them.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TNumEdit.h"
#include "controls/TShellActions.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "salesreports/catalog/RepGenFields.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "salesreports/ui/TfmOpenRptDialog.h"
#include "salesreports/ui/TfmRepGenBuildRepDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
// One report column as the tests write it. Level counts from 0, while the window shows it from 1,
// so Level 1 here appears as "Level 2". A leading "<" or ">" in Caption is a marker that the
// preview does not print.
struct TCol
{
    int Level;
    int FieldNo;
    int Size;
    int Gap;
    const char *Caption;
};

// Fills R with a fresh definition holding the title and one row per entry of Cols. An empty list
// is allowed and leaves a definition with a title and no columns added here.
void MakeDefinition(TDMReportGeneratorReport &R, const QString &Title, const QList<TCol> &Cols)
{
    // Starts from a new report so that the Edit below has a report row to change.
    R.NewReport();
    R.ReportCDS().Edit();
    R.ReportCDS().FieldByName(QStringLiteral("Title"))->SetAsString(Title);
    R.ReportCDS().Post();
    TClientDataSet &c = R.ReportColumnsCDS();
    // Incremented while IndexNo is written and reused for RecNo, so both start at 1 and match: the
    // second column gets 2 and 2. The numbering runs on across levels rather than restarting on
    // each.
    int i = 0;
    for (const TCol &col : Cols) {
        c.Append();
        c.FieldByName(QStringLiteral("Level"))->SetAsInteger(col.Level);
        c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(++i);
        c.FieldByName(QStringLiteral("RecNo"))->SetAsInteger(i);
        c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(col.FieldNo);
        c.FieldByName(QStringLiteral("Size"))->SetAsInteger(col.Size);
        c.FieldByName(QStringLiteral("Gap"))->SetAsInteger(col.Gap);
        c.FieldByName(QStringLiteral("Caption"))->SetAsString(QString::fromLatin1(col.Caption));
        c.Post();
    }
}

// Gives the whole file, or an empty array when it cannot be opened. A test that compares two
// results should first check that one of them has content, because two failed reads would compare
// equal.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class tst_ReportBuilderWindows : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QTemporaryDir m_tmp;
    // Declared after m_dbs, which it is built from, so that member destruction also runs in the
    // right order: login first, databases last.
    std::unique_ptr<TLookupsLogin> m_login;
    // Filled by the handler that initTestCase installs. Tests compare it with an empty list to
    // show that no control complained.
    QStringList m_errors;
    // Incremented before use, so the shared login gets agency 1. The UDID test takes its agencies
    // from 100 up, plus the engine's value, which keeps its descriptions apart from this one.
    int m_agency = 0;

    // Makes a folder below the temporary one and returns its path without a trailing slash. Each
    // test passes its own name, because the dialog tests count the files listed and leftovers from
    // another test would change that count.
    QString NewFolder(const QString &Name)
    {
        QDir(m_tmp.path()).mkpath(Name);
        return QDir(m_tmp.path()).filePath(Name);
    }
    // Builds a definition and saves it through the same SaveReportToFile the product code offers,
    // so the files have the real format. The extension is taken as given, which lets a test write
    // a valid report under a name that should not be listed.
    QString WriteReport(const QString &Folder, const QString &File, const QString &Title, const QList<TCol> &Cols)
    {
        TDMReportGeneratorReport r;
        MakeDefinition(r, Title, Cols);
        const QString path = QDir(Folder).filePath(File);
        r.SaveReportToFile(path);
        return path;
    }
    // Finds an item by its text and ends the run when it is missing. QVERIFY cannot be used here,
    // since it expands to a plain return and this function must return a value.
    static int ComboIndex(QComboBox *C, const QString &Text)
    {
        const int i = C->findText(Text);
        if (i < 0)
            qFatal("no item %s", qPrintable(Text));
        return i;
    }
    static void ChooseField(TfmRepGenBuildRepDlg &W, const QString &Name)
    {
        W.ComboBoxFieldNames->setCurrentIndex(ComboIndex(W.ComboBoxFieldNames, Name));
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice.
        // It is emitted by hand so that the window reacts as it would to a real pick.
        emit W.ComboBoxFieldNames->activated(W.ComboBoxFieldNames->currentIndex());
    }
    // Sums up the builder's columns in dataset order as "Level:FieldNo", for example "0:5" for
    // field 5 on the first level. The walk leaves the dataset past its last row, so tests select a
    // row again before they press a button that acts on one.
    static QStringList ListedFields(TfmRepGenBuildRepDlg &W)
    {
        QStringList out;
        TClientDataSet &ds = W.AddUpdateQuery();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << QStringLiteral("%1:%2").arg(ds.FieldByName(QStringLiteral("Level"))->AsInteger())
                       .arg(ds.FieldByName(QStringLiteral("FieldNo"))->AsInteger());
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Has to come before a dialog is created, because the dialogs read and store the report
        // folder under the current user. With the store redirected, a run starts with no
        // remembered folder and leaves the real settings alone.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_tmp.filePath(QStringLiteral("user.ini")));
        m_dbs.Create(QStringLiteral("repbuilder"));
        m_login = std::make_unique<TLookupsLogin>(m_dbs, TSqlEngine::Firebird, ++m_agency);
        // Collects messages instead of showing them, so that a failing action does not stop the
        // run at a message box.
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_errors << M; });
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is removed before the object goes away.
        ControlErrors::SetHandler({});
        m_login.reset();
    }
    // Qt Test calls this before every test function and every data row, so messages from one row
    // do not reach the next.
    void init() { m_errors.clear(); }

    // The preview's ruler, dash line and colour tell the page width a layout needs.
    void previewWidth_data()
    {
        QTest::addColumn<QList<TCol>>("cols");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("ruler");
        QTest::addColumn<int>("dashes");
        QTest::addColumn<QColor>("colour");
        // The width is that of the widest level, each column counting its size plus its gap. Here
        // level 0 needs 78 + 2 = 80 and level 1 only 8, giving 80. The ruler is one character
        // longer than the width, hence 81.
        QTest::newRow("80 wide") << QList<TCol>{{0, 5, 78, 2, "Client"}, {1, 14, 8, 0, ">Fare"}} << 80 << 81 << 80
                                 << QColor(Qt::blue);
        // Columns on the same level add up: 60 + 40 = 100. Past 80 the dash line jumps to 132 and
        // the colour changes, while the ruler follows the real width.
        QTest::newRow("100 wide") << QList<TCol>{{0, 5, 60, 0, "Client"}, {0, 14, 40, 0, "<Fare"}} << 100 << 101
                                  << 132 << QColor(0x80, 0, 0);
        // Wider than 132: the dash line stays at 132 and only the ruler, at 141, shows the full
        // width. Red marks this third range.
        QTest::newRow("140 wide") << QList<TCol>{{0, 5, 140, 0, "Client"}} << 140 << 141 << 132 << QColor(Qt::red);
        // A caption longer than the size sets the column's width: "Client Name" has 11 characters,
        // plus a gap of 1 makes 12. The ruler and the dash line do not shrink below 81 and 80.
        QTest::newRow("caption longer than size")
            << QList<TCol>{{0, 5, 3, 1, "Client Name"}} << 12 << 81 << 80 << QColor(Qt::blue);
    }
    void previewWidth()
    {
        QFETCH(QList<TCol>, cols);
        QFETCH(int, width);
        QFETCH(int, ruler);
        QFETCH(int, dashes);
        QFETCH(QColor, colour);
        TDMReportGeneratorReport r;
        MakeDefinition(r, QStringLiteral("T"), cols);
        int w = 0;
        const QStringList lines = TfmOpenRptDialog::LayoutPreview(r, &w).split(QLatin1Char('\n'));
        QCOMPARE(w, width);
        QCOMPARE(lines.first().size(), ruler);
        // Each number begins at the column it names: "10" starts at index 9, which is column 10.
        QVERIFY(lines.first().startsWith(QStringLiteral("1........10........20........30")));
        // "100" starts at index 99 and needs three characters, so a ruler of 101 cuts it off after
        // two. Only the 140 wide row reaches this check.
        if (ruler > 101)
            QCOMPARE(lines.first().mid(99, 3), QStringLiteral("100"));
        // The preview has a ruler, one caption line per level, the dash line, then one line of X
        // per level, which is 2 + 2 * levels lines. Two levels give 6 lines, so (6 - 2) / 2 = 2
        // and the dash line is at index 3.
        const int levels = (lines.size() - 2) / 2;
        QCOMPARE(lines.at(1 + levels), QString(dashes, QLatin1Char('-')));
        QCOMPARE(TfmOpenRptDialog::PreviewColour(w), colour);
    }

    void previewLines()
    {
        TDMReportGeneratorReport r;
        MakeDefinition(r, QStringLiteral("T"), {{0, 5, 6, 1, "Client"}, {1, 14, 6, 0, ">Fare"}});
        const QStringList lines = TfmOpenRptDialog::LayoutPreview(r).split(QLatin1Char('\n'));
        // A gap shows as trailing spaces: size 6 with gap 1 gives seven characters, size 6 with
        // gap 0 gives six. The ">" is dropped and "Fare" is padded on the right to its size.
        QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("Client "), QStringLiteral("Fare  "), QString(80, QLatin1Char('-')),
                                            QStringLiteral("XXXXXX "), QStringLiteral("XXXXXX")}));
    }

    // The folder's definitions with their titles; broken and other files are left out; the
    // chosen folder is remembered for the user.
    void selectReportListsAndRemembers()
    {
        const QString folder = NewFolder(QStringLiteral("list"));
        WriteReport(folder, QStringLiteral("clients.rpt"), QStringLiteral("Clients by fare"), {{0, 5, 100, 0, "Client"}});
        // The upper-case extension checks that the file filter ignores case.
        WriteReport(folder, QStringLiteral("small.RPT"), QStringLiteral("Small"), {{0, 5, 20, 0, "Client"}});
        QFile bad(QDir(folder).filePath(QStringLiteral("broken.rpt")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a report");
        bad.close();
        // A valid report with another extension, so it is its name and not its content that keeps
        // it out of the list.
        WriteReport(folder, QStringLiteral("notes.txt"), QStringLiteral("Not listed"), {});

        // Declared before the dialog, which keeps a pointer to it, so that it is destroyed after
        // the dialog.
        TDMReportGeneratorReport def;
        TfmOpenRptDialog dlg;
        dlg.DMReportGeneratorReport = &def;
        // Holds only while no folder has been stored. Qt Test runs the slots in order of
        // declaration, and the tests above this one store none, so a test that stores RGDir must
        // not be placed before it.
        QCOMPARE(dlg.Edit1->text(), TfmOpenRptDialog::DefaultFolder());
        QVERIFY(TfmOpenRptDialog::DefaultFolder().endsWith(QStringLiteral("VESKO/Reports")));
        dlg.Edit1->setText(folder);
        dlg.open();
        // The folder is read after open() returns, so the rows arrive while the event loop runs.
        // The folder edit is disabled during the reading, and waiting for it to be enabled again
        // shows that the broken file has been dealt with too.
        QTRY_COMPARE(dlg.ClientDataSet1().RecordCount(), 2);
        QTRY_VERIFY(dlg.Edit1->isEnabled());
        QStringList rows;
        for (int i = 0; i < 2; ++i)
            rows << dlg.CDSListView1->RowItem(i).Caption + QLatin1Char('|') + dlg.CDSListView1->RowItem(i).SubItems.join(QLatin1Char('|'));
        QCOMPARE(rows, (QStringList{QStringLiteral("clients.rpt|Clients by fare"), QStringLiteral("small.RPT|Small")}));
        dlg.CDSListView1->SelectRow(0);
        // The selected report is 100 wide, so its preview has the 132 dash line and the middle
        // colour from the width test.
        QVERIFY(dlg.PreviewMemo->toPlainText().contains(QString(132, QLatin1Char('-'))));
        QCOMPARE(dlg.PreviewMemo->palette().color(QPalette::Text), QColor(0x80, 0, 0));
        QVERIFY(QFontInfo(dlg.PreviewMemo->font()).fixedPitch());
        dlg.Button3->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.SelectedFileName(), folder + QStringLiteral("/clients.rpt"));

        TfmOpenRptDialog again;
        // The folder is stored with a trailing slash, yet the selected path above holds just one
        // slash between folder and file.
        QCOMPARE(again.Edit1->text(), folder + QLatin1Char('/'));
    }

    // "Close" keeps the stored folder.
    void selectReportCloseStoresNothing()
    {
        // Stored without a trailing slash. The comparison at the end expects the same text, so
        // even a rewrite of the same folder with a slash added would fail.
        SessionRoutines::SetRegString(QStringLiteral("RGDir"), NewFolder(QStringLiteral("kept")), true);
        TDMReportGeneratorReport def;
        TfmOpenRptDialog dlg;
        dlg.DMReportGeneratorReport = &def;
        dlg.Edit1->setText(NewFolder(QStringLiteral("elsewhere")));
        dlg.open();
        dlg.Button4->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(SessionRoutines::GetRegString(QStringLiteral("RGDir"), QString(), true),
                 QDir(m_tmp.path()).filePath(QStringLiteral("kept")));
    }

    void selectReportEmptyFolder()
    {
        TDMReportGeneratorReport def;
        TfmOpenRptDialog dlg;
        dlg.DMReportGeneratorReport = &def;
        dlg.Edit1->setText(NewFolder(QStringLiteral("empty")));
        dlg.open();
        // The count is already 0 before the reading starts, so there is no change to wait for. A
        // fixed pause gives the reading time to run.
        QTest::qWait(50);
        QCOMPARE(dlg.ClientDataSet1().RecordCount(), 0);
        QVERIFY(dlg.PreviewMemo->toPlainText().isEmpty());
        // "Select" with no row still accepts the dialog, so callers have to check for an empty
        // file name and cannot rely on the result code alone.
        dlg.Button3->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(dlg.GetSelectedReportName().isEmpty());
        QVERIFY(dlg.SelectedFileName().isEmpty());
    }

    // "Select" pressed while a long folder is read ends the reading and the dialog.
    void selectStopsTheScan()
    {
        const QString folder = NewFolder(QStringLiteral("many"));
        // Names run from r000.rpt to r299.rpt. The number is large so that the reading is still
        // going on when the click arrives.
        for (int i = 0; i < 300; ++i)
            WriteReport(folder, QStringLiteral("r%1.rpt").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Report %1").arg(i),
                        {{0, 5, 10, 0, "Client"}});
        TDMReportGeneratorReport def;
        TfmOpenRptDialog dlg;
        dlg.DMReportGeneratorReport = &def;
        dlg.Edit1->setText(folder);
        dlg.open();
        // Queued to fire once the event loop runs in the wait below, which is also when files are
        // read. Clicking directly here would come before the reading had a chance to list a file.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.Button3->click(); });
        QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
        QTRY_VERIFY(dlg.Edit1->isEnabled());
        // Both bounds matter: more than 0 shows that the reading had begun, fewer than 300 shows
        // that it was cut short.
        QVERIFY(dlg.ClientDataSet1().RecordCount() > 0);
        QVERIFY(dlg.ClientDataSet1().RecordCount() < 300);
    }

    // The registered action: the caller's definition module in, the chosen path out.
    void selectReportThroughShellAction()
    {
        const QString folder = NewFolder(QStringLiteral("shell"));
        WriteReport(folder, QStringLiteral("one.rpt"), QStringLiteral("One"), {{0, 5, 10, 0, "Client"}});
        SessionRoutines::SetRegString(QStringLiteral("RGDir"), folder, true);
        TDMReportGeneratorReport def;
        // A value the action has to overwrite, so a result that is not written back cannot pass
        // unnoticed.
        QString chosen = QStringLiteral("stale");
        // Run does not return until the modal dialog closes, so the clicks must be queued before
        // it. The timer then fires inside the dialog's own event loop, where the dialog is the
        // active modal widget.
        QTimer::singleShot(0, [] {
            auto *dlg = qobject_cast<TfmOpenRptDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QTRY_COMPARE(dlg->ClientDataSet1().RecordCount(), 1);
            dlg->CDSListView1->SelectRow(0);
            dlg->Button3->click();
        });
        // Both parameters travel as untyped pointers. The objects must therefore outlive the call
        // and have exactly the types the action casts them back to.
        QVERIFY(TShellActions::Run(QStringLiteral("TfmOpenRptDialog"), nullptr,
                                   {{QStringLiteral("Report"), QVariant::fromValue<void *>(&def)},
                                    {QStringLiteral("Result"), QVariant::fromValue<void *>(&chosen)}}));
        QCOMPARE(chosen, folder + QStringLiteral("/one.rpt"));
        // The caller's module ends up holding the chosen report, in addition to receiving its
        // path.
        QCOMPARE(def.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("One"));
    }

    // "Build Report" opens the builder without waiting; it frees itself when closed.
    void buildReportAction()
    {
        QVERIFY(TShellActions::Run(QStringLiteral("TfmRepGenBuildRepDlg")));
        // Becomes null when the window is destroyed, which lets the test see the deletion without
        // touching a freed object.
        QPointer<TfmRepGenBuildRepDlg> w;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<TfmRepGenBuildRepDlg *>(t); b && b->isVisible())
                w = b;
        QVERIFY(w);
        QVERIFY(!w->isModal());
        QCOMPARE(w->windowTitle(), QStringLiteral("Build Report Generator Report"));
        w->Button1->click();
        // Waits because the deletion may take place only when control is back in the event loop.
        QTRY_VERIFY(!w);
    }

    void builderLists()
    {
        TfmRepGenBuildRepDlg w(nullptr, true);
        QCOMPARE(w.windowTitle(), QStringLiteral("Build Report Generator Report"));
        QCOMPARE(w.ComboBoxCalculation->count(), 8);
        // The position in the list is the value saved with a column, as the save test shows for
        // Sum at 1, so the order of these entries is part of the file format.
        QCOMPARE(w.ComboBoxCalculation->findText(QStringLiteral("Count")), 6);
        QCOMPARE(w.ComboBoxCalculation->findText(QStringLiteral("Percent of Total")), 7);
        // One entry for each field number up to the highest. The builder starts with none chosen,
        // and adding stays disabled until one is.
        QCOMPARE(w.ComboBoxFieldNames->count(), TDMReportGeneratorReport::MaxFieldNo);
        QCOMPARE(w.ComboBoxFieldNames->currentIndex(), -1);
        QVERIFY(!w.AddButton->isEnabled());
        QCOMPARE(w.AddUpdateQuery().RecordCount(), 0);
        QVERIFY(!w.ButtonSave->isEnabled());
        QTest::keyClicks(w.ReportName, QStringLiteral("x.rpt"));
        QVERIFY(w.ButtonSave->isEnabled());
        w.ReportName->clear();
        QVERIFY(!w.ButtonSave->isEnabled());

        // Choosing a field replaces a typed size with the catalogue's.
        w.NumEditSize->setText(QStringLiteral("3"));
        ChooseField(w, QStringLiteral("Client Name"));
        QCOMPARE(w.NumEditSize->Value(), qint64(RepGenFields::RepDataFields(5).Size));
        QVERIFY(w.AddButton->isEnabled());
    }

    // UDID entries read "UDID #nnn (<the agency's description>)", from the database's list.
    void udidNames_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void udidNames()
    {
        QFETCH(TSqlEngine, engine);
        // Differs for each engine, so one engine's descriptions are not mixed with another's.
        const int agency = 100 + int(engine);
        TLookupsLogin login(m_dbs, engine, agency);
        // The first entry spells out the pair so that the type of the list can be deduced; the
        // plain braced entries after it are converted to that type.
        for (auto [no, desc] : {std::pair{1, "Cost Centre"}, {21, "Project"}, {100, "Department"}, {999, "Last"}})
            m_dbs.Exec(engine, QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                                              "values (:N, :A, :D, 'Y')"),
                       {{"N", no}, {"A", agency}, {"D", QString::fromLatin1(desc)}});
        // Runs after the inserts and before the window is created, since the field names are made
        // from the lists it builds out of the database.
        LoginSettings::BuildUDIDLists();
        TfmRepGenBuildRepDlg w(nullptr, true);
        QCOMPARE(w.FieldDisplayName(65), QStringLiteral("UDID #001 (Cost Centre)"));
        // Number 2 has no row in the table, so its brackets stay empty but the entry is still
        // offered.
        QCOMPARE(w.FieldDisplayName(66), QStringLiteral("UDID #002 ()"));
        // UDID field numbers are not one unbroken run. Number 1 is field 65, an offset of 64;
        // number 21 is field 95, an offset of 74; 100 and 999 are fields 223 and 1122, an offset
        // of 123. One fixed offset would name the wrong field.
        QCOMPARE(w.FieldDisplayName(95), QStringLiteral("UDID #021 (Project)"));
        QCOMPARE(w.FieldDisplayName(223), QStringLiteral("UDID #100 (Department)"));
        QCOMPARE(w.FieldDisplayName(1122), QStringLiteral("UDID #999 (Last)"));
        QCOMPARE(w.FieldDisplayName(14), QStringLiteral("Total Fare"));
        const int i = w.ComboBoxFieldNames->findText(QStringLiteral("UDID #100 (Department)"));
        QVERIFY(i >= 0);
        // The field number is kept as item data, so code should read it from there and not work it
        // out from the position or the text.
        QCOMPARE(w.ComboBoxFieldNames->itemData(i).toInt(), 223);
        // Drops the shared defaults so that this agency's descriptions do not carry over to the
        // next engine or test.
        TGlobalDefaults::Instance().Clear();
    }

    // Client Name on level 1 sorted, Total Fare on level 2 with sub-total, total and sum:
    // saved, and the file reads back to the same bytes.
    void buildSaveAndReadBack()
    {
        const QString folder = NewFolder(QStringLiteral("built"));
        TfmRepGenBuildRepDlg w(nullptr, true);
        int asked = 0;
        // Counts the question and answers No. Should the window ask after all, it would stay open
        // and both checks at the end would fail.
        w.AskYesNo = [&asked](QWidget *, const QString &) { return ++asked, false; };
        QString startFolder;
        // Supplies the path a user would pick and records the folder the window proposes, which
        // must be the remembered one or, if none is stored, the default.
        w.ChooseSaveFile = [&](QWidget *, const QString &Folder, const QString &) {
            startFolder = Folder;
            return QDir(folder).filePath(QStringLiteral("fares.rpt"));
        };
        w.show();
        QTest::keyClicks(w.Title, QStringLiteral("Fares by client"));
        ChooseField(w, QStringLiteral("Client Name"));
        w.ComboBoxSort->setCurrentIndex(1);
        w.AddButton->click();
        ChooseField(w, QStringLiteral("Total Fare"));
        w.ComboBoxLevel->setCurrentIndex(1);
        w.ComboBoxSort->setCurrentIndex(0);
        w.EditCaption->setText(QStringLiteral(">Total"));
        w.CheckBoxSubTotal->setChecked(true);
        w.CheckBoxTotal->setChecked(true);
        w.ComboBoxCalculation->setCurrentIndex(1);
        w.AddButton->click();
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(ListedFields(w), (QStringList{QStringLiteral("0:5"), QStringLiteral("1:14")}));
        QCOMPARE(w.AddModifyListView->RowItem(1).Caption, QStringLiteral("Level 2"));
        QCOMPARE(w.AddModifyListView->RowItem(1).SubItems.value(0), QStringLiteral("Total Fare"));
        QCOMPARE(w.AddModifyListView->RowItem(1).SubItems.value(7), QStringLiteral("Sum"));

        w.ButtonSaveAs->click();
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(startFolder, SessionRoutines::GetRegString(QStringLiteral("RGDir"), TfmOpenRptDialog::DefaultFolder(), true));
        const QString path = QDir(folder).filePath(QStringLiteral("fares.rpt"));
        QCOMPARE(w.ReportName->text(), path);
        // Saving must clear the modified state; the close at the end depends on it to go through
        // without a question.
        QVERIFY(!w.Report().ReportModified());
        const QByteArray saved = ReadAll(path);
        QVERIFY(saved.contains("\"Title\":\"Fares by client\""));

        TDMReportGeneratorReport back;
        back.LoadReportFromFile(path);
        QCOMPARE(back.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Fares by client"));
        TClientDataSet &c = back.ReportColumnsCDS();
        c.First();
        QCOMPARE(c.FieldByName(QStringLiteral("FieldNo"))->AsInteger(), 5);
        QCOMPARE(c.FieldByName(QStringLiteral("Sort"))->AsInteger(), 1);
        // The size was not typed in; it is the catalogue's value, taken over when Client Name was
        // chosen.
        QCOMPARE(c.FieldByName(QStringLiteral("Size"))->AsInteger(), 80);
        c.Next();
        QCOMPARE(c.FieldByName(QStringLiteral("Level"))->AsInteger(), 1);
        QCOMPARE(c.FieldByName(QStringLiteral("FieldNo"))->AsInteger(), 14);
        QCOMPARE(c.FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral(">Total"));
        QVERIFY(c.FieldByName(QStringLiteral("SubTotal"))->AsBoolean());
        QVERIFY(c.FieldByName(QStringLiteral("Total"))->AsBoolean());
        QCOMPARE(c.FieldByName(QStringLiteral("Calculation"))->AsInteger(), 1);
        const QString again = QDir(folder).filePath(QStringLiteral("again.rpt"));
        back.SaveReportToFile(again);
        // Equal bytes mean that loading and saving lose or reorder nothing. The title check above
        // has already shown that the first file is not empty, so two failed reads cannot pass
        // here.
        QCOMPARE(ReadAll(again), saved);

        // "Select Report" lists it with its title.
        TDMReportGeneratorReport lister;
        TfmOpenRptDialog dlg;
        dlg.DMReportGeneratorReport = &lister;
        dlg.Edit1->setText(folder);
        dlg.open();
        // The folder now holds fares.rpt and again.rpt. Both carry the same title, so the check on
        // row 1 does not depend on their order.
        QTRY_COMPARE(dlg.ClientDataSet1().RecordCount(), 2);
        QTRY_VERIFY(dlg.Edit1->isEnabled());
        QCOMPARE(dlg.CDSListView1->RowItem(1).SubItems, QStringList{QStringLiteral("Fares by client")});
        dlg.reject();

        // Saved: closing asks nothing.
        w.Button1->click();
        QCOMPARE(asked, 0);
        QVERIFY(!w.isVisible());
    }

    void closeAsksAfterDescriptionChange_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No keeps the window") << false;
        QTest::newRow("Yes closes") << true;
    }
    void closeAsksAfterDescriptionChange()
    {
        QFETCH(bool, answer);
        QStringList questions;
        {
            // An untouched window must close without asking, whatever the answer would be. It adds
            // to the same list as the second window, so a question here would also spoil the later
            // comparison.
            TfmRepGenBuildRepDlg untouched(nullptr, true);
            untouched.AskYesNo = [&](QWidget *, const QString &Q) { return questions << Q, answer; };
            untouched.show();
            untouched.Button1->click();
            QVERIFY(questions.isEmpty());
            QVERIFY(!untouched.isVisible());
        }
        TfmRepGenBuildRepDlg w(nullptr, true);
        w.AskYesNo = [&](QWidget *, const QString &Q) { return questions << Q, answer; };
        w.show();
        QTest::keyClicks(w.Title, QStringLiteral("New title"));
        w.Button1->click();
        QCOMPARE(questions,
                 QStringList{QStringLiteral("Changes have been made. Are you sure you want to close without saving?")});
        // No leaves the window open, Yes closes it.
        QCOMPARE(w.isVisible(), !answer);
    }

    // Move Up stays within a level; changing the level puts the column last on the new one.
    void moveWithinLevel()
    {
        TfmRepGenBuildRepDlg w(nullptr, true);
        w.show();
        auto add = [&](const QString &Field, int Level) {
            ChooseField(w, Field);
            w.ComboBoxLevel->setCurrentIndex(Level);
            w.AddButton->click();
        };
        add(QStringLiteral("Client Name"), 0);
        add(QStringLiteral("Total Fare"), 0);
        add(QStringLiteral("Invoice Number"), 1);
        // Kept as the reference, so the expected orders below can be written as rearrangements of
        // these three entries.
        const QStringList start = ListedFields(w);
        w.AddModifyListView->SelectRow(2); // first of level 2
        w.BtnMoveUp->click();
        QCOMPARE(ListedFields(w), start);
        w.AddModifyListView->SelectRow(0);
        w.BtnMoveUp->click();
        QCOMPARE(ListedFields(w), start);
        w.AddModifyListView->SelectRow(1);
        w.BtnMoveUp->click();
        QCOMPARE(ListedFields(w), (QStringList{start[1], start[0], start[2]}));
        // Row 1 is now Client Name, the last column of its level after the swap.
        w.AddModifyListView->SelectRow(1);
        w.BtnMoveDown->click(); // the row below is on the other level
        QCOMPARE(ListedFields(w), (QStringList{start[1], start[0], start[2]}));
        // Client Name to level 2: last there.
        w.AddModifyListView->SelectRow(1);
        w.ComboBoxLevel->setCurrentIndex(1);
        w.UpdateButton->click();
        // Client Name leaves level 1 and lands behind Invoice Number, so only its own entry
        // changes, from "0:5" to "1:5".
        QCOMPARE(ListedFields(w), (QStringList{start[1], start[2], QStringLiteral("1:5")}));
        QCOMPARE(m_errors, QStringList());
    }

    // "Open" goes through "Select Report"; closing that without a choice changes nothing.
    void openThroughSelectReport()
    {
        const QString folder = NewFolder(QStringLiteral("picked"));
        const QString file = WriteReport(folder, QStringLiteral("picked.rpt"), QStringLiteral("Picked"),
                                         {{0, 5, 30, 1, "Client"}});
        // Has other fields and two columns, so loading the wrong file would show in the column
        // list.
        WriteReport(folder, QStringLiteral("other.rpt"), QStringLiteral("Other"), {{0, 14, 30, 1, "Fare"}, {0, 1, 9, 0, "Inv"}});
        SessionRoutines::SetRegString(QStringLiteral("RGDir"), folder, true);
        TfmRepGenBuildRepDlg w(nullptr, true);
        w.show();
        ChooseField(w, QStringLiteral("Total Fare"));
        w.AddButton->click();
        // Agrees to give up the unsaved Total Fare column if the window asks.
        w.AskYesNo = [](QWidget *, const QString &) { return true; };
        // Queues the user's part of one visit to the dialog, so it must be called before each
        // click on "Open", which blocks until the dialog closes.
        auto drive = [](bool Choose) {
            QTimer::singleShot(0, [Choose] {
                auto *dlg = qobject_cast<TfmOpenRptDialog *>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                QTRY_COMPARE(dlg->ClientDataSet1().RecordCount(), 2);
                QTRY_VERIFY(dlg->Edit1->isEnabled());
                // Looks the row up by name instead of relying on the order. It is selected even
                // when the dialog is then closed, which shows that a mere selection loads nothing.
                for (int i = 0; i < 2; ++i)
                    if (dlg->CDSListView1->RowItem(i).Caption == QStringLiteral("picked.rpt"))
                        dlg->CDSListView1->SelectRow(i);
                (Choose ? dlg->Button3 : dlg->Button4)->click();
            });
        };
        drive(false);
        w.ButtonOpen->click();
        QCOMPARE(ListedFields(w), QStringList{QStringLiteral("0:14")});
        QVERIFY(w.ReportName->text().isEmpty());
        drive(true);
        w.ButtonOpen->click();
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(w.ReportName->text(), QDir(folder).filePath(QStringLiteral("picked.rpt")));
        QCOMPARE(QFileInfo(w.ReportName->text()), QFileInfo(file));
        QCOMPARE(w.Title->text(), QStringLiteral("Picked"));
        // Only the file's column is left: opening replaces the earlier definition and does not add
        // to it.
        QCOMPARE(ListedFields(w), QStringList{QStringLiteral("0:5")});
    }

    // A file that cannot be written is reported; the window keeps its unsaved definition.
    void saveFailureKeepsTheDefinition()
    {
        TfmRepGenBuildRepDlg w(nullptr, true);
        w.show();
        QTest::keyClicks(w.Title, QStringLiteral("Unsaved"));
        ChooseField(w, QStringLiteral("Client Name"));
        w.AddButton->click();
        // The parent folder does not exist, so the write fails whatever rights the user has.
        const QString path = QDir(m_tmp.path()).filePath(QStringLiteral("no-such-folder/x.rpt"));
        w.ReportName->setText(path);
        w.ButtonSave->click();
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(w.Title->text(), QStringLiteral("Unsaved"));
        QCOMPARE(ListedFields(w), QStringList{QStringLiteral("0:5")});
        int asked = 0;
        w.AskYesNo = [&asked](QWidget *, const QString &) { return ++asked, true; };
        w.Button1->click();
        // The question proves that the failed save did not mark the definition as saved.
        QCOMPARE(asked, 1);
    }

    // Open reads the chosen file into the window; a broken file is reported and the window
    // keeps what it had.
    void openReport()
    {
        const QString folder = NewFolder(QStringLiteral("open"));
        const QString good = WriteReport(folder, QStringLiteral("good.rpt"), QStringLiteral("Good one"),
                                         {{0, 5, 30, 1, "Client"}, {1, 14, 10, 0, "Fare"}});
        const QString broken = QDir(folder).filePath(QStringLiteral("broken.rpt"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        f.close();
        TfmRepGenBuildRepDlg w(nullptr, true);
        QString next = good;
        // Takes the place of the dialog for this window. It captures next by reference, so
        // changing that variable later changes what "Open" receives.
        w.ChooseReport = [&next](QWidget *, TDMReportGeneratorReport &) { return next; };
        w.show();
        w.ButtonOpen->click();
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(w.ReportName->text(), good);
        QCOMPARE(w.Title->text(), QStringLiteral("Good one"));
        QCOMPARE(ListedFields(w), (QStringList{QStringLiteral("0:5"), QStringLiteral("1:14")}));
        // After loading, the edit controls show the first column: caption "Client" and size 30,
        // not the values of the second.
        QCOMPARE(w.EditCaption->text(), QStringLiteral("Client"));
        QCOMPARE(w.NumEditSize->Value(), qint64(30));
        next = broken;
        w.ButtonOpen->click();
        // Exactly one message, and the name and columns checked next are still those of the good
        // file, so a failed load must not clear or partly fill the window.
        QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to read Report file")});
        QCOMPARE(w.ReportName->text(), good);
        QCOMPARE(ListedFields(w), (QStringList{QStringLiteral("0:5"), QStringLiteral("1:14")}));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_ReportBuilderWindows)
#include "tst_ReportBuilderWindows.moc"
