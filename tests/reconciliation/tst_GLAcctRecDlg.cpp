#include "GLAcctRecLines.h"
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TDMLocalGLAcctRec.h"
#include "reconciliation/ui/TfmGLAcctRecDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <map>

// The G/L account reconciliation window offscreen over a two-tier session
// on each engine: unequal cleared totals are red and refuse the save, equal
// ones save the marks and close.
class tst_GLAcctRecDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_shown;
    std::map<int, std::unique_ptr<TLookupsLogin>> m_logins;

    // One login of agency 1 per engine: the G/L branch list needs its permissions.
    TSetupSession &Login(TSqlEngine E)
    {
        auto &login = m_logins[int(E)];
        if (!login)
            login = std::make_unique<TLookupsLogin>(m_dbs, E, 1);
        return *login->Session;
    }

    static void Toggle(TfmGLAcctRecDlg &Dlg, qint64 Line)
    {
        QVERIFY(Dlg.Dm().MainQueryDataset()->Locate(QStringLiteral("JEDetailNo"), Line));
        Dlg.InvertRecord();
    }
    QString Cleared(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select coalesce(Cleared, '-') from JEDtl where JEDetailNo in (11, 12) "
                                             "order by JEDetailNo"));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("glrecdlg"));
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_logins.clear();
        m_dbs.Clear();
    }

    void balancedSave_data() { EngineRows(); }
    void balancedSave()
    {
        QFETCH(TSqlEngine, engine);
        GLAcctRecLines::Write(m_dbs, engine);
        TfmGLAcctRecDlg dlg(nullptr, true, Login(engine).Connection.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("GL Account Reconciliation"));
        QCOMPARE(dlg.ComboCleared->currentText(), QStringLiteral("Not Cleared"));
        dlg.BtnQuery->click();
        QCOMPARE(dlg.Dm().MainQueryDataset()->RecordCount(), 3);
        QCOMPARE(dlg.ListView->ItemCount(), 3);
        Toggle(dlg, 11);
        QCOMPARE(dlg.EditClearedDebits->Value(), qint64(10000));
        QCOMPARE(dlg.EditClearedCredits->Value(), qint64(0));
        QVERIFY(dlg.EditClearedDebits->styleSheet().contains(QStringLiteral("#ff0000")));
        QVERIFY(dlg.EditClearedCredits->styleSheet().contains(QStringLiteral("#ff0000")));
        m_shown.clear();
        dlg.BtnOk->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save")});
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(Cleared(engine), QStringLiteral("-,N"));
        // Apply refuses the same way and the window stays.
        m_shown.clear();
        QVERIFY(dlg.BtnApply->isEnabled());
        dlg.BtnApply->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save")});
        QCOMPARE(Cleared(engine), QStringLiteral("-,N"));
        Toggle(dlg, 12);
        QCOMPARE(dlg.EditClearedCredits->Value(), qint64(10000));
        QVERIFY(dlg.EditClearedDebits->styleSheet().isEmpty());
        dlg.BtnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Cleared(engine), QStringLiteral("Y,Y"));
    }

    // An account wins over its group; the account number reaches the query.
    void accountCriterion_data() { EngineRows(); }
    void accountCriterion()
    {
        QFETCH(TSqlEngine, engine);
        GLAcctRecLines::Write(m_dbs, engine);
        TfmGLAcctRecDlg dlg(nullptr, true, Login(engine).Connection.get());
        dlg.EditGLNo->setText(QStringLiteral("1000"));
        dlg.ComboCleared->setCurrentIndex(0);
        dlg.BtnQuery->click();
        QStringList lines;
        TClientDataSet &rows = *dlg.Dm().MainQueryDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            lines << rows.FieldByName(QStringLiteral("JEDetailNo"))->AsString();
        lines.sort();
        QCOMPARE(lines, QStringList({QStringLiteral("11"), QStringLiteral("21")}));
    }
};

QTEST_MAIN(tst_GLAcctRecDlg)
#include "tst_GLAcctRecDlg.moc"
