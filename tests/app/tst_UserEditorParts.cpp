// The user editor's pieces: the login checks, the menu-permission tree with its states and
// stored list, and the SYSDBA password prompt.

#include "app/TMainForm.h"
#include "app/TMenuPermissionTree.h"
#include "app/TSessionVariables.h"
#include "app/TfmPromptSYSDBAPasswordDlg.h"
#include "app/UserLoginRules.h"
#include "controls/TShellActions.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QtTest>

// Checks the pieces behind editing a user: the rules for a new or changed login, a tree built from
// the main menu in which items are switched off by tag, and a password dialog whose button follows
// its check box. One main form is made before the first test and lends its menu bar to the trees,
// but each test makes its own tree, so a state set in one does not reach the next. The slots
// ending in _data fill rows that Qt Test feeds, one at a time, to the slot of the same name
// without the ending.
class tst_UserEditorParts : public QObject
{
    Q_OBJECT

private:
    // Null until initTestCase has run, which Qt Test does before the first test, so NewTree may
    // only be called from a test.
    std::unique_ptr<TMainForm> m_form;
    // A tree over the whole menu, every item offered.
    std::unique_ptr<TMenuPermissionTree> NewTree()
    {
        // The tree gets no parent widget, so the returned pointer is its only owner and it is gone
        // when the test returns, while the form lives on.
        auto t = std::make_unique<TMenuPermissionTree>();
        t->SetMainMenu(m_form->menuBar());
        return t;
    }

private slots:
    void initTestCase() { m_form = std::make_unique<TMainForm>(); }

    void loginChecks_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("isAdd");
        // An empty message marks a login that must be accepted.
        QTest::addColumn<QString>("message");
        QTest::newRow("fine") << "JSMITH" << "pw" << true << "";
        QTest::newRow("empty login") << "" << "pw" << true << "You Must Specify A Login.";
        QTest::newRow("empty login on update") << "" << "" << false << "You Must Specify A Login.";
        QTest::newRow("no password on add") << "JSMITH" << "" << true << "You Must Specify A Password.";
        // Only a new user needs a password; on an update an empty one passes, while the row for an
        // empty login shows that check applies in both modes.
        QTest::newRow("no password on update") << "JSMITH" << "" << false << "";
        QTest::newRow("USER") << "USER" << "pw" << true << "Invalid User Name: USER";
        // The upper-casing happens here, so the check receives USER just as in the row above; the
        // row says nothing about how it treats small letters.
        QTest::newRow("user typed small") << QString(QStringLiteral("user")).toUpper() << "pw" << true
                                          << "Invalid User Name: USER";
        // The reserved name must match as a whole: USERS merely begins with it and passes.
        QTest::newRow("USERS allowed") << "USERS" << "pw" << true << "";
        QTest::newRow("full stop") << "J.SMITH" << "pw" << true << "Invalid Character In User Name: .";
        // The message ends with the refused character itself, hence two spaces at its end.
        QTest::newRow("space") << "J SMITH" << "pw" << true << "Invalid Character In User Name:  ";
        QTest::newRow("apostrophe") << "O'HARA" << "pw" << true << "Invalid Character In User Name: '";
        QTest::newRow("backslash") << "A\\B" << "pw" << true << "Invalid Character In User Name: \\";
        QTest::newRow("tilde") << "A~" << "pw" << true << "Invalid Character In User Name: ~";
        QTest::newRow("colon semicolon underscore") << "A:B;C_D" << "pw" << true << "";
        QTest::newRow("accented letter") << QStringLiteral("JOS\u00C9") << "pw" << true << "";
        // The same login is refused in the add row, so the character rule is not applied on an
        // update and a user already stored under such a name can still be saved.
        QTest::newRow("full stop on update") << "J.SMITH" << "" << false << "";
    }
    void loginChecks()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, isAdd);
        QFETCH(QString, message);
        // Stays empty when nothing is thrown, so one comparison covers both accepted and refused
        // logins.
        QString got;
        try {
            UserLoginRules::CheckAddUpdate(login, password, isAdd);
        } catch (const Exception &e) {
            got = e.Message();
        }
        QCOMPARE(got, message);
    }

    void everyForbiddenCharacter()
    {
        // Pins only the number of characters: adding or dropping one fails here, swapping one for
        // another does not.
        QCOMPARE(UserLoginRules::InvalidCharacters().size(), 30);
    }

    void accelerators_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("E&xit") << "E&xit" << "Exit";
        // A doubled ampersand is the menu notation for a literal one, so it shrinks to one instead
        // of vanishing.
        QTest::newRow("Lists && Labels") << "Lists && Labels" << "Lists & Labels";
        QTest::newRow("none") << "Login" << "Login";
        // An ampersand with no character after it marks nothing and is kept.
        QTest::newRow("trailing") << "A&" << "A&";
    }
    void accelerators()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QCOMPARE(TMenuPermissionTree::StripAccelerators(caption), text);
    }

    void treeFollowsTheMenu()
    {
        auto t = NewTree();
        QTreeWidgetItem *payments = t->FindTag(8);
        QVERIFY(payments);
        QCOMPARE(payments->text(0), QStringLiteral("Payments"));
        QVERIFY(!payments->parent());
        QTreeWidgetItem *received = t->FindTag(12);
        QCOMPARE(received->parent(), payments);
        // Tag 53 sits two levels below 51; the grandchild row of storedList_data relies on this
        // nesting.
        QCOMPARE(t->FindTag(53)->parent()->parent(), t->FindTag(51));
        // Separators are not nodes.
        for (QTreeWidgetItemIterator it(t.get()); *it; ++it)
            QVERIFY(!(*it)->text(0).isEmpty());
    }

    // Menu captions are never cut, whether the tree is closed or opened to its deepest items.
    void captionsShownWhole_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("closed") << false;
        QTest::newRow("opened") << true;
    }
    void captionsShownWhole()
    {
        QFETCH(bool, expanded);
        auto t = NewTree();
        t->resize(420, 300);
        t->show();
        if (expanded)
            t->expandAll();
        // Lets pending layout work finish, so the width is measured after expanding has taken
        // effect.
        QCoreApplication::processEvents();
        // QTreeView makes sizeHintForColumn protected, while the base class has it public. The
        // cast makes the call legal, and being virtual it still reaches the tree's own version.
        const int wanted = static_cast<QAbstractItemView *>(t.get())->sizeHintForColumn(0);
        QVERIFY2(t->columnWidth(0) >= wanted, qPrintable(QStringLiteral("%1 < %2").arg(t->columnWidth(0)).arg(wanted)));
    }

    void storedList_data()
    {
        QTest::addColumn<QString>("stored");
        // What the tree gives back after loading the stored text; tag and state name one node to
        // inspect after the same load.
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("state");
        QTest::newRow("empty") << "" << "" << 12 << int(TMenuPermissionTree::nsAllowed);
        // Only commas separate entries, so "12;13" is one entry that matches no item, and nothing
        // is disabled.
        QTest::newRow("semicolon") << "12;13" << "" << 12 << int(TMenuPermissionTree::nsAllowed);
        QTest::newRow("two items") << "12,13" << "12,13" << 13 << int(TMenuPermissionTree::nsDisabled);
        // The list is read back in tree order, not in the order it was stored, and 14, which is
        // not listed, stays allowed.
        QTest::newRow("tree order") << "13,12" << "12,13" << 14 << int(TMenuPermissionTree::nsAllowed);
        QTest::newRow("parent") << "8" << "8" << 12 << int(TMenuPermissionTree::nsBelowDisabled);
        QTest::newRow("grandchild") << "51" << "51" << 53 << int(TMenuPermissionTree::nsBelowDisabled);
        // Item 12 is disabled in its own right and also lies below 8. The list read back names
        // only 8, since that already covers what is beneath it.
        QTest::newRow("child then parent") << "12,8" << "8" << 12 << int(TMenuPermissionTree::nsDisabledBelowDisabled);
        QTest::newRow("empty entries") << ",,12," << "12" << 12 << int(TMenuPermissionTree::nsDisabled);
        // A tag with no menu item is passed over and does not come back in the list.
        QTest::newRow("unknown tag") << "9999" << "" << 12 << int(TMenuPermissionTree::nsAllowed);
    }
    void storedList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, readBack);
        QFETCH(int, tag);
        QFETCH(int, state);
        auto t = NewTree();
        t->ShowDisabledMenuItems(stored);
        QCOMPARE(int(TMenuPermissionTree::State(t->FindTag(tag))), state);
        QCOMPARE(t->DisabledMenuItems(), readBack);
    }

    void disablingAParentAndBack()
    {
        auto t = NewTree();
        QTreeWidgetItem *payments = t->FindTag(8);
        QTreeWidgetItem *received = t->FindTag(12);
        QTreeWidgetItem *made = t->FindTag(13);
        QTreeWidgetItem *bankRec = t->FindTag(18);
        // The child is disabled before its parent, so that it carries a mark of its own for the
        // parent's toggling to preserve.
        QVERIFY(t->Toggle(received));
        QVERIFY(t->Toggle(payments));
        QCOMPARE(TMenuPermissionTree::State(made), TMenuPermissionTree::nsBelowDisabled);
        QCOMPARE(TMenuPermissionTree::State(bankRec), TMenuPermissionTree::nsBelowDisabled);
        QCOMPARE(TMenuPermissionTree::State(received), TMenuPermissionTree::nsDisabledBelowDisabled);
        // A node below a disabled one does not toggle.
        QVERIFY(!t->Toggle(made));
        // The child's own mark lives only in the tree at this point: loading "8" into a fresh tree
        // would show 12 as merely below a disabled item.
        QCOMPARE(t->DisabledMenuItems(), QStringLiteral("8"));
        QVERIFY(t->Toggle(payments));
        QCOMPARE(TMenuPermissionTree::State(made), TMenuPermissionTree::nsAllowed);
        QCOMPARE(TMenuPermissionTree::State(bankRec), TMenuPermissionTree::nsAllowed);
        QCOMPARE(TMenuPermissionTree::State(received), TMenuPermissionTree::nsDisabled);
        // Allowing the parent again uncovers the child's own mark, so the list changes from 8 to
        // 12 instead of becoming empty.
        QCOMPARE(t->DisabledMenuItems(), QStringLiteral("12"));
    }

    // A node's box toggles it, the first click after expanding too; a click on its caption
    // only selects it. A node below a disabled menu has no box to click.
    void boxTogglesAndCaptionDoesNot()
    {
        auto t = NewTree();
        t->resize(500, 600);
        t->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.get()));
        QSignalSpy changed(t.get(), &TMenuPermissionTree::PermissionsChanged);
        QTreeWidgetItem *payments = t->FindTag(8);
        t->scrollToItem(payments);
        // Works out where a node's check box is drawn by asking the style, as the tree offers no
        // call for it. The features must include the check indicator, or the style reserves no
        // place for one.
        const auto boxOf = [&](QTreeWidgetItem *Node) {
            QStyleOptionViewItem opt;
            opt.initFrom(t->viewport());
            opt.rect = t->visualItemRect(Node);
            opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            opt.text = Node->text(0);
            return t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, t.get());
        };
        QCOMPARE(payments->checkState(0), Qt::Checked);
        t->expandItem(payments);
        // The expansion must be laid out before the box is measured and clicked.
        QCoreApplication::processEvents();
        QRect box = boxOf(payments);
        // Twenty pixels right of the box, on the same row, lands on the caption.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(box.right() + 20, box.center().y()));
        QCOMPARE(TMenuPermissionTree::State(payments), TMenuPermissionTree::nsAllowed);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(TMenuPermissionTree::State(payments), TMenuPermissionTree::nsDisabled);
        QCOMPARE(payments->checkState(0), Qt::Unchecked);
        // One signal in total: the caption click sent none, and disabling the parent sent one
        // although the items below it changed state too.
        QCOMPARE(changed.size(), 1);
        QTreeWidgetItem *received = t->FindTag(12);
        QCOMPARE(TMenuPermissionTree::State(received), TMenuPermissionTree::nsBelowDisabled);
        QVERIFY(!(received->flags() & Qt::ItemIsUserCheckable));
        // Measured afresh, so the click does not depend on the row having stayed where it was.
        box = boxOf(payments);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(TMenuPermissionTree::State(payments), TMenuPermissionTree::nsAllowed);
        QCOMPARE(TMenuPermissionTree::State(received), TMenuPermissionTree::nsAllowed);
        QCOMPARE(changed.size(), 2);
    }

    void sysdbaPrompt_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("unchecked") << false << "" << true;
        QTest::newRow("checked, empty") << true << "" << false;
        QTest::newRow("checked, typed") << true << "masterkey2" << true;
    }
    void sysdbaPrompt()
    {
        QFETCH(bool, checked);
        QFETCH(QString, typed);
        QFETCH(bool, okEnabled);
        TfmPromptSYSDBAPasswordDlg dlg;
        QVERIFY(!dlg.EditPassword->isEnabled());
        // The click lands near the left edge at mid-height, where the box is drawn, rather than at
        // the widget's centre, which may lie beyond the caption.
        if (checked)
            QTest::mouseClick(dlg.CheckBox1, Qt::LeftButton, {}, QPoint(5, dlg.CheckBox1->height() / 2));
        QCOMPARE(dlg.EditPassword->isEnabled(), checked);
        if (!typed.isEmpty())
            QTest::keyClicks(dlg.EditPassword, typed);
        // The button is off in just one of the three rows, when the box is checked and no password
        // has been typed; leaving the box unchecked is a valid answer.
        QCOMPARE(dlg.BtnOk->isEnabled(), okEnabled);
        QCOMPARE(dlg.Password(), typed);
        QCOMPARE(dlg.EditPassword->echoMode(), QLineEdit::Password);
    }

    void screenshots()
    {
        TfmPromptSYSDBAPasswordDlg dlg;
        dlg.Memo1->setPlainText(QStringLiteral(
            "Creating new users or modifying user passwords requires entry of the SYSDBA password.\n\nTo continue without "
            "the ability to create new users or modify passwords, leave the box unchecked and click the Ok button."));
        dlg.CheckBox1->setText(QStringLiteral("Enable creating new users and modifying passwords"));
        dlg.resize(460, 220);
        dlg.show();
        auto t = NewTree();
        // Items 12 and 13 lie under 8, which is expanded next so that their disabled state shows
        // in the picture.
        t->ShowDisabledMenuItems(QStringLiteral("12,13,51"));
        t->expandItem(t->FindTag(8));
        t->resize(420, 420);
        t->show();
        // Pictures are written only where this folder already exists; elsewhere the test just
        // builds and shows both widgets. It compares nothing.
        if (QDir(QStringLiteral("/work/briefs/reports")).exists()) {
            dlg.grab().save(QStringLiteral("/work/briefs/reports/23-sysdba-prompt.png"));
            t->grab().save(QStringLiteral("/work/briefs/reports/23-user-menu-tree.png"));
        }
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(tst_UserEditorParts)
#include "tst_UserEditorParts.moc"
