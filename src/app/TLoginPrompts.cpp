/*
 * Puts the login's questions and messages on the screen as Qt message boxes, or as a status line
 * text for notices. Callers go through Current, which gives the object set by SetCurrent or else a
 * shared desktop one.
 */
#include "app/TLoginPrompts.h"

#include "foundation/system/GlobalConsts.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QStatusBar>
#include <QMessageBox>

namespace
{
// Not owned: whoever sets it has to set null again before the object is destroyed.
TLoginPrompts *g_current = nullptr;
constexpr int kNoticeMs = 15000;

QString Title()
{
    return GlobalConsts::StrVeskoForWindows;
}
} // namespace

int TLoginPrompts::Exec(QDialog &Dialog)
{
    return Dialog.exec();
}

void TLoginPrompts::ShowMessage(const QString &Text)
{
    QMessageBox::information(QApplication::activeWindow(), Title(), Text);
}

void TLoginPrompts::ShowInformation(const QString &Text)
{
    QMessageBox::information(QApplication::activeWindow(), Title(), Text);
}

void TLoginPrompts::ShowNotice(const QString &Text)
{
    // The first visible main window gets the notice for 15000 ms, that is 15 seconds; without one
    // the notice is dropped.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *main = qobject_cast<QMainWindow *>(w);
        if (main && main->isVisible()) {
            main->statusBar()->showMessage(Text, kNoticeMs);
            return;
        }
    }
}

void TLoginPrompts::ShowError(const QString &Text)
{
    QMessageBox::critical(QApplication::activeWindow(), Title(), Text);
}

bool TLoginPrompts::AskOkCancel(const QString &Text)
{
    // Closing the box with Escape counts as Cancel and gives false.
    return QMessageBox::information(QApplication::activeWindow(), Title(), Text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool TLoginPrompts::AskRetryCancel(const QString &Caption, const QString &Text)
{
    return QMessageBox::critical(QApplication::activeWindow(), Caption, Text, QMessageBox::Retry | QMessageBox::Cancel) ==
           QMessageBox::Retry;
}

TLoginPrompts &TLoginPrompts::Current()
{
    static TLoginPrompts desktop;
    return g_current ? *g_current : desktop;
}

void TLoginPrompts::SetCurrent(TLoginPrompts *Prompts)
{
    g_current = Prompts;
}
