#include "AppSessionFixture.h"
#include "framework/ThreeTierServer.h"

#include "setup/SetupListDriving.h"

#include "app/TDatabasePathForm.h"
#include "app/TMainForm.h"
#include "app/TfmAddModifyUserDlg.h"
#include "controls/TCDSListView.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/schema/EmbeddedDatabase.h"
#include "framework/client/TGlobalLookupLists.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "setup/ui/TDefaultCodeForm.h"
#include "setup/ui/TFmAddModifyBankDlg.h"
#include "setup/ui/TfmAddModifyBranch.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{
const QString kFirstRunRightsPassword = QStringLiteral("F1rst#Run9");

// The rows a user's allowed lists and levels come to, as the pickers and menus read them.
QString Rights()
{
    const TGlobalLookupLists &l = TGlobalLookupLists::Instance();
    const TSessionVariables &v = TSessionVariables::Current();
    return QStringLiteral("%1 %2 %3 %4%5%6%7")
        .arg(l.AllowedBankList, l.AllowedBranchList, l.AllowedGLBranchList)
        .arg(v.InvoicePermissionLevel)
        .arg(v.PaymentPermissionLevel)
        .arg(v.ProfilePermissionLevel)
        .arg(v.GLPermissionLevel);
}

// Drives the modal window of type T that a menu item opens, once it shows, however long the
// item works (a server call, say) before. Any other modal window met on the way is noted
// and closed, so that a wrong window fails the test instead of holding it.
template <class T>
class TNextModal
{
public:
    explicit TNextModal(std::function<void(T &)> Drive)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, Drive] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (auto *d = qobject_cast<T *>(w)) {
                m_poll.stop();
                Drive(*d);
                return;
            }
            Others << QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        m_poll.start(10);
    }

    QStringList Others;

private:
    QTimer m_poll;
};

TfmInvoiceDlg *OpenInvoiceWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfmInvoiceDlg *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

QStringList Captions(TCDSListView &List)
{
    QStringList c;
    for (int i = 0; i < List.model()->columnCount(); ++i)
        c << List.model()->headerData(i, Qt::Horizontal).toString();
    return c;
}

QStringList Entries(QComboBox &Combo)
{
    QStringList l;
    for (int i = 0; i < Combo.count(); ++i)
        l << Combo.itemText(i);
    return l;
}
} // namespace

// A new agency's administrator, and a Manager it makes, reach every window through the
// main window's menu: the login hands the user's rights to the pickers, the first user
// holds every right (banks, branches and G/L branches added later included), and a
// branch or bank account saved in its setup window is offered at once. On the embedded
// database through the real first start; on PostgreSQL and through the application
// server with the administrator the first start makes.
class tst_FirstRunRights : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    std::unique_ptr<TThreeTierServer> m_server;
    std::map<TSqlEngine, QString> m_aliases;
    QString m_firstRun;

    QStringList Refused() const
    {
        QStringList l;
        for (const QString &s : m_app.Env->User.Shown)
            if (s.startsWith(QLatin1String("refused ")) || s.startsWith(QLatin1String("message ")))
                l << s;
        return l;
    }

    // The main window after the login, its alarms started as at every login.
    std::unique_ptr<TMainForm> MainWindow()
    {
        auto w = std::make_unique<TMainForm>();
        w->UserAuthorization = [this] { return m_app.Session->UserAuthorization(); };
        w->show();
        w->AfterLogin();
        return w;
    }

    // From the menu: a sale opens with its pickers; a branch and a bank account saved in
    // their setup windows are offered by the open sale and by a new bank picker.
    void UseTheMenus(TMainForm &W, const QString &Branch, const QString &Bank)
    {
        QAction *sale = W.Item(QStringLiteral("Sales1"));
        QVERIFY(sale && sale->isEnabled());
        sale->trigger();
        QCOMPARE(Refused(), QStringList());
        TfmInvoiceDlg *invoice = OpenInvoiceWindow();
        QVERIFY(invoice);
        QVERIFY(!Entries(*invoice->EditBranch).join(QLatin1Char(',')).contains(Branch));

        bool branchDriven = false;
        TNextModal<TfmAddModifyBranch> branches([&](TfmAddModifyBranch &d) {
            d.NewButton->click();
            SetupListDriving::Type(d.EditName, Branch);
            d.AddButton->click();
            d.Button1->click();
            branchDriven = true;
        });
        W.Item(QStringLiteral("ARCNumber1"))->trigger();
        QCOMPARE(branches.Others, QStringList());
        QCOMPARE(Refused(), QStringList());
        QVERIFY(branchDriven);
        invoice->EditBranch->LoadItems();
        QVERIFY2(Entries(*invoice->EditBranch).join(QLatin1Char(',')).contains(Branch),
                 qPrintable(Entries(*invoice->EditBranch).join(QLatin1Char(','))));
        invoice->close();

        // Typed into the empty list without New: Add takes it.
        bool bankDriven = false;
        bool addOffered = false;
        TNextModal<TFmAddModifyBankDlg> accounts([&](TFmAddModifyBankDlg &d) {
            if (d.AddModifyListView->ItemCount() > 0)
                d.NewButton->click();
            SetupListDriving::Type(d.EditName, Bank);
            addOffered = d.AddButton->isEnabled();
            // Pickers show an account by its description.
            SetupListDriving::Type(d.EditDescription, Bank);
            d.AddButton->click();
            d.Button1->click();
            bankDriven = true;
        });
        W.Item(QStringLiteral("BankAccount1"))->trigger();
        QCOMPARE(accounts.Others, QStringList());
        QCOMPARE(Refused(), QStringList());
        QVERIFY(bankDriven);
        QVERIFY(addOffered);
        TQLXComboBank banks;
        QVERIFY2(Entries(banks).join(QLatin1Char(',')).contains(Bank), qPrintable(Entries(banks).join(',')));
    }

    // A Manager made in User Profile with the editor's defaults for a new user.
    void AddManager(TMainForm &W, const QString &Login)
    {
        bool driven = false;
        TNextModal<TfmAddModifyUserDlg> users([&](TfmAddModifyUserDlg &d) {
            d.NewButton->click();
            d.EditLoginName->setText(Login);
            d.EditPassword->setText(kFirstRunRightsPassword);
            d.EditUserName->setText(QStringLiteral("Office Manager"));
            d.ComboBoxAuthorization->setCurrentIndex(1);
            d.AddButtonClick();
            d.Button1Click();
            driven = d.result() == QDialog::Accepted;
            if (!driven)
                d.reject();
        });
        W.Item(QStringLiteral("UserProfile1"))->trigger();
        QCOMPARE(users.Others, QStringList());
        QCOMPARE(Refused(), QStringList());
        QVERIFY(driven);
    }

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("FIRSTRUN"), [this](TSqlEngine e, TLoginFixture &f, int today) {
            // The administrator as a new agency holds it.
            const qint64 admin = f.AddUser(EmbeddedDatabase::FirstUserName(), kFirstRunRightsPassword, today, 1, 2);
            for (const TUserSecurityItem &i : UserProfilePermissions::FullRightsItems())
                if (i.FieldNo1 != 5000)
                    f.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                           "Agency_LinkNo) values (:U, :F1, :F2, :V, 1)",
                           {{"U", admin}, {"F1", i.FieldNo1}, {"F2", i.FieldNo2}, {"V", i.FieldIntValue}});
            m_aliases[e] = TThreeTierServer::AddAlias(f, 1);
        });
        m_server = std::make_unique<TThreeTierServer>();
        m_firstRun = QDir(TestDatabases::ScratchDir())
                         .absoluteFilePath(QStringLiteral("firstrunrights_%1").arg(QCoreApplication::applicationPid()));
        QDir(m_firstRun).removeRecursively();
        QDir().mkpath(m_firstRun);
    }
    void init() { m_app.Init(); }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        m_app.Cleanup();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        TThreeTierServer::ReleasePools();
        m_app.Clear();
        QDir(m_firstRun).removeRecursively();
    }

    // The real first start: the embedded database made, the login dialog offering ADMIN
    // with every box labelled, the dialling codes asked for with what they are.
    void firstStartOfANewAgency()
    {
        const QString path = QDir(m_firstRun).absoluteFilePath(QStringLiteral("vesko.fdb"));
        QVERIFY(EmbeddedDatabase::Ensure(path, [] { return kFirstRunRightsPassword; }));
        ProgramStart::EnsureLocalAlias(path);
        m_app.Session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        m_app.Session->Terminate = [](int Code) { QFAIL(qPrintable(QStringLiteral("terminated with %1").arg(Code))); };

        QString offeredLogin;
        QStringList unlabelled;
        QString codesExplained;
        m_app.Env->User.Dialogs << [&](QDialog &D) {
            auto &login = dynamic_cast<TDatabasePathForm &>(D);
            offeredLogin = login.EditUserName->text();
            auto *form = login.findChild<QFormLayout *>();
            for (int r = 0; form && r < form->rowCount(); ++r) {
                QLayoutItem *field = form->itemAt(r, QFormLayout::FieldRole);
                QLayoutItem *label = form->itemAt(r, QFormLayout::LabelRole);
                auto *text = label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
                if (field && qobject_cast<QLineEdit *>(field->widget()) && (!text || text->text().trimmed().isEmpty()))
                    unlabelled << field->widget()->objectName();
            }
            login.EditPassword->setText(kFirstRunRightsPassword);
            return int(QDialog::Accepted);
        };
        m_app.Env->User.Dialogs << [&](QDialog &D) {
            auto &codes = dynamic_cast<TDefaultCodeForm &>(D);
            if (auto *l = codes.findChild<QLabel *>(QStringLiteral("LabelExplanation")))
                codesExplained = l->text();
            codes.EditCountryCode->setText(QStringLiteral("1"));
            codes.EditAreaCode->setText(QStringLiteral("305"));
            return int(QDialog::Accepted);
        };
        QVERIFY(m_app.Session->ExecuteLogin(false));
        QCOMPARE(offeredLogin, QStringLiteral("ADMIN"));
        QCOMPARE(unlabelled, QStringList());
        QVERIFY2(codesExplained.contains(QLatin1String("Telephone")), qPrintable(codesExplained));
        QCOMPARE(m_app.Session->UserAuthorization(), 2);
        QCOMPARE(Rights(), QStringLiteral("* * * 2222"));

        auto w = MainWindow();
        // The alarms log in beside the session without a word.
        QCOMPARE(Refused(), QStringList());
        UseTheMenus(*w, QStringLiteral("Harbour Office"), QStringLiteral("Operating Account"));
        AddManager(*w, QStringLiteral("OFFICEMGR"));
        w.reset();

        // The Manager, all of whose lists the new agency's editor left at "all".
        m_app.Session->ExecuteLogout();
        TSessionVariables &v = TSessionVariables::Current();
        v.LoginName = QStringLiteral("OFFICEMGR");
        v.LoginPassword = kFirstRunRightsPassword;
        v.AliasName = ProgramStart::LocalAliasName();
        QVERIFY(m_app.Session->ExecuteLogin(false));
        QCOMPARE(Rights(), QStringLiteral("* * * 2222"));
        auto again = MainWindow();
        UseTheMenus(*again, QStringLiteral("Airport Desk"), QStringLiteral("Savings Account"));
    }

    // The administrator on each engine, in process and through the application server.
    void administratorOnEachEngine_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("threeTier");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" in process"))) << e << false;
            QTest::newRow(qPrintable(n + QStringLiteral(" three-tier"))) << e << true;
        }
    }
    void administratorOnEachEngine()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, threeTier);
        const QString tag = QTest::currentDataTag();
        const QString suffix = tag.contains(QLatin1String("three")) ? QStringLiteral("3") : QStringLiteral("2");
        if (threeTier) {
            m_app.Session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
            m_app.Session->Terminate = [](int Code) { QFAIL(qPrintable(QStringLiteral("terminated with %1").arg(Code))); };
            TSessionVariables &v = TSessionVariables::Current();
            v.AppServerName = QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port());
            v.LoginName = EmbeddedDatabase::FirstUserName();
            v.LoginPassword = kFirstRunRightsPassword;
            v.AliasName = m_aliases.at(engine);
            QVERIFY(m_app.Session->ExecuteLogin(false));
        } else {
            QVERIFY(m_app.LogIn(engine, EmbeddedDatabase::FirstUserName(), kFirstRunRightsPassword));
        }
        QCOMPARE(Rights(), QStringLiteral("* * * 2222"));
        auto w = MainWindow();
        QCOMPARE(Refused(), QStringList());
        UseTheMenus(*w, QStringLiteral("Branch ") + suffix, QStringLiteral("Bank ") + suffix);
        w.reset();
        // At logout the user's rights go with the session.
        m_app.Session->ExecuteLogout();
        QCOMPARE(TGlobalLookupLists::Instance().AllowedBranchList, QString());
    }

    // The booking columns a user picks in a sale opened from the menu, kept with "Save
    // Settings", are the columns of the next sale the menu opens.
    void invoiceColumnsKept_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("chosen");
        const QList<QStringList> choices = {{QStringLiteral("Traveler"), QStringLiteral("Total Fare")},
                                            {QStringLiteral("Booking No"), QStringLiteral("Traveler")}};
        int n = 0;
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e << choices.value(n++ % 2);
    }
    void invoiceColumnsKept()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, chosen);
        QVERIFY(m_app.LogIn(engine, EmbeddedDatabase::FirstUserName(), kFirstRunRightsPassword));
        auto w = MainWindow();
        QCOMPARE(Refused(), QStringList());
        const auto openSale = [&] {
            w->Item(QStringLiteral("Sales1"))->trigger();
            return OpenInvoiceWindow();
        };
        TfmInvoiceDlg *sale = openSale();
        QVERIFY(sale);
        QVERIFY(Captions(*sale->BookingListView).size() >= chosen.size());
        bool driven = false;
        TNextModal<TFmColFieldsDlg> chooser([&](TFmColFieldsDlg &d) {
            d.ExAllBtn->click();
            for (const QString &caption : chosen) {
                d.SrcList->clearSelection();
                if (QListWidgetItem *item = d.SrcList->findItems(caption, Qt::MatchExactly).value(0))
                    item->setSelected(true);
                d.IncludeBtn->click();
            }
            d.CheckBoxSaveSettings->setChecked(true);
            d.OKBtn->click();
            driven = true;
        });
        sale->BtnColumns->click();
        QVERIFY(driven);
        QCOMPARE(chooser.Others, QStringList());
        QCOMPARE(Captions(*sale->BookingListView), chosen);
        sale->BtnCancel->click();
        QVERIFY(!sale->isVisible());
        delete sale;

        TfmInvoiceDlg *next = openSale();
        QVERIFY(next);
        QCOMPARE(Captions(*next->BookingListView), chosen);
        next->BtnCancel->click();
        delete next;
        QCOMPARE(Refused(), QStringList());
        w.reset();
        m_app.Session->ExecuteLogout();
    }
};

QTEST_MAIN(tst_FirstRunRights)
#include "tst_FirstRunRights.moc"
