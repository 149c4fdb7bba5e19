/*
 * Each database test seeds the same eight setups, opens the selection dialog on its own session,
 * picks a row by setup number and works the buttons. Edits are made in the modal editor, which a
 * timer reaches while the click that opened it is still running. The dialog's list shows a change
 * at once, while the table is compared after Ok or Cancel, by SQL that goes round the dialog.
 * Messages the controls would show are collected instead, so a test can also require that there
 * were none. The last two tests use the editor alone, without a database.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListItem.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "reporting/layout/TSectionDesigner.h"
#include "setup/ui/TfmEditHeaderFooterDlg.h"
#include "setup/ui/TfmSelHeaderFooterDlg.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

// The header/footer setup dialogs offscreen over two-tier sessions on each engine:
// what the list lets the user do with built-in and own setups, what reaches the table
// on Ok, and the merge fields of each kind.
class tst_HeaderFooterDlgs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler set in initTestCase and emptied before each test and data row. An
    // empty list after Ok means that saving reported no error.
    QStringList m_shown;
    static constexpr int kAgency = 1;

    // Built-ins 0 report (default), 1 invoice (default), 2 statement, 3 report; own
    // setups 10 report, 11 statement (default), 12 statement, 13 invoice.
    void Seed(TSqlEngine e)
    {
        m_dbs.Exec(e, "delete from ReportHeaderFooter");
        // Generated numbers start well above the seeded ones, so an added setup cannot collide
        // with them and can be found by "HeaderFooterNo > 13".
        m_dbs.Exec(e, "alter sequence HeaderFooterNo_Gen restart with 100");
        const QString insert = QStringLiteral(
            "insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Description, SetupInd, IsDefault, "
            "AppType_LinkNo, Header) values (:K, :A, :D, :S, :Y, 1, :H)");
        // Kind is stored as SetupInd and is also the index in the editor's type box: 0 report, 1
        // invoice, 2 statement.
        struct TRow
        {
            int Key, Kind;
            const char *Desc, *Default;
        };
        // Each kind starts with exactly one default: 0 for reports, 1 for invoices and 11 for
        // statements. The expected values of the tests below are worked out from these rows.
        const TRow rows[] = {{0, 0, "Standard report", "Y"}, {1, 1, "Standard invoice", "Y"},
                             {2, 2, "Standard statement", "N"}, {3, 0, "Plain report", "N"},
                             {10, 0, "Own report", "N"},      {11, 2, "Own statement", "Y"},
                             {12, 2, "Second statement", "N"}, {13, 1, "Own invoice", "N"}};
        for (const TRow &r : rows)
            m_dbs.Exec(e, insert,
                       {{"K", r.Key}, {"A", kAgency}, {"D", r.Desc}, {"S", r.Kind}, {"Y", r.Default},
                        {"H", QByteArray()}});
    }

    // Selects the list row of setup No; false when it is not listed.
    static bool Select(TfmSelHeaderFooterDlg &Dlg, int No)
    {
        TClientDataSet &ds = *Dlg.ClientDataset1;
        for (int r = 0; r < Dlg.CDSListView1->ItemCount(); ++r) {
            // Record numbers start at 1 and list rows at 0. The search relies on the list showing
            // the records in dataset order, and it moves the dataset's current record even when it
            // finds nothing.
            ds.SetRecNo(r + 1);
            if (ds.FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger() == No) {
                // Selecting through the list, not just moving the dataset, is what brings the
                // buttons up to date for the row.
                Dlg.CDSListView1->SelectRow(r);
                return true;
            }
        }
        return false;
    }

    // Clicks Button and, once the editor is up, runs Edit on it and presses Ok or Cancel.
    static bool ThroughEditor(QPushButton *Button, const std::function<void(TfmEditHeaderFooterDlg &)> &Edit,
                              bool Accept)
    {
        bool shown = false;
        // Owned here, so a click that opens nothing leaves no timer behind.
        QTimer timer;
        timer.setSingleShot(true);
        // Runs inside the editor's own event loop, since Click does not return until the modal
        // dialog is closed. Without a press on Ok or Cancel here, the test would hang.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *editor = qobject_cast<TfmEditHeaderFooterDlg *>(QApplication::activeModalWidget());
            // Some other modal window, or none, leaves shown false, so the caller's check fails.
            if (!editor)
                return;
            shown = true;
            // Edit may be empty when a test just wants the editor opened and closed.
            if (Edit)
                Edit(*editor);
            (Accept ? editor->OkButton : editor->CancelButton)->click();
        });
        // Must be started before the click; afterwards the click would already be waiting in the
        // modal loop with nothing to end it.
        timer.start(0);
        // A disabled button ignores the click. Control then comes straight back, the timer has not
        // fired, and the result is false.
        Button->click();
        return shown;
    }

    QString Rows(TSqlEngine e)
    {
        // One entry per setup as number:kind:default:description, for example "11:2:Y:Own
        // statement". Comparing this text before and after shows added, lost and changed rows
        // alike, but not changes to the layouts.
        return m_dbs.Texts(e, "select cast(HeaderFooterNo as varchar(20)) || ':' || cast(SetupInd as varchar(5)) || "
                              "':' || IsDefault || ':' || Description from ReportHeaderFooter "
                              "order by HeaderFooterNo");
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        // Done before a dialog is built, so that texts taken from the translated constants are
        // ready.
        GlobalConsts::InitTranslatedConstants();
        m_dbs.Create(QStringLiteral("headerfooterdlg"));
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it must not stay registered after the tests.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmSelHeaderFooterDlg"))); }

    void buttons_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("no");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("makeDefault");
        // The row's caption and sub-items joined by a bar. The last part is Yes for a default and
        // empty otherwise, which is why some values end in a bar.
        QTest::addColumn<QString>("cells");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The two permissions are independent: Modify and Delete depend on the setup being the
            // user's own, and Default on it not being the default already.
            QTest::newRow(n + " built-in default") << e << 0 << false << false
                                                   << QStringLiteral("Report|Standard report|Yes");
            QTest::newRow(n + " built-in") << e << 2 << false << true
                                           << QStringLiteral("Statement|Standard statement|");
            QTest::newRow(n + " last built-in") << e << 3 << false << true << QStringLiteral("Report|Plain report|");
            QTest::newRow(n + " own") << e << 13 << true << true << QStringLiteral("Invoice|Own invoice|");
            QTest::newRow(n + " own default") << e << 11 << true << false
                                              << QStringLiteral("Statement|Own statement|Yes");
        }
    }
    void buttons()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, no);
        QFETCH(bool, modify);
        QFETCH(bool, makeDefault);
        QFETCH(QString, cells);
        Seed(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        QCOMPARE(dlg.CDSListView1->ItemCount(), 8);
        // Nothing is selected when the dialog opens, so just Add, which needs no source row, is
        // available.
        QVERIFY(!dlg.ModifyButton->isEnabled());
        QVERIFY(!dlg.CopyButton->isEnabled());
        QVERIFY(dlg.AddButton->isEnabled());
        QVERIFY(Select(dlg, no));
        QCOMPARE(dlg.ModifyButton->isEnabled(), modify);
        QCOMPARE(dlg.DeleteButton->isEnabled(), modify);
        QCOMPARE(dlg.DefaultButton->isEnabled(), makeDefault);
        QVERIFY(dlg.CopyButton->isEnabled());
        const TCDSListItem item = dlg.CDSListView1->RowItem(dlg.CDSListView1->ItemIndex());
        QCOMPARE(QStringList(QStringList{item.Caption} + item.SubItems).join(QLatin1Char('|')), cells);
    }

    // Modify and Delete reached some other way still leave a built-in setup alone.
    void builtInsStay_data() { EngineRows(); }
    void builtInsStay()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        const QString before = Rows(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        for (int no = 0; no <= 3; ++no) {
            QVERIFY(Select(dlg, no));
            // The button is disabled for a built-in setup, so the click must open no editor.
            QVERIFY(!ThroughEditor(dlg.ModifyButton, {}, true));
            // Calls the handler directly, past the disabled button, to prove that it checks for
            // itself. No timer is waiting here, so an editor opened by mistake would stop the test
            // in its modal loop.
            dlg.ModifyClick();
            // Selected anew so that the delete is certain to aim at this built-in setup.
            QVERIFY(Select(dlg, no));
            dlg.DeleteClick();
        }
        QCOMPARE(dlg.CDSListView1->ItemCount(), 8);
        // Ok is pressed as well, because a wrong change might so far exist just in the dialog's
        // dataset.
        dlg.OkButton->click();
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(Rows(engine), before);
    }

    void deleteOwn_data() { EngineRows(); }
    void deleteOwn()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        QVERIFY(Select(dlg, 12));
        dlg.DeleteButton->click();
        // The row leaves the list at once, before Ok.
        QCOMPARE(dlg.CDSListView1->ItemCount(), 7);
        QVERIFY(!Select(dlg, 12));
        dlg.OkButton->click();
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(m_dbs.Value(engine, "select count(*) from ReportHeaderFooter where HeaderFooterNo = 12").toInt(), 0);
        // With number 12 gone, seven of eight rows prove that nothing else was deleted with it.
        QCOMPARE(m_dbs.Value(engine, "select count(*) from ReportHeaderFooter").toInt(), 7);
    }

    // The defaults of each kind after one setup is made default and Ok pressed.
    void makeDefault_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("no");
        QTest::addColumn<QString>("defaults");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The start is 0, 1, 11, and the new default replaces the one of its own kind. 12 or 2
            // takes the place of 11, 3 that of 0, and 13 that of 1. The numbers are listed in
            // ascending order, so 3 gives "1,3,11". A built-in setup may become the default too,
            // although it cannot be modified.
            QTest::newRow(n + " statement") << e << 12 << QStringLiteral("0,1,12");
            QTest::newRow(n + " built-in statement") << e << 2 << QStringLiteral("0,1,2");
            QTest::newRow(n + " report") << e << 3 << QStringLiteral("1,3,11");
            QTest::newRow(n + " invoice") << e << 13 << QStringLiteral("0,11,13");
        }
    }
    void makeDefault()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, no);
        QFETCH(QString, defaults);
        Seed(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        QVERIFY(Select(dlg, no));
        dlg.DefaultButton->click();
        // Selected again so that the button state is worked out for the new default, which cannot
        // be made default twice.
        QVERIFY(Select(dlg, no));
        QVERIFY(!dlg.DefaultButton->isEnabled());
        dlg.OkButton->click();
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(m_dbs.Texts(engine, "select HeaderFooterNo from ReportHeaderFooter where IsDefault = 'Y' "
                                     "order by HeaderFooterNo"),
                 defaults);
    }

    // The default statement setup turned into a report: no longer a default; its
    // description and a merge field placed on the page footer are stored.
    void modifyKind_data() { EngineRows(); }
    void modifyKind()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        QVERIFY(Select(dlg, 11));
        QVERIFY(ThroughEditor(dlg.ModifyButton,
                              [](TfmEditHeaderFooterDlg &Editor) {
                                  // A failing comparison in here leaves just this lambda. The
                                  // editor is still closed by ThroughEditor, and the failure still
                                  // counts against the test.
                                  QCOMPARE(Editor.ComboType->currentIndex(), 2);
                                  QCOMPARE(Editor.EditDescription->text(), QStringLiteral("Own statement"));
                                  QCOMPARE(Editor.SecDesigner, Editor.SectionDesignerPageHeader);
                                  Editor.ComboType->setCurrentIndex(0);
                                  // Page 1 is the page footer. Changing the page also moves
                                  // SecDesigner, so the field inserted next lands in the footer
                                  // and not in the page header that was active on opening.
                                  Editor.PageControl->setCurrentIndex(1);
                                  Editor.InsertField(QStringLiteral("Login"), false);
                                  Editor.EditDescription->setText(QStringLiteral("Now a report"));
                              },
                              true));
        QCOMPARE(dlg.CDSListView1->ItemCount(), 8);
        dlg.OkButton->click();
        QVERIFY(m_shown.isEmpty());
        // The kind is now 0 and the flag N: the setup does not carry its default over to reports,
        // where number 0 already holds it.
        QCOMPARE(m_dbs.Texts(engine, "select SetupInd || ':' || IsDefault || ':' || Description from "
                                     "ReportHeaderFooter where HeaderFooterNo = 11"),
                 QStringLiteral("0:N:Now a report"));
        // The stored bytes are loaded into a fresh designer, which checks that the footer can be
        // read back and not merely that something was written.
        QByteArray footer = m_dbs.Value(engine, "select Footer from ReportHeaderFooter where HeaderFooterNo = 11")
                                .toByteArray();
        QBuffer stream(&footer);
        stream.open(QIODevice::ReadOnly);
        TSectionDesigner loaded;
        loaded.LoadFromBinaryStream(stream);
        QCOMPARE(loaded.GetTextCount(), 1);
        QCOMPARE(loaded.GetSDControlPlainText(0), QStringLiteral("\u00ABLogin\u00BB"));
        // Layouts that were not touched in the editor are written as well, so their columns are
        // not null after the save.
        QCOMPARE(m_dbs.Value(engine, "select count(*) from ReportHeaderFooter where HeaderFooterNo = 11 and "
                                     "Header is not null and ReportHeader is not null")
                     .toInt(),
                 1);
    }

    // Cancelling Add or Copy leaves the list and the table as they were; Ok on either adds
    // one setup with a generated number, a copy of a built-in one being modifiable.
    void addAndCopy_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("added");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " add cancelled") << e << false << false << QString();
            QTest::newRow(n + " copy cancelled") << e << true << false << QString();
            // An added setup starts as a report, not default, with no description, hence "0:N:"
            // with nothing at the end. A copy of setup 1 keeps kind 1 but not its default flag.
            QTest::newRow(n + " add") << e << false << true << QStringLiteral("0:N:");
            QTest::newRow(n + " copy") << e << true << true << QStringLiteral("1:N:Copy Of Standard invoice");
        }
    }
    void addAndCopy()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, copy);
        QFETCH(bool, accept);
        QFETCH(QString, added);
        Seed(engine);
        const QString before = Rows(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        // The built-in default invoice is the source for Copy. Add has to ignore the selection,
        // which the expected kind 0 and empty description check.
        QVERIFY(Select(dlg, 1));
        QString shownDesc;
        // No type has index -1, so the value survives just when the lambda never ran.
        int shownKind = -1;
        QVERIFY(ThroughEditor(copy ? dlg.CopyButton : dlg.AddButton,
                              [&](TfmEditHeaderFooterDlg &Editor) {
                                  shownDesc = Editor.EditDescription->text();
                                  shownKind = Editor.ComboType->currentIndex();
                              },
                              accept));
        QCOMPARE(shownDesc, copy ? QStringLiteral("Copy Of Standard invoice") : QString());
        QCOMPARE(shownKind, copy ? 1 : 0);
        QCOMPARE(dlg.CDSListView1->ItemCount(), accept ? 9 : 8);
        if (accept) {
            // The new setup is the selected one after Ok and counts as the user's own, even when
            // it was copied from a built-in one.
            QVERIFY(dlg.ModifyButton->isEnabled());
            QVERIFY(dlg.DeleteButton->isEnabled());
        }
        dlg.OkButton->click();
        QVERIFY(m_shown.isEmpty());
        // Read after Ok on the list dialog even when the editor was cancelled, so the cancelled
        // setup must not be waiting in the dataset to be saved.
        const QString after = Rows(engine);
        if (!accept) {
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(m_dbs.Value(engine, "select count(*) from ReportHeaderFooter where HeaderFooterNo > 13").toInt(), 1);
        // A missing description can be stored as null, and joining null would make the whole text
        // null; coalesce keeps the expected "0:N:".
        QCOMPARE(m_dbs.Texts(engine, "select SetupInd || ':' || IsDefault || ':' || coalesce(Description, '') from "
                                     "ReportHeaderFooter where HeaderFooterNo > 13"),
                 added);
        // The editor offers no such field to the lambda, so the dialog has to fill it in by itself
        // when it stores a new setup.
        QCOMPARE(m_dbs.Value(engine, "select AppType_LinkNo from ReportHeaderFooter where HeaderFooterNo > 13").toInt(),
                 1);
    }

    // Closing without Ok stores nothing.
    void cancelStoresNothing_data() { EngineRows(); }
    void cancelStoresNothing()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        const QString before = Rows(engine);
        TSetupSession session(m_dbs(engine), kAgency);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        QVERIFY(Select(dlg, 12));
        // Makes one pending change of each sort, a moved default and a deleted row, so that Cancel
        // has to drop both.
        dlg.DefaultButton->click();
        QVERIFY(Select(dlg, 10));
        dlg.DeleteButton->click();
        dlg.CancelButton->click();
        QCOMPARE(Rows(engine), before);
    }

    void mergeFields_data()
    {
        QTest::addColumn<int>("kind");
        // The number of merge fields differs by kind, and invoice and statement share the same
        // last field, so the count is what tells those two apart.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("last");
        QTest::newRow("report") << 0 << 15 << QStringLiteral("Alias");
        QTest::newRow("invoice") << 1 << 42 << QStringLiteral("Branch VAT/ABN No");
        QTest::newRow("statement") << 2 << 36 << QStringLiteral("Branch VAT/ABN No");
    }
    void mergeFields()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QString, last);
        const QStringList fields = TfmEditHeaderFooterDlg::MergeFields(kind);
        QCOMPARE(fields.size(), count);
        QCOMPARE(fields.first(), QStringLiteral("Agency Title 1"));
        QCOMPARE(fields.last(), last);
        // A set drops duplicates, so an equal size proves that each field name occurs once.
        QCOMPARE(QSet<QString>(fields.begin(), fields.end()).size(), count);

        TfmEditHeaderFooterDlg editor;
        // Moves to another kind first. A combo box sends no change signal when its current index
        // is set again, and the menus would then not be rebuilt by the next line.
        editor.ComboType->setCurrentIndex(kind == 0 ? 1 : 0);
        editor.ComboType->setCurrentIndex(kind);
        QCOMPARE(editor.InsertFieldMenu->actions().size(), count);
        QCOMPARE(editor.InsertFieldMenu->actions().last()->text(), last);
        // The popup menu keeps a fixed number of items and hides those it does not need, unlike
        // InsertFieldMenu, which holds exactly as many as the kind has. So the visible ones are
        // counted, which works without the menu being open.
        int visible = 0;
        for (QAction *a : editor.PopupFieldMenu->actions())
            visible += a->isVisible() ? 1 : 0;
        QCOMPARE(editor.PopupFieldMenu->actions().size(), TfmEditHeaderFooterDlg::kPopupFieldItems);
        QCOMPARE(visible, count);
        // The first and last designer stand for the set: a change of kind must reach the designers
        // that are not on the current page too.
        for (TSectionDesigner *d : {editor.SectionDesignerPageHeader, editor.SectionDesignerReportFooter})
            QCOMPARE(d->FieldNames(), fields);

        // The button inserts the first field at the last right-click.
        editor.popupx = 2.5;
        editor.popupy = 0.5;
        editor.InsertFieldButton->click();
        TSectionDesigner &d = *editor.SectionDesignerPageHeader;
        QCOMPARE(d.GetTextCount(), 1);
        QCOMPARE(d.GetSDControlPlainText(0), QStringLiteral("\u00ABAgency Title 1\u00BB"));

        editor.NewHeaderFooter();
        QCOMPARE(editor.ComboType->currentIndex(), 0);
        // The same designer object is emptied in place, so the reference taken above is still
        // good. The kind falls back to report, and the menu to its 15 fields.
        QVERIFY(d.IsEmpty());
        QCOMPARE(editor.InsertFieldMenu->actions().size(), 15);
    }

    // A layout that cannot be read shows its message; the others still load.
    void badLayout()
    {
        TSectionDesigner source;
        static_cast<TSDText *>(source.AddControl(TScaleType::stInches, TChildControl::ctText, 1, 1, 1, 0.18))
            ->SetOriginalText(QStringLiteral("Kept"));
        QCOMPARE(source.GetTextCount(), 1);
        // Not rewound after the save. The text found in the page footer later shows that the
        // editor reads the layout from its beginning.
        QBuffer good;
        good.open(QIODevice::ReadWrite);
        source.SaveToStream(good);
        QByteArray garbage("not a layout at all, just some bytes");
        QBuffer bad(&garbage);
        bad.open(QIODevice::ReadOnly);
        // Two layouts with no bytes at all. They must count as empty, not as damaged, or more than
        // one message would appear below.
        QBuffer empty1, empty2;
        empty1.open(QIODevice::ReadWrite);
        empty2.open(QIODevice::ReadWrite);
        TfmEditHeaderFooterDlg editor;
        // The streams go by position: the first fills the page header and the second the page
        // footer. The damaged one comes first, so the good one is loaded after the failure.
        editor.SetHeaderFooter(bad, good, empty1, empty2, QStringLiteral("Damaged"), 2);
        QCOMPARE(m_shown.size(), 1);
        // The failed layout leaves its designer empty, with no half-read controls in it.
        QVERIFY(editor.SectionDesignerPageHeader->IsEmpty());
        QCOMPARE(editor.SectionDesignerPageFooter->GetTextCount(), 1);
        QCOMPARE(editor.EditDescription->text(), QStringLiteral("Damaged"));
        // Kind 2 is still applied after the failure, giving the statement's 36 fields.
        QCOMPARE(editor.InsertFieldMenu->actions().size(), 36);
    }
};

// The dialogs are widgets and need a full QApplication, which this macro creates.
QTEST_MAIN(tst_HeaderFooterDlgs)
#include "tst_HeaderFooterDlgs.moc"
