#include "VeskoVersion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <cstdio>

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

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(QStringLiteral("Vesko Back Office"));
    window.setMinimumSize(700, 440);
    auto *label = new QLabel(QStringLiteral("Vesko Back Office %1").arg(QStringLiteral(VESKO_VERSION_STR)), &window);
    label->setObjectName(QStringLiteral("LabelKDVVersion"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.statusBar();
    window.show();
    return app.exec();
}
