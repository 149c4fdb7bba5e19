// A Spanish-speaking user's session: the desktop's language is Spanish, and the program
// speaks it from the login window on, in the main window's menus and tabs and in the windows
// of the month's work, with dates that keep their century. The agency is a new one, made by
// the program's first login.

#include "app/MainMenuTable.h"
#include "app/TVeskoApplication.h"
#include "database/schema/EmbeddedDatabase.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslationManager.h"
#include "support/NewAgencySteps.h"

#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>

using namespace ShellDriver;

namespace
{
// One directory serves the whole process: it is made on the first call, which main() makes before
// the application exists, and removed only when statics are destroyed at exit.
QTemporaryDir &Home()
{
    static QTemporaryDir dir;
    return dir;
}

// The caption of a control without the marks of its underlined letter.
QString Plain(QString Text)
{
    // The pattern takes out an ampersand that no other follows, so "&Archivo" gives "Archivo". In
    // "A && B" it spares the first of the pair and removes the second, giving "A & B". The second
    // replacement matters for three in a row: "&&&x" becomes "&&x", then "&x".
    return Text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
}
} // namespace

// All tests share the one login made in initTestCase(), so they must leave the main window and the
// session usable for the next test.
class tst_SpanishSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<TDataModule1> m_session;
    // Filled while the login window is up, because that window has already been answered when
    // loginWindow() compares the texts.
    QStringList m_loginTexts;

    // The window a menu item opens, its texts read (the title first), then closed.
    QStringList TextsOf(const QString &Item, const QString &Window, const QStringList &Labels)
    {
        // An empty list also means "not read yet": both the guard against a second reading and the
        // wait below rely on it. The title goes in first, so one reading is enough to end that
        // state.
        QStringList texts;
        const auto read = [&](QWidget *W) {
            texts << W->windowTitle();
            for (const QString &name : Labels) {
                // A control that is not found gives null, and qobject_cast passes null on, so it
                // ends in the last branch. The list then holds "(no LabelFromDate)", and the
                // comparison names the culprit instead of crashing.
                QWidget *c = W->findChild<QWidget *>(name);
                if (auto *l = qobject_cast<QLabel *>(c))
                    texts << Plain(l->text());
                else if (auto *b = qobject_cast<QAbstractButton *>(c))
                    texts << Plain(b->text());
                else
                    texts << QStringLiteral("(no %1)").arg(name);
            }
        };
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("Cancel"), QStringLiteral("OK")});
        // The window can be met in two ways: by this handler while the script runs, or by the
        // direct lookup after the menu item returns. Whichever comes first fills the texts.
        script.Whenever(Window, [&](QWidget *W) {
            read(W);
            TModalScript::ClickMessageButton(W, QStringLiteral("Cancel"));
        });
        NewAgencySteps::Drive(script, [&] {
            TriggerMenu(*m_main, Item);
            QCoreApplication::processEvents();
            // The check for empty texts keeps a window that the handler has already read from
            // adding its captions twice.
            if (QWidget *w = OpenWindow(Window); w && texts.isEmpty()) {
                read(w);
                w->close();
            }
            WaitUntil([&] { return !texts.isEmpty(); }, 3000);
        });
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Everything below depends on the language, so it is checked first. When initTestCase()
        // fails, Qt Test skips the test functions.
        QCOMPARE(Translate::TranslationManager().CurrentLanguageCode(), QStringLiteral("SP"));
        const QString path = EmbeddedDatabase::DefaultPath();
        // The password given to the new database must be the one typed into the login window
        // below, so both come from the same constant.
        QVERIFY(EmbeddedDatabase::Ensure(path, [] { return NewAgencySteps::kAdminPassword; }));
        // The alias must exist before the login, where it is picked by name in ComboBoxAlias.
        QVERIFY(ProgramStart::EnsureLocalAlias(path));
        m_main = std::make_unique<TMainForm>();
        m_session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        ProgramStart::ConnectMainForm(*m_main, *m_session);
        m_main->show();
        // Starts at a value other than -1, the result that lets the session go on, so a login that
        // never finishes cannot pass the check below.
        int code = 0;
        try {
            TModalScript script;
            script.Then(QStringLiteral("DatabasePathForm"), [&](QWidget *D) {
                m_loginTexts << D->windowTitle();
                // The order of these names is the order of the list expected in loginWindow(),
                // after the title.
                for (const char *name : {"LabelComboBoxAlias", "LabelEditUserName", "LabelEditPassword", "CheckBoxPassword", "BtnCancel"}) {
                    QWidget *c = D->findChild<QWidget *>(QString::fromLatin1(name));
                    auto *l = qobject_cast<QLabel *>(c);
                    auto *b = qobject_cast<QAbstractButton *>(c);
                    m_loginTexts << (l ? Plain(l->text()) : b ? Plain(b->text()) : QStringLiteral("(no %1)").arg(QString::fromLatin1(name)));
                }
                Choose(D, QStringLiteral("ComboBoxAlias"), ProgramStart::LocalAliasName());
                Type(D, QStringLiteral("EditUserName"), QStringLiteral("ADMIN"));
                Type(D, QStringLiteral("EditPassword"), NewAgencySteps::kAdminPassword);
                Click(D, QStringLiteral("BtnOK"));
            });
            script.Whenever(QStringLiteral("DefaultCodeForm"), [](QWidget *D) {
                Type(D, QStringLiteral("EditCountryCode"), QStringLiteral("1"));
                Type(D, QStringLiteral("EditAreaCode"), QStringLiteral("312"));
                Click(D, QStringLiteral("BtnOK"));
            });
            script.AnswerMessagesWith({QStringLiteral("OK")});
            NewAgencySteps::Run(script, [&] {
                code = ProgramStart::LoginAndDispatch(*m_main, *m_session);
                // AfterLogin() runs inside the scripted call too, so the answers prepared above
                // also cover what it brings up.
                if (code == -1)
                    m_main->AfterLogin();
            });
            QCOMPARE(code, -1);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even after a failed initTestCase(), when there may be no session yet.
        // The window is freed before the session it was connected to.
        if (m_session)
            m_session->ExecuteLogout();
        m_main.reset();
        m_session.reset();
    }

    void loginWindow()
    {
        QCOMPARE(m_loginTexts, (QStringList{QStringLiteral("Inicio de sesión - Vesko Back Office"), QStringLiteral("Alias"),
                                            QStringLiteral("Usuario"), QStringLiteral("Contraseña"),
                                            QStringLiteral("Recordar contraseña"), QStringLiteral("Cancelar")}));
    }

    // The menu bar's menus and a few of their items, and the tabs.
    void mainWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("File") << "File1" << "Archivo";
        QTest::newRow("Invoices") << "Invoices1" << "Facturas";
        QTest::newRow("Invoices > Sale") << "Sales1" << "Venta";
        QTest::newRow("Payments") << "Payments1" << "Pagos";
        QTest::newRow("Payments > Deposit") << "Deposit1" << "Depósito";
        QTest::newRow("Payments > Reconciliation > Bank") << "BankReconciliation1" << "Conciliación bancaria";
        QTest::newRow("General Ledger > End of Period") << "EndofPeriod1" << "Cierre de período";
        QTest::newRow("Reports") << "Reports1" << "Informes";
        QTest::newRow("Reports > General Ledger > Trial Balance") << "TrialBalance1" << "Balance de comprobación";
        QTest::newRow("Reports > Payment > Check Writer") << "CheckWriter1" << "Emisión de Cheques";
        QTest::newRow("Utilities") << "Utilities1" << "Utilidades";
        QTest::newRow("Help") << "Help1" << "Ayuda";
        QTest::newRow("tab Main") << "TabSheet1" << "Principal";
        QTest::newRow("tab Invoices") << "TabSheet2" << "Facturas";
    }
    void mainWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QString text;
        // Names are tried as a menu, then as an action, then as a tab page. A name that fits none
        // leaves the text empty, which matches no row.
        if (const auto *m = m_main->findChild<QMenu *>(name))
            text = m->title();
        else if (const auto *a = m_main->findChild<QAction *>(name))
            text = a->text();
        else if (auto *page = m_main->findChild<QWidget *>(name)) {
            // The caption of a tab belongs to the tab widget, not to its page, so it is fetched
            // through the page's index.
            auto *pages = m_main->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
            text = pages->tabText(pages->indexOf(page));
        }
        QCOMPARE(Plain(text), shown);
    }

    // The windows of the month's work, each opened by its menu item: its title and captions.
    void monthsWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("shown");
        // The expected list is one longer than the labels, since TextsOf() puts the window title
        // first: here one label and two texts.
        QTest::newRow("end of period") << "EndofPeriod1" << "fmEndOfPeriodDlg" << QStringList{"LabelFromDate"}
                                       << QStringList{"Cierre de período", "Desde"};
        QTest::newRow("client statement") << "Statement1" << "fmClientStmtDlg" << QStringList{"LabelEditDate1", "LabelEditDate2"}
                                          << QStringList{"Informe de estado de cuenta de clientes", "Fecha de emisión", "Hasta"};
        QTest::newRow("trial balance") << "TrialBalance1" << "fmTrialBalanceDlg" << QStringList{"LabeledAsOfDate"}
                                       << QStringList{"Informe de balance de comprobación", "Al"};
    }
    void monthsWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, shown);
        QStringList texts;
        try {
            texts = TextsOf(item, window, labels);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(texts, shown);
    }

    // Spanish writes a two-digit year in its short dates; the program shows all four.
    void datesKeepTheirCentury()
    {
        QVERIFY2(TFormatSettings::Current().ShortDateFormat.contains(QStringLiteral("yyyy")),
                 qPrintable(TFormatSettings::Current().ShortDateFormat));
        // The year must also come out at the end: d/M/yyyy would give "20/12/2026" and pass, while
        // d/M/yy would give "20/12/26", whose last four characters are "2/26".
        QCOMPARE(QDate(2026, 12, 20).toString(TFormatSettings::Current().ShortDateFormat).right(4), QStringLiteral("2026"));
    }
};

// Written out instead of using QTEST_MAIN, because the home, the locale and the screen must be set
// before the application object is constructed.
int main(int argc, char *argv[])
{
    const QString home = Home().path();
    NewAgencySteps::UseEmptyHome(home);
    // The desktop of a Spanish-speaking user.
    qputenv("LANGUAGE", "es");
    // LC_ALL outranks LANG and the single LC_ variables, so the locale of the machine running the
    // test does not show through.
    qputenv("LC_ALL", "es_ES.UTF-8");
    qputenv("LANG", "es_ES.UTF-8");
    // Qt chooses its platform when the application is constructed, so this cannot come later. On
    // failure the process ends with 1 and no test runs.
    if (!NewAgencySteps::UseOffscreenScreen(home, QSize(1366, 768)))
        return 1;
    TVeskoApplication app(argc, argv);
    NewAgencySteps::StartProgram(home);
    tst_SpanishSession t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_SpanishSession.moc"
