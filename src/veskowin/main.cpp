#include "VeskoVersion.h"
#include "database/schema/EmbeddedDatabase.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/sql/SqlLogSink.h"
#include "foundation/translation/TranslationManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

QString ReadHiddenLine(const char *prompt)
{
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

// The administrator's password for a new database: VESKO_ADMIN_PASSWORD for
// scripts and tests, else asked twice on the terminal or in a dialog.
QString AskAdminPassword()
{
    const QString fromEnv = qEnvironmentVariable("VESKO_ADMIN_PASSWORD");
    if (!fromEnv.isEmpty())
        return fromEnv;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString first, second;
        if (isatty(STDIN_FILENO)) {
            first = ReadHiddenLine("New database: administrator (ADMIN) password: ");
            if (first.isEmpty())
                return {};
            second = ReadHiddenLine("Repeat the password: ");
        } else {
            bool ok = false;
            first = QInputDialog::getText(nullptr, QStringLiteral("Vesko Back Office"),
                                          QStringLiteral("A new database is being created.\nPassword for the administrator (ADMIN):"),
                                          QLineEdit::Password, QString(), &ok);
            if (!ok || first.isEmpty())
                return {};
            second = QInputDialog::getText(nullptr, QStringLiteral("Vesko Back Office"), QStringLiteral("Repeat the password:"),
                                           QLineEdit::Password, QString(), &ok);
            if (!ok)
                return {};
        }
        if (first == second)
            return first;
        std::fprintf(stderr, "The passwords differ.\n");
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    // --version must work without a display (scripts, CI).
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0 || qstrcmp(argv[i], "-VERSION") == 0) {
            std::printf("veskowin %s\n", VESKO_VERSION_STR);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veskowin"));
    QApplication::setOrganizationName(QStringLiteral("VESKO"));
    QApplication::setApplicationVersion(QStringLiteral(VESKO_VERSION_STR));

    // The named interface strings are filled before any window exists, so
    // captions with placeholders come out translated.
    Translate::TranslationManager();
    GlobalConsts::InitTranslatedConstants();
    SqlLogSink::Install();

    try {
        EmbeddedDatabase::Ensure(EmbeddedDatabase::DefaultPath(), AskAdminPassword);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (!isatty(STDIN_FILENO))
            QMessageBox::critical(nullptr, GlobalConsts::StrVeskoForWindows, QString::fromUtf8(e.what()));
        return 1;
    }

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(GlobalConsts::StrVeskoForWindows);
    window.setMinimumSize(700, 440);
    auto *label = new QLabel(GlobalConsts::StrVeskoForWindows + QLatin1Char(' ') + QStringLiteral(VESKO_VERSION_STR), &window);
    label->setObjectName(QStringLiteral("LabelKDVVersion"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.statusBar();
    window.show();
    return app.exec();
}
