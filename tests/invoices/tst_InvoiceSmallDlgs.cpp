/*
 * Drives the small invoice dialogs with key presses and mouse clicks and checks what they hand
 * back, what they report and what they leave in the database. The databases and lookup lists are
 * set up once and shared, so tests that depend on stored rows call Reset before they open a
 * dialog. Messages from the controls are collected in m_shown, which is emptied before each data
 * row. Dialogs that block in a modal loop of their own are answered through OnModal, which has to
 * be queued before the call that opens them.
 */
#include "BookingUiFixture.h"

#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalLookupLists.h"
#include "invoices/ui/TFmVoucherDlg.h"
#include "invoices/ui/TfmMemoDlg.h"
#include "invoices/ui/TfmViewPartialPaymentsDlg.h"
#include "invoices/ui/TfmVoidInvDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace BookingUiFixture;

// The dialogs around the invoice offscreen: the voucher a payment creates
// (its number per branch, the codes shown per kind, its refusals and result),
// the memo editor, the partial-payment list and the question before a void.
class tst_InvoiceSmallDlgs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages the control error handler received since init. Comparing it with an empty list
    // proves that nothing was refused, and comparing it with a list of one proves that a refusal
    // was reported once.
    QStringList m_shown;

    // Runs Work on the next modal window once it is up.
    template <class T, class F> static void OnModal(F Work)
    {
        // The zero timer fires as soon as an event loop runs, which here is the loop of the modal
        // dialog itself, so the blocking call has to come after OnModal. Work is copied into the
        // closure, but whatever it captured by reference must stay alive until that call has
        // returned.
        QTimer::singleShot(0, [Work] {
            // The cast gives null when no modal window is up or when it is of another type, so the
            // check below fails the test before Work is handed a dialog that is not there.
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            QVERIFY(w);
            Work(*w);
        });
    }
    // Empties the booking and invoice tables and puts the voucher counters at 300 for branch 1 and
    // 800 for branch 2. The two ranges lie far apart, so a drawn number tells which branch it came
    // from. The Branch and Profile rows from initTestCase stay.
    void Reset(TSqlEngine E)
    {
        // Referring tables come before the ones they refer to, such as PayDtl before Payment and
        // Booking before Invoice, so no row points at a deleted one along the way.
        for (const char *t : {"TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking", "Invoice"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.Exec(E, QStringLiteral("update Branch set VoucherInvoiceNextNo=300 where BranchNo=1"));
        m_dbs.Exec(E, QStringLiteral("update Branch set VoucherInvoiceNextNo=800 where BranchNo=2"));
    }

private slots:
    void initTestCase()
    {
        // The handler captures this object, so cleanupTestCase has to replace it with an empty one
        // before the object goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("invoicesmalldlgs"));
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {
                QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"),
                QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (2, 1, 'Harbour')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                               "values (701, 1, 'I', 'ADAMS FAMILY')"),
            });
        // These lists belong to the process and not to a dialog, which is why cleanupTestCase
        // clears them. An entry is one tab-separated string with its number in the first column.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tHarbour\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
        // Filled for the whole run, so when voucherCodes finds the host combo hidden, the voucher
        // kind is the reason and not an empty list.
        l.HostCodeList = {QStringLiteral("5\tHST\tHost five")};
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void voucherCodes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("homeCodes");
        QTest::addColumn<bool>("icShown");
        QTest::addColumn<bool>("hostShown");
        QTest::newRow("client voucher hides the host code") << int(TFmVoucherDlg::vtClient) << true << true << false;
        QTest::newRow("client voucher without home codes shows neither")
            << int(TFmVoucherDlg::vtClient) << false << false << false;
        QTest::newRow("vendor voucher hides the IC code") << int(TFmVoucherDlg::vtVendor) << true << false << true;
    }
    void voucherCodes()
    {
        QFETCH(int, kind);
        QFETCH(bool, homeCodes);
        QFETCH(bool, icShown);
        QFETCH(bool, hostShown);
        const TSqlEngine engine = TestDatabases::Engines().first();
        Reset(engine);
        // Assigned in both cases because the list is shared: a row without home codes would
        // otherwise inherit the entry that the row before it put there. It is set before the
        // dialog is built.
        TGlobalLookupLists::Instance().HomeCodeList =
            homeCodes ? QStringList{QStringLiteral("3\tHOM\tHome three")} : QStringList();
        TSetupSession session(m_dbs(engine), 1);
        TFmVoucherDlg dlg(nullptr, session.Connection.get());
        dlg.Voucher_Type = kind;
        dlg.EditBranchNo->SetBranchNo(1);
        // A child widget reports itself visible only while its window is shown too. Without this
        // call the checks below would read false for hidden and shown controls alike.
        dlg.show();
        QCOMPARE(dlg.ComboBoxHomeCode->isVisible(), icShown);
        QCOMPARE(dlg.LabelHomeCode->isVisible(), icShown);
        QCOMPARE(dlg.ComboBoxHostCode->isVisible(), hostShown);
        QCOMPARE(dlg.LabelHostCode->isVisible(), hostShown);
        QCOMPARE(dlg.LabelVoucherNo->text(), QStringLiteral("Voucher No"));
        QCOMPARE(dlg.GroupBoxInvoice->title(), QStringLiteral("Voucher Invoice "));
    }

    void voucherNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("counters"); // branch 1, branch 2 after OK
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Opening the dialog draws 300 from branch 1 and leaves 301 there, even though the
            // voucher ends up in branch 2. The second counter is the one of branch 2 after OK and
            // equals the number used: 4711 when typed, 800 when drawn on the branch change.
            QTest::newRow(qPrintable(n + QLatin1String("typed number survives the branch change")))
                << e << "4711" << qint64(4711) << "301,4711";
            QTest::newRow(qPrintable(n + QLatin1String("branch change first draws that branch's number")))
                << e << "" << qint64(800) << "301,800";
        }
    }
    // Opens a client voucher on branch 1, optionally types a number, moves to branch 2 and
    // accepts. The public Voucher_ fields are then compared with what was entered, since they are
    // how the result leaves the dialog.
    void voucherNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(qint64, number);
        QFETCH(QString, counters);
        Reset(engine);
        TSetupSession session(m_dbs(engine), 1);
        TFmVoucherDlg dlg(nullptr, session.Connection.get());
        dlg.Voucher_Type = TFmVoucherDlg::vtClient;
        dlg.EditBranchNo->SetBranchNo(1);
        dlg.EditClient->SetProfileNameAndNo(QStringLiteral("ADAMS FAMILY"), 701);
        dlg.EditVoucherAmount->SetValue(2550);
        dlg.show();
        QCOMPARE(dlg.EditVoucherNo->Value(), qint64(300));
        if (!typed.isEmpty())
            Type(dlg.EditVoucherNo, typed);
        dlg.EditBranchNo->SetBranchNo(2);
        // Runs the branch-change step directly. It has to tell a number typed by hand, which
        // stays, from one the dialog drew itself, which is replaced by a number of the new branch.
        dlg.EditBranchNoChange();
        QCOMPARE(dlg.EditVoucherNo->Value(), number);
        // Entered in lower case on purpose: the result is expected as TOURS, so the dialog has to
        // raise the group to upper case.
        dlg.ComboBoxInvoiceGroup->setCurrentText(QStringLiteral("tours"));
        QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Voucher_InvoiceNumber, qint32(number));
        QCOMPARE(dlg.Voucher_BranchNo, 2);
        QCOMPARE(dlg.Voucher_ClientNo, 701);
        QCOMPARE(dlg.Voucher_BookingNo, -1);
        // The invoice gets a provisional key below -1, which keeps it apart from the -1 that the
        // booking and host fields hold here when there is none.
        QVERIFY(dlg.Voucher_InvoiceNo < -1);
        QCOMPARE(dlg.Voucher_InvoiceGroup, QStringLiteral("TOURS"));
        QCOMPARE(dlg.Voucher_Amount, qint64(2550));
        QCOMPARE(dlg.Voucher_HostNo, -1);
        // The branch's counter follows the number used.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select VoucherInvoiceNextNo from Branch order by BranchNo")),
                 counters);
    }

    void voucherRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("vendor voucher needs a client") << int(TFmVoucherDlg::vtVendor) << false << true
                                                       << "Client Must Be Specified For Vendor Vouchers.";
        // Client and branch are both missing in this row, so the message that appears shows which
        // check runs first.
        QTest::newRow("client checked before the branch") << int(TFmVoucherDlg::vtVendor) << false << false
                                                          << "Client Must Be Specified For Vendor Vouchers.";
        QTest::newRow("no branch") << int(TFmVoucherDlg::vtClient) << true << false << "Missing Branch Number";
    }
    void voucherRefusals()
    {
        QFETCH(int, kind);
        QFETCH(bool, client);
        QFETCH(bool, branch);
        QFETCH(QString, refusal);
        const TSqlEngine engine = TestDatabases::Engines().first();
        Reset(engine);
        TSetupSession session(m_dbs(engine), 1);
        TFmVoucherDlg dlg(nullptr, session.Connection.get());
        dlg.Voucher_Type = kind;
        dlg.EditBranchNo->SetBranchNo(1);
        if (client)
            dlg.EditClient->SetProfileNameAndNo(QStringLiteral("ADAMS FAMILY"), 701);
        dlg.show();
        // The branch is emptied after the dialog has opened, so the dialog still starts on branch
        // 1 and it is the check behind OK that meets the -1.
        if (!branch) {
            dlg.EditBranchNo->SetAllowBlank(true);
            dlg.EditBranchNo->SetBranchNo(-1);
        }
        QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList{refusal});
        QVERIFY(dlg.isVisible());
        // Result 0 together with a visible window means that OK neither accepted nor closed the
        // dialog. The 301 expected below is the 300 from Reset plus the one number drawn on
        // opening; the refused OK draws no second one.
        QCOMPARE(dlg.result(), 0);
        // Nothing was taken from the counter.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select VoucherInvoiceNextNo from Branch where BranchNo=1")),
                 QStringLiteral("301"));
    }

    // A voucher number typed by hand that a document of the branch already
    // has is refused by name; the same number in another branch is taken.
    void voucherTypedNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Number 5 clashes whether the stored document is of type S, R or V, so the duplicate
            // check must not narrow its search to vouchers.
            QTest::newRow(n + " a sale's number") << e << "S" << 1 << "Duplicate Invoice Number: 5";
            QTest::newRow(n + " a refund's number") << e << "R" << 1 << "Duplicate Invoice Number: 5";
            QTest::newRow(n + " a voucher's number") << e << "V" << 1 << "Duplicate Invoice Number: 5";
            QTest::newRow(n + " a sale of another branch") << e << "S" << 2 << "";
        }
    }
    void voucherTypedNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(int, branch);
        QFETCH(QString, refusal);
        Reset(engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                          "Client_LinkNo, PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) "
                                          "values (9001, 1, 5, :B, 701, 'O', :T, :D, 0)"),
                   {{"B", branch}, {"T", type}, {"D", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
        TSetupSession session(m_dbs(engine), 1);
        TFmVoucherDlg dlg(nullptr, session.Connection.get());
        dlg.Voucher_Type = TFmVoucherDlg::vtClient;
        dlg.EditBranchNo->SetBranchNo(1);
        dlg.EditClient->SetProfileNameAndNo(QStringLiteral("ADAMS FAMILY"), 701);
        dlg.show();
        // The field already holds the drawn number, 300. Selecting it first lets the typed 5
        // replace it instead of being added to its digits.
        dlg.EditVoucherNo->selectAll();
        QTest::keyClicks(dlg.EditVoucherNo, QStringLiteral("5"));
        QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
        if (refusal.isEmpty()) {
            QCOMPARE(m_shown, QStringList());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.Voucher_InvoiceNumber, qint64(5));
        } else {
            QCOMPARE(m_shown, QStringList{refusal});
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.result(), 0);
        }
    }

    void askVoidInvoice_data()
    {
        // The value goes in and comes back through one variable. Going in, 2 opens the box
        // unchecked while 0 and 1 open it checked; coming back, checked gives 1 and unchecked
        // gives 2. A 0 that is merely confirmed therefore returns as 1.
        QTest::addColumn<int>("trackVoid");
        QTest::addColumn<bool>("click"); // toggle the box
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("checkedOnOpen");
        QTest::addColumn<int>("trackAfter");
        QTest::newRow("2 opens unchecked, checked gives 1") << 2 << true << true << false << 1;
        QTest::newRow("2 left unchecked stays 2") << 2 << false << true << false << 2;
        QTest::newRow("1 opens checked, unchecked gives 2") << 1 << true << true << true << 2;
        QTest::newRow("0 opens checked") << 0 << false << true << true << 1;
        // The box is toggled from unchecked to checked before the cancel, and the variable still
        // comes back as 1. A caller has to look at the returned answer before acting on the value.
        QTest::newRow("cancel answers false with the choice") << 2 << true << false << false << 1;
    }
    void askVoidInvoice()
    {
        QFETCH(int, trackVoid);
        QFETCH(bool, click);
        QFETCH(bool, ok);
        QFETCH(bool, checkedOnOpen);
        QFETCH(int, trackAfter);
        bool openedChecked = false;
        QString text;
        // Queued before AskVoidInvoice, which does not return until the dialog is closed. The box
        // and the text are copied out while the dialog is open and compared afterwards.
        OnModal<TfmVoidInvDlg>([&](TfmVoidInvDlg &Dlg) {
            openedChecked = Dlg.CheckBoxTrackVoid->isChecked();
            text = Dlg.LabelText->text();
            // The click goes near the left edge, where the indicator sits. A click in the middle
            // of a wide check box can miss the part that reacts to the mouse.
            if (click)
                QTest::mouseClick(Dlg.CheckBoxTrackVoid, Qt::LeftButton, {}, QPoint(2, Dlg.CheckBoxTrackVoid->height() / 2));
            QTest::mouseClick(ok ? Dlg.BtnOK : Dlg.BtnCancel, Qt::LeftButton);
        });
        int track = trackVoid;
        QCOMPARE(AskVoidInvoice(12, QStringLiteral("Sale"), QStringLiteral("1001"), track), ok);
        QCOMPARE(openedChecked, checkedOnOpen);
        QCOMPARE(text, QStringLiteral("Void Sale 1001 ?"));
        QCOMPARE(track, trackAfter);
    }

    void confirmAndVoid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("trackVoid");
        QTest::addColumn<int>("answer"); // -1: not asked, 0 cancel, 1 ok
        QTest::addColumn<QString>("left"); // the invoice's pay status afterwards, empty: gone, "kept": as before
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // A value of 1 keeps the invoice with status V, 2 deletes its row, and 0 leaves the
            // decision to the dialog. Confirming the dialog as it opens, with the box checked,
            // then ends like 1.
            QTest::newRow(qPrintable(n + QLatin1String("track 1 voids without asking"))) << e << 1 << -1 << "V";
            QTest::newRow(qPrintable(n + QLatin1String("track 2 removes without asking"))) << e << 2 << -1 << "";
            QTest::newRow(qPrintable(n + QLatin1String("asked and cancelled leaves it"))) << e << 0 << 0 << "kept";
            QTest::newRow(qPrintable(n + QLatin1String("asked and confirmed keeps it voided"))) << e << 0 << 1 << "V";
        }
    }
    void confirmAndVoid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, trackVoid);
        QFETCH(int, answer);
        QFETCH(QString, left);
        Reset(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(session.Connection.get());
        inv->StartTransaction();
        qint64 recNo = 0, number = 9;
        inv->InsertInvoice(recNo, 701, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), -1,
                           QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
        inv->CommitTransaction();
        // While the batch is open the invoice has just a provisional key. The stored key can be
        // read from the module after the commit, and the queries below need that one.
        const qint64 key = inv->RecNo();
        // The status is read back rather than assumed to be the O that was sent, because saving
        // works it out again and this invoice has no bookings. It must differ from V, or the
        // voided rows would prove nothing.
        const QString statusSql = QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=:No");
        const QString before = m_dbs.Texts(engine, statusSql, {{QStringLiteral("No"), key}});
        QVERIFY(!before.isEmpty() && before != u"V");
        bool asked = false;
        // Queued only for rows that expect the question. With no dialog open, the handler would
        // find no modal window and fail the test whenever an event loop next ran.
        if (answer >= 0)
            OnModal<TfmVoidInvDlg>([&](TfmVoidInvDlg &Dlg) {
                asked = true;
                QTest::mouseClick(answer ? Dlg.BtnOK : Dlg.BtnCancel, Qt::LeftButton);
            });
        ConfirmAndVoidInvoice(key, QStringLiteral("Sale 9"), trackVoid, session.Connection.get());
        QCOMPARE(asked, answer >= 0);
        QCOMPARE(m_dbs.Texts(engine, statusSql, {{QStringLiteral("No"), key}}), left == u"kept" ? before : left);
    }

    void memo_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("after");
        QTest::newRow("ok copies back") << 0 << "new text" << true << "old textnew text";
        QTest::newRow("cancel leaves the memo") << 0 << "new text" << false << "old text";
        // The memo already holds the 8 characters of "old text", so a limit of 10 leaves room for
        // two more and "new text" is cut to "ne". The limit of 0 in the other rows stands for no
        // limit.
        QTest::newRow("no more than the memo allows") << 10 << "new text" << true << "old textne";
    }
    void memo()
    {
        QFETCH(int, maxLength);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, after);
        // Plays the caller's own editor. The dialog works on its own Memo, and the text reaches
        // this one on OK alone, which the cancel row checks.
        QPlainTextEdit memo;
        memo.setPlainText(QStringLiteral("old text"));
        QString caption;
        OnModal<TfmMemoDlg>([&](TfmMemoDlg &Dlg) {
            caption = Dlg.windowTitle();
            Dlg.Memo->moveCursor(QTextCursor::End);
            QTest::keyClicks(Dlg.Memo, typed);
            QTest::mouseClick(ok ? Dlg.BtnOK : Dlg.BtnCancel, Qt::LeftButton);
        });
        EditMemoText(QStringLiteral("Edit Invoice Remarks"), memo, maxLength);
        QCOMPARE(caption, QStringLiteral("Edit Invoice Remarks"));
        QCOMPARE(memo.toPlainText(), after);
    }

    void partialPayments()
    {
        const TSqlEngine engine = TestDatabases::Engines().first();
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        TClientDataSet &pp = inv->PartPayCDS();
        if (!pp.Active())
            QSKIP("the record has no partial payments level");
        // Amounts are whole hundredths, so 123456 has to be listed as 1,234.56 and -500 as -5.00.
        // The rows are posted to the client dataset and not applied, so this test needs no Reset.
        for (const auto &r : {std::make_tuple(41, 123456, "first"), std::make_tuple(42, -500, "second")}) {
            pp.Append();
            pp.FieldByName(QStringLiteral("PaymentNo"))->SetAsLargeInt(std::get<0>(r));
            pp.FieldByName(QStringLiteral("PaymentDate"))->SetAsDateTime(QDateTime(QDate(2026, 2, 3), QTime()));
            pp.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(std::get<1>(r));
            pp.FieldByName(QStringLiteral("Remarks"))->SetAsString(QString::fromLatin1(std::get<2>(r)));
            pp.Post();
        }
        TfmViewPartialPaymentsDlg dlg(pp, QStringLiteral("View Partial Payments"));
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("View Partial Payments"));
        QCOMPARE(dlg.ListView->topLevelItemCount(), 2);
        QCOMPARE(dlg.ListView->topLevelItem(0)->text(0), QStringLiteral("41"));
        QCOMPARE(dlg.ListView->topLevelItem(0)->text(2), QStringLiteral("1,234.56"));
        QCOMPARE(dlg.ListView->topLevelItem(1)->text(2), QStringLiteral("-5.00"));
        QCOMPARE(dlg.ListView->topLevelItem(1)->text(3), QStringLiteral("second"));
        // The list must open without a selected row, even though it has entries.
        QVERIFY(dlg.ListView->selectedItems().isEmpty());
    }
};

// Widgets need a full QApplication, which this macro creates. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_InvoiceSmallDlgs)
#include "tst_InvoiceSmallDlgs.moc"
