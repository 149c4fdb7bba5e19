/*
 * Drives the list of check layouts and its editor through their real widgets and datasets, then
 * looks at the result in the database with SQL. Each test starts with Reset, so it finds the same
 * two layouts and one older item whatever ran before it. Where the list needs the editor it calls
 * OnEditLayout; the tests put a lambda there that makes the editor, works it and returns whether
 * it was confirmed. An edit goes into the client dataset of the list first and is stored by
 * Button1Click of the list. The last test works the provider module directly, with no window.
 */
#include "../setup/SetupFixture.h"

#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "payments/client/TDMLocalCheckWriter.h"
#include "payments/client/TdmLocalNewCheckWriter.h"
#include "payments/ui/TfmAddModifyCheckWriterSetupDlg.h"
#include "payments/ui/TfmEditCheckWriterDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// The check layouts of agency 1 in their list and editor, offscreen: the
// length shown in centimetres and stored in inches, Add then Cancel or Ok,
// the field menu and its right-aligned amount columns, and an older layout
// opened in the editor.
class tst_CheckWriterSetup : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Layout 2 belongs to agency 2 and is there to be left alone: it must neither show up in the
    // list of agency 1 nor change when that list is saved. Layout 1 has a prefix, a suffix and an
    // item link but no CWSection, which makes it the older kind that the editor has to bring over.
    void Reset(TSqlEngine E)
    {
        // Item links are deleted before the layouts they name, so no link points at a missing
        // layout in between.
        m_dbs.ExecAll(E, {
            QStringLiteral("delete from CheckWriterItemLink"),
            QStringLiteral("delete from CheckWriterSetup"),
            QStringLiteral("insert into CheckWriterSetup (CWNo, Agency_LinkNo, CWName, CheckLength, CheckWidth, CWLang, "
                           "Prefix, Suffix) values (1, 1, 'Main', 3.5, 8.5, 2, '$', 'XX')"),
            QStringLiteral("insert into CheckWriterSetup (CWNo, Agency_LinkNo, CWName, CheckLength, CheckWidth) "
                           "values (2, 2, 'Theirs', 3.0, 8.0)"),
            QStringLiteral("insert into CheckWriterItemLink (CW_LinkNo, CWItem_LinkNo, Agency_LinkNo, CWLeft, CWTop, "
                           "CWWidth, CWHeight) values (1, 9, 1, 1.0, 0.5, 2.0, 0.2)"),
        });
        // Numbers of new layouts come after the ones above.
        m_dbs.Exec(E, E == TSqlEngine::PostgreSQL ? QStringLiteral("select setval('cwno_generator', 10)")
                                                   : QStringLiteral("alter sequence cwno_generator restart with 10"));
    }
    static TSDText *Text(TSectionDesigner &D, int I) { return dynamic_cast<TSDText *>(D.SDControls(I)); }

private slots:
    void initTestCase()
    {
        // The databases are made once for the whole run; between tests only the rows are put back.
        m_dbs.Create(QStringLiteral("cwsetup"));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Opened in centimetres 3.5 inches shows 8.89 and is saved as 3.5; a
    // changed value is stored in inches; the stored face comes back.
    void editorUnits_data() { EngineRows(); }
    void editorUnits()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        TSetupSession s(m_dbs(engine), 1);
        // The process-wide connection points into this test's session, so it has to be set before
        // the list and the editor are made and taken back before the session ends.
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        TfmAddModifyCheckWriterSetupDlg list(nullptr, s.Connection.get());
        // The table holds two layouts, but only the one of agency 1 may be listed.
        QCOMPARE(list.CheckWriterDM().MainQueryDataset()->RecordCount(), 1);
        int menuEntries = 0;
        // The lambda stands in for running the editor as a modal dialog. Its return value tells
        // the list whether to keep the edit, and Dm is the list's own data module, so what the
        // editor writes lands in the row the list shows.
        list.OnEditLayout = [&](TdmLocalNewCheckWriter &Dm, qint64 No) {
            // The last argument chooses the unit: false opens the editor in centimetres, true in
            // inches.
            TfmEditCheckWriterDlg editor(nullptr, Dm, No, false);
            menuEntries = int(editor.PopupMenu1->actions().size());
            // On failure QCOMPARE does a plain return, which would not compile in a lambda that
            // returns bool. The inner lambda without a result takes that return; a failure is
            // still recorded, and the outer lambda goes on to its own return.
            [&] {
                // 3.5 in times 2.54 is 8.89 cm, and 8.5 in times 2.54 is 21.59 cm.
                QCOMPARE(editor.EditLength->text(), QStringLiteral("8.89"));
                QCOMPARE(editor.EditWidth->text(), QStringLiteral("21.59"));
                QCOMPARE(editor.ComboBox1->currentIndex(), 2);
                // The older item comes in named, the prefix and suffix blanked.
                QCOMPARE(editor.SectionDesignerCheckWriter->SDControlCount(), 1);
                // Item link 9 of the older layout turns into a text with the name and number of
                // that item kind.
                QCOMPARE(Text(*editor.SectionDesignerCheckWriter, 0)->OriginalText(), QStringLiteral("«Payee Name [9]»"));
            }();
            // The value is in hundredths of the unit shown: 2032 is 20.32 cm, and divided by 2.54
            // that is the 8 inches expected in CheckWidth below. The length is left untouched, to
            // show that 3.5 survives the trip through 8.89 without drifting.
            editor.EditWidth->SetValue(2032);
            // 48 names: the context menu shows 48 entries and hides 2.
            int shown = 0;
            for (QAction *a : editor.InsertFieldMenu->actions())
                shown += a->isVisible() ? 1 : 0;
            [&] {
                QCOMPARE(editor.InsertFieldMenu->actions().size(), 50);
                QCOMPARE(shown, 48);
            }();
            // From the context menu, where it was opened (2 in, 1 in while cm are shown).
            editor.ShowContextMenu(QPoint(192, 96), false);
            // Actions count from 0 and item numbers from 1, so the action at 39 inserts item 40,
            // the debit list. InsertField counts the same way: 1 gives item 2, the amount.
            editor.InsertFieldMenu->actions().at(39)->trigger();
            editor.InsertField(1);
            editor.Button6Click();
            return editor.result() == QDialog::Accepted;
        };
        // The update button works on the selected row, so the selection has to come first.
        list.AddModifyListView->SelectRow(0);
        list.UpdateButtonClick();
        // The count would still be 0 if the list had never called OnEditLayout, so this also shows
        // that the editor was opened.
        QCOMPARE(menuEntries, 48);
        list.Button1Click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        // One row has to meet the whole condition at once. The coalesce calls let a null and an
        // empty prefix or suffix count alike, and a filled CWSection shows that the face itself
        // was stored.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from CheckWriterSetup where CWNo=1 and "
                                                    "CheckLength=3.5 and CheckWidth=8 and coalesce(Prefix, '')='' "
                                                    "and coalesce(Suffix, '')='' and CWSection is not null")),
                 QStringLiteral("1"));
        // The layout of the other agency keeps its length and still has no stored face.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from CheckWriterSetup where CWNo=2 and "
                                                    "CheckLength=3 and CWSection is null")),
                 QStringLiteral("1"));

        // The stored face: the older item, then the debit column (right) and the amount.
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(s.Connection.get());
        // A new data module reads the layout from the database, so the checks below see what was
        // stored and not what the first list still held in memory.
        dm->RunQuery();
        TfmEditCheckWriterDlg again(nullptr, *dm, 1, true);
        TSectionDesigner &d = *again.SectionDesignerCheckWriter;
        QCOMPARE(again.EditLength->text(), QStringLiteral("3.50"));
        QCOMPARE(d.SDControlCount(), 3);
        QCOMPARE(Text(d, 1)->OriginalText(), QStringLiteral("«JE Debit List [40]»"));
        QCOMPARE(Text(d, 1)->Alignment(), TAlignment::taRightJustify);
        // 192 and 96 are the pixels of the point passed to ShowContextMenu. They come back the
        // same although the layout was edited in centimetres, so the unit shown has no effect on
        // where a field lands.
        QCOMPARE(Text(d, 1)->Left(), 192);
        QCOMPARE(Text(d, 1)->Top(), 96);
        QCOMPARE(Text(d, 2)->OriginalText(), QStringLiteral("«Amount [2]»"));
        QCOMPARE(Text(d, 2)->Alignment(), TAlignment::taLeftJustify);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Add then Cancel leaves no row; Add then Ok gives the layout a number
    // from the generator and Ok in the list stores it.
    void add_data()
    {
        // Both engines run with both answers, as rows named after the engine with "cancel" or "ok"
        // behind it.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("confirm");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "cancel")) << e << false;
            QTest::newRow(qPrintable(n + "ok")) << e << true;
        }
    }
    void add()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, confirm);
        Reset(engine);
        TSetupSession s(m_dbs(engine), 1);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        TfmAddModifyCheckWriterSetupDlg list(nullptr, s.Connection.get());
        qint64 editedNo = 0;
        list.OnEditLayout = [&](TdmLocalNewCheckWriter &Dm, qint64 No) {
            editedNo = No;
            TfmEditCheckWriterDlg editor(nullptr, Dm, No, true);
            if (!confirm) {
                // Cancel goes through a real click, so the button's connection is tested along
                // with its handler.
                editor.Button7->click();
                return false;
            }
            editor.EditCWName->setText(QStringLiteral("Second bank"));
            // Opened in inches, the editor takes 300 as 3.00 in.
            editor.EditLength->SetValue(300);
            editor.Button6Click();
            return true;
        };
        list.AddButtonClick();
        // A new layout reaches the editor as number -1; its real number is given only once the
        // edit is confirmed.
        QCOMPARE(editedNo, qint64(-1));
        TClientDataSet &rows = *list.CheckWriterDM().MainQueryDataset();
        // The client dataset is checked before the list is confirmed: after Ok it holds the new
        // row beside the old one, and after Cancel the added row must be gone again.
        QCOMPARE(rows.RecordCount(), confirm ? 2 : 1);
        if (confirm) {
            QStringList numbers;
            for (rows.First(); !rows.Eof(); rows.Next())
                numbers << rows.FieldByName(QStringLiteral("CWNo"))->AsString();
            // Reset leaves the generator at 10, so the next number it gives is 11. Layout 2 is
            // missing here because it belongs to the other agency.
            QCOMPARE(numbers.join(QLatin1Char(',')), QStringLiteral("1,11"));
        }
        list.Button1Click();
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CWName from CheckWriterSetup where Agency_LinkNo=1 "
                                                    "order by CWNo")),
                 confirm ? QStringLiteral("Main,Second bank") : QStringLiteral("Main"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Fields picked one after another from the "Insert Field" button each
    // show their whole name, one below the other (the older item of the
    // layout included), so none hides another; the layout keeps them so.
    void fieldsInsertedApart_data() { EngineRows(); }
    void fieldsInsertedApart()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        TSetupSession s(m_dbs(engine), 1);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        TfmAddModifyCheckWriterSetupDlg list(nullptr, s.Connection.get());
        // Gathers a line of text for each fault found in the placing, so that a failed comparison
        // with the empty list names the fields concerned.
        QStringList placed;
        list.OnEditLayout = [&](TdmLocalNewCheckWriter &Dm, qint64 No) {
            TfmEditCheckWriterDlg editor(nullptr, Dm, No, false);
            editor.ComboBoxUnits->setCurrentIndex(0); // inches
            // The three fields are picked out of menu order, so the positions have to follow the
            // order of picking and not that of the menu.
            const QList<QAction *> fields = editor.ButtonInsertField->menu()->actions();
            for (int i : {2, 8, 3})
                fields.at(i)->trigger();
            TSectionDesigner &d = *editor.SectionDesignerCheckWriter;
            for (int i = 0; i < d.SDControlCount(); ++i) {
                const TSDText *t = Text(d, i);
                const QRect at(t->Left(), t->Top(), t->Width(), t->Height());
                // Comparing only with the controls before this one takes each pair once. A QRect
                // ends one pixel before top plus height: at top 96 and height 19 it covers 96 to
                // 114, so a field starting at 115 touches it without intersecting.
                for (int j = 0; j < i; ++j) {
                    const TSDText *o = Text(d, j);
                    if (at.intersects(QRect(o->Left(), o->Top(), o->Width(), o->Height())))
                        placed << QStringLiteral("%1 covers %2").arg(t->OriginalText(), o->OriginalText());
                }
                // The name is measured in the item's own font at screen resolution, the scale in
                // which the control's width is given; any other resolution would make the two
                // widths incomparable.
                const QFontMetrics metrics(t->ItemFont().ToQFont(LayoutUnits::ScreenPixelsPerInchX()));
                if (metrics.horizontalAdvance(t->OriginalText()) > t->Width())
                    placed << QStringLiteral("%1 cut").arg(t->OriginalText());
                // Index 0 is the older item, which keeps the place stored for it, so only the
                // inserted fields are held to the left edge of one inch.
                if (i > 0 && t->Left() != LayoutUnits::ScreenPixelsPerInchX())
                    placed << QStringLiteral("%1 not 1 in from the left").arg(t->OriginalText());
            }
            editor.Button6Click();
            return editor.result() == QDialog::Accepted;
        };
        list.AddModifyListView->SelectRow(0);
        list.UpdateButtonClick();
        list.Button1Click();
        QCOMPARE(placed, QStringList());
        // Stored and read back: the first field 1 in from the top, clear of the
        // older item above it, the next two each right below the one before.
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(s.Connection.get());
        dm->RunQuery();
        TfmEditCheckWriterDlg again(nullptr, *dm, 1, true);
        TSectionDesigner &d = *again.SectionDesignerCheckWriter;
        // The older item and the three picked fields. This count also guards the empty list above,
        // which would pass just as well if the editor had never been opened.
        QCOMPARE(d.SDControlCount(), 4);
        QStringList tops;
        // Each entry is the distance in pixels from the expected top: one inch for the first
        // field, the bottom edge of the field before for the others. The older item is stored at
        // 0.5 in with a height of 0.2 in, so it ends at 0.7 in, above the first field.
        for (int i = 1; i < 4; ++i)
            tops << QString::number(Text(d, i)->Top() - (i == 1 ? LayoutUnits::ScreenPixelsPerInchY()
                                                                : Text(d, i - 1)->Top() + Text(d, i - 1)->Height()));
        // Inches and back may round a pixel.
        for (QString &t : tops)
            if (t == QLatin1String("1") || t == QLatin1String("-1"))
                t = QStringLiteral("0");
        QCOMPARE(tops, (QStringList{"0", "0", "0"}));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The provider module of the layouts: the agency's rows with their
    // older items, the item kinds, a changed and a new layout saved, and a
    // deleted layout taking its older items with it.
    void providerModule_data() { EngineRows(); }
    void providerModule()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCheckWriter>(s.Connection.get());
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(dm->CWItemDataset().RecordCount(), 1);
        QCOMPARE(dm->CWItemDataset().FieldByName(QStringLiteral("CWItem_LinkNo"))->AsLargeInt(), qint64(9));
        // Each of the 48 kinds ends in a carriage return, so splitting gives 49 parts and the last
        // one is empty. Part 47 is therefore kind 48.
        const QStringList kinds = dm->GetCWItemList().split(QLatin1Char('\r'));
        QCOMPARE(kinds.size(), 49);
        QCOMPARE(kinds.first(), QStringLiteral("Amount In Words [1]"));
        QCOMPARE(kinds.at(47), QStringLiteral("Commission List [48]"));
        QVERIFY(kinds.last().isEmpty());
        // A number that is not there leaves the dataset at its end, so the test has to call First
        // before it can edit.
        dm->SetCurrentCheckWriterNo(99);
        QVERIFY(rows.Eof());

        rows.First();
        rows.Edit();
        rows.FieldByName(QStringLiteral("CWName"))->SetAsString(QStringLiteral("Renamed"));
        rows.FieldByName(QStringLiteral("CWSection"))->SetAsBytes(QByteArray("layout stream"));
        rows.Post();
        // The number is fetched before Append and written into the row by hand. The agency is not
        // set here, yet the query below finds the row under agency 1, so the module has to fill it
        // in.
        const qint64 no = dm->GetNewRecNo();
        rows.Append();
        rows.FieldByName(QStringLiteral("CWNo"))->SetAsLargeInt(no);
        rows.FieldByName(QStringLiteral("CWName"))->SetAsString(QStringLiteral("Added"));
        rows.FieldByName(QStringLiteral("CheckLength"))->SetAsFloat(3.5);
        rows.FieldByName(QStringLiteral("CWSection"))->SetAsBytes(QByteArray("new stream"));
        rows.Post();
        // One call stores both the changed row and the appended one.
        dm->ApplyUpdates(QStringLiteral("Check Designs"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CWName from CheckWriterSetup where Agency_LinkNo=1 and "
                                                    "CWSection is not null order by CWNo")),
                 QStringLiteral("Renamed,Added"));

        // The rows are read afresh, so the delete works on the stored state and not on what is
        // left of the edits above.
        dm->RunQuery();
        dm->SetCurrentCheckWriterNo(1);
        rows.Delete();
        dm->ApplyUpdates(QStringLiteral("Check Designs"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CWName from CheckWriterSetup order by CWNo")),
                 QStringLiteral("Theirs,Added"));
        // The only item link belonged to layout 1, so none may remain once that layout is deleted.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from CheckWriterItemLink")), QStringLiteral("0"));
    }
};

// The windows need a QApplication, which this macro makes. The moc output has to be included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_CheckWriterSetup)
#include "tst_CheckWriterSetup.moc"
