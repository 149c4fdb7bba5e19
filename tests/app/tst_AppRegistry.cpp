/*
 * Compares the registration macros written in the sources with what the running program has
 * registered. Find collects the macro calls by regular expression, and each of the macro tests
 * asks the matching registry for the captured names or numbers. The source directory comes from
 * VESKO_SOURCE_DIR and the build tree is derived from VESKO_TEST_TMP, so both must be set before
 * the program starts.
 */
#include "controls/TShellActions.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "framework/server/ServerModuleFactory.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

// A program linked as veskowin is linked finds every module and action that
// the built areas register from their own units.
class tst_AppRegistry : public QObject
{
    Q_OBJECT

    // Every match of Pattern in the program's sources. A source that is not
    // built into this program yet (added since the build tree was made) is
    // not expected in it.
    static QList<QRegularExpressionMatch> Find(const QString &Pattern, const QStringList &Filters)
    {
        QList<QRegularExpressionMatch> found;
        const QRegularExpression re(Pattern);
        QDirIterator it(qEnvironmentVariable("VESKO_SOURCE_DIR") + "/src", Filters, QDir::Files,
                        QDirIterator::Subdirectories);
        const QString source = qEnvironmentVariable("VESKO_SOURCE_DIR") + "/src/";
        // With VESKO_TEST_TMP at /b/tmp this gives /b/src/CMakeFiles, where every *.dir entry is
        // taken as the object directory of one target.
        const QString build = QFileInfo(qEnvironmentVariable("VESKO_TEST_TMP")).absolutePath() + "/src/CMakeFiles";
        const QStringList targets = QDir(build).entryList({"*.dir"}, QDir::Dirs);
        // A .cpp counts as built when at least one target holds its object: app/X.cpp below src is
        // looked up as <target>.dir/app/X.cpp.o. Headers have no object of their own and pass
        // unchecked.
        auto built = [&](const QString &Path) {
            if (!Path.endsWith(".cpp"))
                return true;
            const QString object = Path.mid(source.size()) + ".o";
            return std::any_of(targets.begin(), targets.end(),
                               [&](const QString &T) { return QFileInfo::exists(build + "/" + T + "/" + object); });
        };
        while (it.hasNext()) {
            QFile f(it.next());
            if (!built(f.fileName()))
                continue;
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            // A match keeps its own reference to the subject text, so captured() still works after
            // text has gone out of scope.
            for (auto m = re.globalMatch(text); m.hasNext();)
                found << m.next();
        }
        return found;
    }

private slots:
    void startupRegistrationsHold() { TDMBaseLocalDatasnap::CheckRegistry(); }

    void everyServerModule()
    {
        const auto found = Find("VESKO_REGISTER_SERVER_MODULE\\((\\w+)\\)", {"*.cpp"});
        // Without this an empty scan, for example from a wrong source directory, would pass with
        // nothing checked.
        QVERIFY(!found.isEmpty());
        for (const auto &m : found)
            QVERIFY2(ServerModuleFactory::IsRegistered(m.captured(1)), qPrintable(m.captured(1)));
    }

    void everyClientModule()
    {
        // The server class each client module names.
        QHash<QString, QString> serverOf;
        for (const auto &m : Find("VESKO_CLIENT_DM\\(\\s*\"(\\w+)\"\\s*,\\s*\"(\\w+)\"\\s*\\)", {"*.h"}))
            serverOf.insert(m.captured(1), m.captured(2));
        const auto found = Find("VESKO_REGISTER_CLIENT_DM\\((\\w+)\\s*(?:,\\s*\"(\\w*)\")?\\)", {"*.cpp"});
        QVERIFY(!found.isEmpty());
        for (const auto &m : found) {
            // The second macro argument is optional. If it is given, it is the key; if not,
            // capture 2 is empty and the key is the server class that the module's header names.
            const QString key = m.captured(2).isEmpty() ? serverOf.value(m.captured(1)) : m.captured(2);
            QVERIFY2(!key.isEmpty(), qPrintable("no server class for " + m.captured(1)));
            QVERIFY2(TDMBaseLocalDatasnap::IsRegistered(key), qPrintable(m.captured(1) + " as " + key));
        }
    }

    void everyShellAction()
    {
        for (const auto &m : Find("VESKO_REGISTER_SHELL_ACTION\\(\\s*\\w+\\s*,\\s*(?:QStringLiteral\\()?\"([^\"]+)\"",
                                  {"*.cpp"}))
            QVERIFY2(TShellActions::Has(m.captured(1)), qPrintable(m.captured(1)));
        for (const auto &m : Find("VESKO_REGISTER_SHELL_REPORT\\(\\s*\\w+\\s*,\\s*(\\d+)", {"*.cpp"}))
            QVERIFY2(TShellActions::HasReport(m.captured(1).toInt()), qPrintable(m.captured(1)));
    }

    // Report dialogs under their class name and report id, also for the menu.
    void everyReportDialog()
    {
        for (const auto &m : Find("VESKO_REGISTER_REPORT_DIALOG\\(\\s*(\\w+)\\s*,\\s*(\\d+)\\s*\\)", {"*.cpp"})) {
            const int id = m.captured(2).toInt();
            QVERIFY2(TReportDialogs::Has(m.captured(1)) && TShellActions::Has(m.captured(1)), qPrintable(m.captured(1)));
            // Id 0 is exempt from the lookup by number; such a dialog is checked under its class
            // name alone.
            if (id != 0)
                QVERIFY2(TReportDialogs::Has(id) && TShellActions::HasReport(id), qPrintable(m.captured(0)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_AppRegistry)
#include "tst_AppRegistry.moc"
