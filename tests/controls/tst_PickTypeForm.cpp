/*
 * Checks what the type picker shows for each numeric record kind and what it hands back. A test
 * builds a fresh form, calls TypeSetting with a code, then reads the captions, the radio items and
 * the chosen index. TypeSetting comes before SetItemIndex, because it replaces the items and puts
 * the choice back to the first one.
 */
#include "controls/TPickTypeForm.h"
#include "foundation/system/GlobalConsts.h"

#include <QtTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

// The type picker filled for each record kind, offscreen.
class tst_PickTypeForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { GlobalConsts::InitTranslatedConstants(); }

    void kinds_data()
    {
        // Codes 1 to 8 are covered. The window and group captions differ except for the invoice
        // kinds 2 and 8, which use one text for both.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("groupCaption");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("profiles") << 1 << "Profile Type" << "Pick Profile Type"
                                  << QStringList{"Leisure", "Corporate", "Vendor", "Agent", "Other"};
        QTest::newRow("invoices: four kinds") << 2 << "Pick Invoice Type" << "Pick Invoice Type"
                                              << QStringList{"Sale", "Refund", "Debit/Credit Memo", "Spoiled"};
        QTest::newRow("payments") << 3 << "Payment Type" << "Pick Payment Type"
                                  << QStringList{"Received", "Made", "Deposit", "Withdrawal"};
        QTest::newRow("journal entries") << 4 << "Journal Entry Type" << "Pick Journal Entry Type"
                                         << QStringList{"Journal Entry", "Budget Entry"};
        QTest::newRow("leisure or corporate") << 5 << "Profile Type" << "Pick Profile Type"
                                              << QStringList{"Leisure", "Corporate"};
        // The ampersand is part of the expected text, so Items() has to return the labels with
        // their accelerator marks.
        QTest::newRow("bank entries, EFT with its accelerator")
            << 6 << "Payment Type" << "Pick Payment Type"
            << QStringList{"Deposit", "&EFT Received", "Withdrawal", "Check"};
        QTest::newRow("received or made") << 7 << "Payment Type" << "Pick Payment Type"
                                          << QStringList{"Received", "Made"};
        QTest::newRow("invoices: sale or refund only") << 8 << "Pick Invoice Type" << "Pick Invoice Type"
                                                       << QStringList{"Sale", "Refund"};
    }
    void kinds()
    {
        QFETCH(int, code);
        QFETCH(QString, caption);
        QFETCH(QString, groupCaption);
        QFETCH(QStringList, items);
        TPickTypeForm form;
        form.TypeSetting(code);
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.RadioGroupType->title(), groupCaption);
        QCOMPARE(form.Items(), items);
        QCOMPARE(form.ItemIndex(), 0);
    }

    // Index 3 exists only in the four-item list of code 2. After the switch to the two items of
    // code 8 it would point past the end, so the choice must return to 0.
    void secondCallReplacesItems()
    {
        TPickTypeForm form;
        form.TypeSetting(2);
        form.SetItemIndex(3);
        form.TypeSetting(8);
        QCOMPARE(form.Items(), (QStringList{"Sale", "Refund"}));
        QCOMPARE(form.ItemIndex(), 0);
    }

    void twoItemKindsHalveTheGroup()
    {
        TPickTypeForm form;
        // Read before TypeSetting changes the group. The half is rounded up: a designed height of
        // 105 would give 53.
        const int designed = form.RadioGroupType->height();
        form.TypeSetting(4);
        QCOMPARE(form.RadioGroupType->maximumHeight(), (designed + 1) / 2);
    }

    void unknownCodeLeavesDesignedForm_data()
    {
        // 0 and 9 lie just outside the valid codes 1 to 8.
        QTest::addColumn<int>("code");
        QTest::newRow("0") << 0;
        QTest::newRow("9") << 9;
    }
    void unknownCodeLeavesDesignedForm()
    {
        QFETCH(int, code);
        TPickTypeForm form;
        form.TypeSetting(code);
        QCOMPARE(form.windowTitle(), QStringLiteral("Profile Type"));
        // The trailing space belongs to the designed caption and tells it apart from the text that
        // code 1 sets.
        QCOMPARE(form.RadioGroupType->title(), QStringLiteral("Pick Profile Type "));
        QVERIFY(form.Items().isEmpty());
        QCOMPARE(form.ItemIndex(), -1);
    }

    void okReturnsTheChoice()
    {
        TPickTypeForm form;
        form.TypeSetting(6);
        form.SetItemIndex(2);
        // Queued before exec(), which blocks; the click is delivered by the dialog's own event
        // loop.
        QTimer::singleShot(0, form.BtnOK, &QPushButton::click);
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QCOMPARE(form.ItemIndex(), 2);
    }
};

QTEST_MAIN(tst_PickTypeForm)
#include "tst_PickTypeForm.moc"
