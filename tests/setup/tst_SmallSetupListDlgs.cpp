/*
 * Opens three setup list dialogs on real databases, works their controls as a user would, and
 * compares the tables after Ok. Each database test takes a new agency number from m_agency, seeds
 * rows under it and opens a session for it, so tests share the databases without seeing each
 * other's rows. Edits stay in the dialog until Button1, the Ok button, saves them. Error messages
 * go to a handler that collects them in m_shown, which lets a test check both that a message came
 * and that none did.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Field.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "setup/ui/TFmAddModifyUserDefinedFields.h"
#include "setup/ui/TfmAddModifyHomeHosts.h"
#include "setup/ui/TfmModifyUDIDDescDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <poppler-qt6.h>

#include <memory>

// The IC/host code, UDID description and user-defined field dialogs offscreen over
// two-tier sessions on each engine: their checks, what reaches the tables on Ok, and
// what they refuse.
class tst_SmallSetupListDlgs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler set in initTestCase and emptied by init, so it holds the messages of
    // the current data row only.
    QStringList m_shown;
    // Raised before use, so the first agency is 701. Seeded keys are agency * 10 plus a digit,
    // 7011 for example, which keeps them distinct between agencies as long as the digit stays
    // below 10.
    int m_agency = 700;

    // Reads through the view's model, so it gives the text the list displays and not the raw field
    // value.
    static QString Cell(TFmBaseAddModifyCDSDlg &Dlg, int Row, int Column)
    {
        return Dlg.AddModifyListView->model()->data(Dlg.AddModifyListView->model()->index(Row, Column)).toString();
    }
    // Joins the column from top to bottom, so a comparison checks the order of the rows as well as
    // their texts. Empty cells keep their comma: ",,3" means three rows with a text in the last
    // one only.
    static QString Column(TFmBaseAddModifyCDSDlg &Dlg, int Column)
    {
        QStringList texts;
        for (int r = 0; r < Dlg.AddModifyListView->ItemCount(); ++r)
            texts << Cell(Dlg, r, Column);
        return texts.join(QLatin1Char(','));
    }
    // Selects the row whose text in Column is Text.
    static bool Select(TFmBaseAddModifyCDSDlg &Dlg, int Column, const QString &Text)
    {
        // The first match wins. Without a match the selection stays as it was and false is
        // returned, so callers wrap the call in QVERIFY.
        for (int r = 0; r < Dlg.AddModifyListView->ItemCount(); ++r)
            if (Cell(Dlg, r, Column) == Text) {
                Dlg.AddModifyListView->SelectRow(r);
                return true;
            }
        return false;
    }
    // Replaces the text by key events, because QLineEdit emits textEdited for typing but not for
    // setText, and the dialogs' buttons are expected to react to editing. An empty Text just
    // clears the field.
    static void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        Edit->del();
        QTest::keyClicks(Edit, Text);
    }
    static QString PdfText(const QString &File, bool *Landscape)
    {
        // A file that cannot be loaded gives a null document, an empty text and an untouched
        // Landscape, so the caller has to initialise the flag.
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
        QString text;
        for (int i = 0; doc && i < doc->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page = doc->page(i);
            // A null rectangle asks Poppler for the text of the whole page.
            text += page->text(QRectF());
            // Overwritten on each page, so the flag ends up describing the last one.
            const QSizeF size = page->pageSizeF();
            *Landscape = size.width() > size.height();
        }
        return text;
    }

    // Codes 1 SABRE (host, used by an invoice), 2 IC1 (IC, used by a booking) and
    // 3 SPARE (host, unused, export branch 3).
    void SeedCodes(TSqlEngine e, int Agency)
    {
        const QVariantMap a{{QStringLiteral("A"), Agency}};
        // The fifth marker stands outside quotes, so the text "null" becomes an SQL null and "3" a
        // number. The agency is bound as :A; the other values are put into the statement itself.
        const QString insert = QStringLiteral("insert into HomeHost (HomeHostNo, Agency_LinkNo, TypeNo, Code, "
                                              "Description, DefaultBranch) values (%1, :A, %2, '%3', '%4', %5)");
        m_dbs.Exec(e, insert.arg(Agency * 10 + 1).arg(1).arg("SABRE", "Sabre host", "null"), a);
        m_dbs.Exec(e, insert.arg(Agency * 10 + 2).arg(2).arg("IC1", "First IC", "null"), a);
        m_dbs.Exec(e, insert.arg(Agency * 10 + 3).arg(1).arg("SPARE", "Spare host", "3"), a);
        // One code is referenced by an invoice and the other by a booking, because either kind of
        // reference must count as use.
        m_dbs.Exec(e, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, HomeHost_LinkNo) values (:N, :A, :H)"),
                   {{QStringLiteral("N"), Agency}, {QStringLiteral("A"), Agency}, {QStringLiteral("H"), Agency * 10 + 1}});
        m_dbs.Exec(e, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, HomeHost_LinkNo) values (:N, :A, :H)"),
                   {{QStringLiteral("N"), Agency}, {QStringLiteral("A"), Agency}, {QStringLiteral("H"), Agency * 10 + 2}});
    }
    // One entry per code in the form code:type:description:branch, with '-' for a null branch, as
    // in "SPARE:1:Spare host:3". Type 1 is shown as Host and type 2 as IC. Rows whose number is
    // not above 0 are left out, so a stray row of that kind has to be looked for separately, as
    // newCodes does.
    QString Codes(TSqlEngine e, int Agency)
    {
        return m_dbs.Texts(e,
                           QStringLiteral("select Code || ':' || cast(TypeNo as varchar(3)) || ':' || Description || ':' || "
                                          "coalesce(cast(DefaultBranch as varchar(5)), '-') from HomeHost "
                                          "where Agency_LinkNo=:A and HomeHostNo > 0 order by Code"),
                           {{QStringLiteral("A"), Agency}});
    }

    // Fields 54 Project (10 long, list only) and 55 Cost Center (20 long, free-flow), and
    // category 12 that is no user-defined field.
    void SeedFields(TSqlEngine e, int Agency)
    {
        const QVariantMap a{{QStringLiteral("A"), Agency}};
        const QString cat = QStringLiteral("insert into QMPLookupCat (QMPLookupCatNo, Agency_LinkNo, Description, MaxLen, "
                                           "IsFreeFlow) values (%1, :A, '%2', %3, '%4')");
        // Categories and items go in out of order, 55 before 54 and BETA before ALPHA, so the
        // order the dialog shows cannot come from the order of insertion.
        m_dbs.Exec(e, cat.arg(12).arg("Other list").arg(5).arg("N"), a);
        m_dbs.Exec(e, cat.arg(55).arg("Cost Center").arg(20).arg("Y"), a);
        m_dbs.Exec(e, cat.arg(54).arg("Project").arg(10).arg("N"), a);
        const QString item = QStringLiteral("insert into QMPLookupItem (QMPLookupItemNo, Agency_LinkNo, "
                                            "QMPLookupCat_LinkNo, ItemValue) values (%1, :A, %2, '%3')");
        m_dbs.Exec(e, item.arg(Agency * 10 + 1).arg(54).arg("BETA"), a);
        m_dbs.Exec(e, item.arg(Agency * 10 + 2).arg(54).arg("ALPHA"), a);
        m_dbs.Exec(e, item.arg(Agency * 10 + 3).arg(55).arg("CC1"), a);
        m_dbs.Exec(e, item.arg(Agency * 10 + 4).arg(12).arg("X"), a);
    }
    // Covers every category of the agency, number 12 included, so a change that spills over into
    // the other list shows up too.
    QString Items(TSqlEngine e, int Agency)
    {
        return m_dbs.Texts(e,
                           QStringLiteral("select cast(QMPLookupCat_LinkNo as varchar(5)) || ':' || ItemValue from "
                                          "QMPLookupItem where Agency_LinkNo=:A order by QMPLookupCat_LinkNo, ItemValue"),
                           {{QStringLiteral("A"), Agency}});
    }

private slots:
    void initTestCase()
    {
        // Messages are collected instead of displayed. The lambda captures this, so
        // cleanupTestCase takes the handler away before the test object is gone.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        GlobalConsts::InitTranslatedConstants();
        TGlobalLookupLists &g = TGlobalLookupLists::Instance();
        // Branches 3 and 4 are the ones the tests refer to: SPARE is seeded with 3, and newCodes
        // picks 4.
        g.BranchList = {QStringLiteral("3\t3\tDowntown\t\tY\t1\t1\t\t1"),
                        QStringLiteral("4\t4\tUptown\t\tY\t1\t1\t\t1")};
        g.AllowedBranchList = QStringLiteral("*");
        m_dbs.Create(QStringLiteral("smallsetuplists"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt Test calls this before each data row and not just once per function, so a message from
    // one row cannot satisfy or spoil the next.
    void init() { m_shown.clear(); }

    void registeredForTheMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("IC/host codes") << QStringLiteral("TfmAddModifyHomeHosts");
        QTest::newRow("UDIDs") << QStringLiteral("TfmModifyUDIDDescDlg");
        QTest::newRow("user-defined fields") << QStringLiteral("TFmAddModifyUserDefinedFields");
    }
    // The names are plain strings, so the compiler would not notice a changed or missing
    // registration; this lookup does.
    void registeredForTheMenu()
    {
        QFETCH(QString, name);
        QVERIFY(TShellActions::Has(name));
    }

    // The IC/host code checks, called with values.
    void codeChecks_data()
    {
        // The values of each row are streamed in the order of these columns, and an empty message
        // column means that the check lets the values pass.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("oldType");
        QTest::addColumn<int>("newType");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<QString>("codeMessage");
        QTest::addColumn<QString>("typeMessage");
        QTest::addColumn<QString>("deleteMessage");
        const QString noCode = QStringLiteral("Code Must Be Specified");
        const QString noType = QStringLiteral("Unable to change Code Type for an existing Code entry.");
        const QString noDelete = QStringLiteral("Cannot Delete IC/HOST Entry -- Invoices Exist");
        QTest::newRow("blank code") << QString() << false << 1 << 1 << false << noCode << QString() << QString();
        // Spaces alone count as no code, so the check has to look past them.
        QTest::newRow("spaces only") << QStringLiteral("  ") << false << 1 << 2 << false << noCode << QString()
                                     << QString();
        // A type change is refused for a code that is stored, in use and really given another
        // type. The rows after this one each drop one of these conditions and expect no type
        // message.
        QTest::newRow("used code, type changed") << QStringLiteral("SABRE") << true << 1 << 2 << true << QString()
                                                 << noType << noDelete;
        // Keeping the type is allowed, but deletion depends on use alone and stays refused.
        QTest::newRow("used code, same type") << QStringLiteral("SABRE") << true << 2 << 2 << true << QString()
                                              << QString() << noDelete;
        QTest::newRow("unused code, type changed") << QStringLiteral("SPARE") << true << 1 << 2 << false << QString()
                                                   << QString() << QString();
        QTest::newRow("new code") << QStringLiteral("NEW") << false << 1 << 2 << false << QString() << QString()
                                  << QString();
    }
    void codeChecks()
    {
        QFETCH(QString, code);
        QFETCH(bool, stored);
        QFETCH(int, oldType);
        QFETCH(int, newType);
        QFETCH(bool, inUse);
        QFETCH(QString, codeMessage);
        QFETCH(QString, typeMessage);
        QFETCH(QString, deleteMessage);
        // The three checks are static and take plain values, so they run here without a dialog or
        // a database.
        QCOMPARE(TfmAddModifyHomeHosts::CodeMessage(code), codeMessage);
        QCOMPARE(TfmAddModifyHomeHosts::TypeChangeMessage(stored, oldType, newType, inUse), typeMessage);
        QCOMPARE(TfmAddModifyHomeHosts::DeleteMessage(stored, inUse), deleteMessage);
    }

    void codeList_data() { EngineRows(); }
    void codeList()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        SeedCodes(engine, agency);
        // Declared before the dialog, so it is destroyed after it; the dialog is given only a raw
        // pointer to the session's connection.
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyHomeHosts dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Add/Modify IC/Host Codes"));
        // SeedCodes inserts SABRE first, yet IC1 leads the list, so the dialog orders the rows
        // itself.
        QCOMPARE(Column(dlg, 0), QStringLiteral("IC,Host,Host"));
        QCOMPARE(Column(dlg, 1), QStringLiteral("IC1,SABRE,SPARE"));
        QCOMPARE(Column(dlg, 3), QStringLiteral(",,3"));
        // Selecting a row has to copy it into the edit controls. SPARE is used because it is the
        // seeded code that has a branch.
        QVERIFY(Select(dlg, 1, QStringLiteral("SPARE")));
        QCOMPARE(dlg.ComboBoxType->currentText(), QStringLiteral("Host"));
        QCOMPARE(dlg.ComboBranch->BranchNo(), qint64(3));
        QCOMPARE(dlg.EditDescription->text(), QStringLiteral("Spare host"));
    }

    // One change of one stored code, then Ok: what is refused and what is stored.
    void codeChanges_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        // The list exactly as SeedCodes leaves it. Rows with a refused change expect it back
        // unaltered.
        const QString before = QStringLiteral("IC1:2:First IC:-,SABRE:1:Sabre host:-,SPARE:1:Spare host:3");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " used host made IC") << e << QStringLiteral("SABRE") << QStringLiteral("type")
                                                    << QStringLiteral("Unable to change Code Type for an existing "
                                                                      "Code entry.")
                                                    << before;
            QTest::newRow(n + " IC used by a booking made host")
                << e << QStringLiteral("IC1") << QStringLiteral("type")
                << QStringLiteral("Unable to change Code Type for an existing Code entry.") << before;
            // Being in use blocks a new type and deletion, but not a new description.
            QTest::newRow(n + " used code described anew")
                << e << QStringLiteral("SABRE") << QStringLiteral("describe") << QString()
                << QStringLiteral("IC1:2:First IC:-,SABRE:1:Renamed:-,SPARE:1:Spare host:3");
            QTest::newRow(n + " unused host made IC")
                << e << QStringLiteral("SPARE") << QStringLiteral("type") << QString()
                << QStringLiteral("IC1:2:First IC:-,SABRE:1:Sabre host:-,SPARE:2:Spare host:3");
            // Clearing turns the branch from 3 into null, which Codes prints as '-'.
            QTest::newRow(n + " export branch cleared")
                << e << QStringLiteral("SPARE") << QStringLiteral("branch") << QString()
                << QStringLiteral("IC1:2:First IC:-,SABRE:1:Sabre host:-,SPARE:1:Spare host:-");
            QTest::newRow(n + " used code deleted") << e << QStringLiteral("SABRE") << QStringLiteral("delete")
                                                    << QStringLiteral("Cannot Delete IC/HOST Entry -- Invoices Exist")
                                                    << before;
            QTest::newRow(n + " IC used by a booking deleted")
                << e << QStringLiteral("IC1") << QStringLiteral("delete")
                << QStringLiteral("Cannot Delete IC/HOST Entry -- Invoices Exist") << before;
            QTest::newRow(n + " unused code deleted") << e << QStringLiteral("SPARE") << QStringLiteral("delete")
                                                      << QString()
                                                      << QStringLiteral("IC1:2:First IC:-,SABRE:1:Sabre host:-");
            QTest::newRow(n + " code blanked") << e << QStringLiteral("SPARE") << QStringLiteral("blank")
                                               << QStringLiteral("Code Must Be Specified") << before;
        }
    }
    void codeChanges()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, code);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        const int agency = ++m_agency;
        SeedCodes(engine, agency);
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyHomeHosts dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(Select(dlg, 1, code));
        // Selecting a row fills the controls but is not an edit, so there is nothing to update
        // yet.
        QVERIFY(!dlg.UpdateButton->isEnabled());
        if (action == QLatin1String("delete")) {
            QVERIFY(dlg.DeleteButton->isEnabled());
            dlg.DeleteButton->click();
        } else {
            if (action == QLatin1String("type")) {
                // The box has two entries, index 0 for Host and 1 for IC, so 1 minus the index
                // always picks the other one.
                dlg.ComboBoxType->setCurrentIndex(1 - dlg.ComboBoxType->currentIndex());
                // QComboBox emits activated only for a user's choice and not for setCurrentIndex,
                // so the signal is sent by hand to make the dialog take note.
                emit dlg.ComboBoxType->activated(dlg.ComboBoxType->currentIndex());
                // A new type offers Add; Update follows an edit of the code.
                QVERIFY(dlg.AddButton->isEnabled());
                QVERIFY(!dlg.UpdateButton->isEnabled());
                // Typing the same code again changes no value but counts as an edit, which is what
                // enables Update for the changed type.
                Type(dlg.EditCode, code);
            } else if (action == QLatin1String("describe")) {
                Type(dlg.EditDescription, QStringLiteral("Renamed"));
            } else if (action == QLatin1String("branch")) {
                // Minus 1 stands for no branch. As with the type box, the choice needs its
                // activated signal sent by hand.
                dlg.ComboBranch->SetBranchNo(-1);
                emit dlg.ComboBranch->activated(dlg.ComboBranch->currentIndex());
            } else {
                Type(dlg.EditCode, QString());
                // Neither button is offered; an update reached otherwise is refused.
                QVERIFY(!dlg.AddButton->isEnabled());
                QVERIFY(!dlg.UpdateButton->isEnabled());
                // The disabled button cannot be clicked, so UpdateRecord is called directly. Run
                // passes its error to the handler, where it lands in m_shown instead of leaving
                // the test as an exception.
                ControlErrors::Run(&dlg, [&] { dlg.UpdateRecord(); });
            }
            if (action != QLatin1String("blank")) {
                QVERIFY(dlg.UpdateButton->isEnabled());
                dlg.UpdateButton->click();
            }
        }
        // Joining the messages makes a second, unexpected one fail the comparison as well.
        QCOMPARE(m_shown.join(QLatin1Char('|')), message);
        // The code may be missing from the list only after a deletion that went through. For
        // "delete" with a message the right side is true, as the row must still be there; for
        // "delete" without one it is false.
        QCOMPARE(Column(dlg, 1).split(QLatin1Char(',')).contains(code), action != QLatin1String("delete") ||
                                                                            !message.isEmpty());
        // Ok is accepted after a refused change too, since the refusal left nothing wrong to save;
        // the stored list then has to equal the seeded one.
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Codes(engine, agency), stored);
    }

    // New codes: typed in small letters, stored in capitals with a number of their own.
    void newCodes_data() { EngineRows(); }
    void newCodes()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        SeedCodes(engine, agency);
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyHomeHosts dlg(nullptr, session.Connection.get());
        // Checked before the dialog is shown, so this is the starting type and not the result of a
        // selected row.
        QCOMPARE(dlg.ComboBoxType->currentText(), QStringLiteral("Host"));
        dlg.show();
        // With no row selected, what is typed next describes a new code and not a change to a
        // listed one.
        dlg.AddModifyListView->clearSelection();
        dlg.ComboBoxType->setCurrentIndex(0);
        emit dlg.ComboBoxType->activated(0);
        Type(dlg.EditCode, QStringLiteral("amad"));
        // The field itself raises the letters as they are typed, so the list and the table get
        // capitals without a later conversion.
        QCOMPARE(dlg.EditCode->text(), QStringLiteral("AMAD"));
        QVERIFY(dlg.AddButton->isEnabled());
        Type(dlg.EditDescription, QStringLiteral("Amadeus"));
        dlg.AddButton->click();
        // Cleared again because the second code must not be taken as an edit of a row selected
        // after the first Add.
        dlg.AddModifyListView->clearSelection();
        dlg.ComboBoxType->setCurrentIndex(1);
        emit dlg.ComboBoxType->activated(1);
        Type(dlg.EditCode, QStringLiteral("ic2"));
        Type(dlg.EditDescription, QStringLiteral("Second IC"));
        dlg.ComboBranch->SetBranchNo(4);
        emit dlg.ComboBranch->activated(dlg.ComboBranch->currentIndex());
        dlg.AddButton->click();
        QVERIFY(m_shown.isEmpty());
        // The three seeded codes and the two new ones, before anything is saved.
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 5);
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Codes(engine, agency), QStringLiteral("AMAD:1:Amadeus:-,IC1:2:First IC:-,IC2:2:Second IC:4,"
                                                       "SABRE:1:Sabre host:-,SPARE:1:Spare host:3"));
        // Counts without the condition on HomeHostNo that Codes applies, so a new row saved with a
        // number of 0 or less would be found here.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from HomeHost where Agency_LinkNo=:A"),
                             {{QStringLiteral("A"), agency}})
                     .toInt(),
                 5);
    }

    void udidActiveText_data()
    {
        QTest::addColumn<QString>("isActive");
        QTest::addColumn<QString>("text");
        QTest::newRow("active") << QStringLiteral("Y") << QStringLiteral("Yes");
        QTest::newRow("inactive") << QStringLiteral("N") << QStringLiteral("No");
        // A missing mark counts as active; of the values tried, only "N" reads as "No".
        QTest::newRow("unset") << QString() << QStringLiteral("Yes");
    }
    void udidActiveText()
    {
        QFETCH(QString, isActive);
        QFETCH(QString, text);
        QCOMPARE(TfmModifyUDIDDescDlg::ActiveText(isActive), text);
    }

    // Descriptions and the inactive mark changed and saved under "UDIDs"; no field added
    // or deleted.
    void udidDescriptions_data()
    {
        // Each row changes one field, and stored lists all three fields afterwards, so it also
        // shows that the other two kept their values.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("udid");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " renamed") << e << 1 << QStringLiteral("Department") << false
                                          << QStringLiteral("1:Department:Y,2:Project:N,3::Y");
            QTest::newRow(n + " made inactive") << e << 1 << QStringLiteral("Cost Center") << true
                                                << QStringLiteral("1:Cost Center:N,2:Project:N,3::Y");
            // Field 2 starts out inactive, so this row changes the description and the mark in a
            // single update.
            QTest::newRow(n + " made active and named") << e << 2 << QStringLiteral("Trip Reason") << false
                                                        << QStringLiteral("1:Cost Center:Y,2:Trip Reason:Y,3::Y");
        }
    }
    void udidDescriptions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, udid);
        QFETCH(QString, description);
        QFETCH(bool, inactive);
        QFETCH(QString, stored);
        const int agency = ++m_agency;
        const QVariantMap a{{QStringLiteral("A"), agency}};
        // Seeded as 2, 1, 3, while the list is expected by number.
        m_dbs.Exec(engine, QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                                          "values (2, :A, 'Project', 'N')"), a);
        m_dbs.Exec(engine, QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                                          "values (1, :A, 'Cost Center', 'Y')"), a);
        m_dbs.Exec(engine, QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                                          "values (3, :A, '', 'Y')"), a);
        TSetupSession session(m_dbs(engine), agency);
        TfmModifyUDIDDescDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Modify UDID Descriptions"));
        // This dialog changes existing fields only, so the buttons for adding and deleting are
        // hidden and not merely disabled.
        QVERIFY(dlg.AddButton->isHidden());
        QVERIFY(dlg.DeleteButton->isHidden());
        QVERIFY(!dlg.PrintButton->isHidden());
        QCOMPARE(Column(dlg, 0), QStringLiteral("1,2,3"));
        QCOMPARE(Column(dlg, 2), QStringLiteral("Yes,No,Yes"));
        QVERIFY(Select(dlg, 0, QString::number(udid)));
        QVERIFY(!dlg.UpdateButton->isEnabled());
        QVERIFY(dlg.EditUDIDNo->isReadOnly());
        QCOMPARE(dlg.EditUDIDNo->text(), QString::number(udid));
        // For the "made inactive" row this types the description it already has; the typing alone
        // must enable Update.
        Type(dlg.EditDescription, description);
        QVERIFY(dlg.UpdateButton->isEnabled());
        // click toggles the box, so it is pressed only when its state differs from the wanted one.
        if (dlg.CheckBoxInactive->isChecked() != inactive)
            dlg.CheckBoxInactive->click();
        dlg.UpdateButton->click();
        QVERIFY(m_shown.isEmpty());
        // Once the edit is taken into the list nothing is pending, so Update goes off again until
        // the next edit.
        QVERIFY(!dlg.UpdateButton->isEnabled());
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // coalesce makes field 3 read "3::Y" whether the engine keeps its empty description as an
        // empty text or as null.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select cast(UDIDNo as varchar(5)) || ':' || coalesce(Description, '') || "
                                            "':' || IsActive from UDIDDesc where Agency_LinkNo=:A order by UDIDNo"),
                             a),
                 stored);
    }

    // A field that vanished meanwhile: the save fails with the dialog's name and it stays open.
    void udidSaveFailure_data() { EngineRows(); }
    void udidSaveFailure()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        const QVariantMap a{{QStringLiteral("A"), agency}};
        m_dbs.Exec(engine, QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                                          "values (1, :A, 'Cost Center', 'Y')"), a);
        TSetupSession session(m_dbs(engine), agency);
        TfmModifyUDIDDescDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(Select(dlg, 0, QStringLiteral("1")));
        Type(dlg.EditDescription, QStringLiteral("Renamed"));
        dlg.UpdateButton->click();
        // The row is deleted between Update and Ok. Update has changed only the dialog's own
        // dataset, so the save on Ok is the first step to meet the missing row.
        m_dbs.Exec(engine, QStringLiteral("delete from UDIDDesc where Agency_LinkNo=:A"), a);
        dlg.Button1->click();
        // A server may accept an update that matches no row. There is no failure to examine then,
        // so this data row is skipped and not counted as passed.
        if (m_shown.isEmpty())
            QSKIP("the server reports no vanished row for an update");
        QVERIFY2(m_shown.value(0).startsWith(QStringLiteral("Error Saving UDIDs: ")), qPrintable(m_shown.value(0)));
        QVERIFY(dlg.isVisible());
        // The typed description is still in the dataset after the failure, so the user's work is
        // not lost with the refused save.
        QCOMPARE(dlg.AddUpdateQuery().FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("Renamed"));
    }

    // Print: the list in landscape, a long description wrapped rather than cut.
    void udidPrint_data() { EngineRows(); }
    void udidPrint()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // Long enough to need wrapping; its last words are searched for in the PDF to show that
        // the end was not cut off.
        const QString longText = QStringLiteral("Reason for travel as the department records it for its "
                                                "yearly budget review");
        m_dbs.Exec(engine, QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                                          "values (7, :A, :D, 'N')"),
                   {{QStringLiteral("A"), agency}, {QStringLiteral("D"), longText}});
        TSetupSession session(m_dbs(engine), agency);
        TfmModifyUDIDDescDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        dlg.PrintButton->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('|'))));
        TfmRPPPreviewMultiPDF *preview = nullptr;
        // The preview is not handed back by the dialog, so it is looked for among the visible
        // top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfmRPPPreviewMultiPDF *>(w); p && p->isVisible())
                preview = p;
        QVERIFY(preview);
        bool landscape = false;
        // The report is read while the preview is still open, before closing it could do anything
        // to the file.
        const QString text = PdfText(preview->ReportField(0, 1), &landscape);
        // Closed before the remaining checks, because a failing QVERIFY returns at once and would
        // leave a visible preview for the next data row to find.
        preview->close();
        preview->deleteLater();
        QVERIFY(landscape);
        QVERIFY(text.contains(QStringLiteral("UDID No")));
        QVERIFY(text.contains(QStringLiteral("No")));
        // Wrapping puts line breaks into the extracted text. simplified turns each run of white
        // space into one space, so the phrase matches wherever the line was broken.
        QVERIFY2(text.simplified().contains(QStringLiteral("yearly budget review")), qPrintable(text));
    }

    void fieldFilters()
    {
        // These two filters keep the dialog to categories 54 and 55; category 12 from SeedFields
        // is there to show that others stay out.
        QCOMPARE(TFmAddModifyUserDefinedFields::FieldsFilter(), QStringLiteral("QMPLookupCatNo in (54,55)"));
        QCOMPARE(TFmAddModifyUserDefinedFields::FieldFilter(55), QStringLiteral("QMPLookupCatNo=55"));
    }

    // Opening shows the first field; choosing the other shows its values, name, length and
    // free-flow mark.
    void fieldsShown_data() { EngineRows(); }
    void fieldsShown()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        SeedFields(engine, agency);
        TSetupSession session(m_dbs(engine), agency);
        TFmAddModifyUserDefinedFields dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Add/Modify User-Defined Fields"));
        QCOMPARE(dlg.ComboBoxField->count(), 2);
        // Project is seeded after Cost Center but has the lower number and comes first.
        QCOMPARE(dlg.ComboBoxField->itemText(0), QStringLiteral("Project"));
        QCOMPARE(dlg.ComboBoxField->itemText(1), QStringLiteral("Cost Center"));
        QCOMPARE(Column(dlg, 0), QStringLiteral("ALPHA,BETA"));
        QCOMPARE(dlg.LabelValue->text(), QStringLiteral("Project"));
        // The chosen field's name appears both as the label of the edit box and as the heading of
        // the list, so both are checked before and after the switch.
        QCOMPARE(dlg.AddModifyListView->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Project"));
        // Taken from the category's MaxLen, so the limit has to move from 10 to 20 when Cost
        // Center is chosen.
        QCOMPARE(dlg.EditValue->maxLength(), 10);
        QVERIFY(!dlg.CheckBoxFreeFlow->isChecked());
        dlg.ComboBoxField->setCurrentIndex(1);
        emit dlg.ComboBoxField->activated(1);
        QCOMPARE(dlg.SelectedCatNo(), 55);
        QCOMPARE(Column(dlg, 0), QStringLiteral("CC1"));
        QCOMPARE(dlg.LabelValue->text(), QStringLiteral("Cost Center"));
        QCOMPARE(dlg.AddModifyListView->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Cost Center"));
        QCOMPARE(dlg.EditValue->maxLength(), 20);
        QVERIFY(dlg.CheckBoxFreeFlow->isChecked());
        // Nothing typed or selected under the previous field may carry over into the new one.
        QVERIFY(dlg.EditValue->text().isEmpty());
    }

    // Values added, changed and deleted on both fields and a free-flow mark changed, then
    // Ok: every change reaches the tables; the other list is left alone.
    void fieldChanges_data() { EngineRows(); }
    void fieldChanges()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        SeedFields(engine, agency);
        TSetupSession session(m_dbs(engine), agency);
        TFmAddModifyUserDefinedFields dlg(nullptr, session.Connection.get());
        dlg.show();
        // Project: ALPHA deleted, BETA becomes GAMMA, free-flow allowed.
        QVERIFY(Select(dlg, 0, QStringLiteral("ALPHA")));
        // Deleting needs a selected row only; no edit comes first.
        QVERIFY(dlg.DeleteButton->isEnabled());
        dlg.DeleteButton->click();
        QVERIFY(Select(dlg, 0, QStringLiteral("BETA")));
        QCOMPARE(dlg.EditValue->text(), QStringLiteral("BETA"));
        Type(dlg.EditValue, QStringLiteral("GAMMA"));
        QVERIFY(dlg.UpdateButton->isEnabled());
        dlg.UpdateButton->click();
        // The mark belongs to the field and not to a value, so it is changed without pressing
        // Update and has to be remembered when the field is switched.
        dlg.CheckBoxFreeFlow->click();
        QVERIFY(dlg.CheckBoxFreeFlow->isChecked());
        QCOMPARE(Column(dlg, 0), QStringLiteral("GAMMA"));
        // Cost Center: CC2 added, its mark taken away.
        dlg.ComboBoxField->setCurrentIndex(1);
        emit dlg.ComboBoxField->activated(1);
        // Without a selection CC2 is a new value; CC1 must stay beside it.
        dlg.AddModifyListView->clearSelection();
        Type(dlg.EditValue, QStringLiteral("CC2"));
        QVERIFY(dlg.AddButton->isEnabled());
        dlg.AddButton->click();
        dlg.CheckBoxFreeFlow->click();
        QCOMPARE(Column(dlg, 0), QStringLiteral("CC1,CC2"));
        // Back on Project, its changes are still there.
        dlg.ComboBoxField->setCurrentIndex(0);
        emit dlg.ComboBoxField->activated(0);
        QCOMPARE(Column(dlg, 0), QStringLiteral("GAMMA"));
        QVERIFY(dlg.CheckBoxFreeFlow->isChecked());
        QVERIFY(m_shown.isEmpty());
        // One Ok has to save the changes of both fields, including those of the field not shown at
        // the moment.
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('|'))));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // ALPHA is gone, BETA has become GAMMA and CC2 is new, while "12:X" is as seeded.
        QCOMPARE(Items(engine, agency), QStringLiteral("12:X,54:GAMMA,55:CC1,55:CC2"));
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select cast(QMPLookupCatNo as varchar(5)) || IsFreeFlow from QMPLookupCat "
                                            "where Agency_LinkNo=:A order by QMPLookupCatNo"),
                             {{QStringLiteral("A"), agency}}),
                 QStringLiteral("12N,54Y,55N"));
    }

    // An empty value offers neither Add nor Update; without fields nothing can be typed.
    void fieldValueButtons_data() { EngineRows(); }
    void fieldValueButtons()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        SeedFields(engine, agency);
        TSetupSession session(m_dbs(engine), agency);
        TFmAddModifyUserDefinedFields dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(Select(dlg, 0, QStringLiteral("BETA")));
        Type(dlg.EditValue, QString());
        QVERIFY(!dlg.AddButton->isEnabled());
        QVERIFY(!dlg.UpdateButton->isEnabled());
        // Delete depends on the selected row and not on the text, so it stays available with an
        // empty edit box.
        QVERIFY(dlg.DeleteButton->isEnabled());
        Type(dlg.EditValue, QStringLiteral("D"));
        // With a row selected and some text typed, both ways are open: "D" can be added as a new
        // value or replace BETA.
        QVERIFY(dlg.AddButton->isEnabled());
        QVERIFY(dlg.UpdateButton->isEnabled());

        // The number is raised a second time to get an agency without any seeded category, so the
        // dialog opens with no field to choose.
        TSetupSession empty(m_dbs(engine), ++m_agency);
        TFmAddModifyUserDefinedFields none(nullptr, empty.Connection.get());
        none.show();
        QCOMPARE(none.ComboBoxField->count(), 0);
        QVERIFY(!none.EditValue->isEnabled());
        QCOMPARE(none.AddModifyListView->ItemCount(), 0);
    }
};

// The dialogs are widgets, so this needs the full QApplication that QTEST_MAIN sets up.
QTEST_MAIN(tst_SmallSetupListDlgs)
#include "tst_SmallSetupListDlgs.moc"
