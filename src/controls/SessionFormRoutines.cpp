#include "controls/SessionFormRoutines.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TWindowPlacement.h"
#include "framework/client/SessionRoutines.h"
#include "platform/RegistryStore.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace
{
class TPositionKey
{
public:
    TPositionKey() : m_store(RegistryStore::Open(RegistryStore::TRoot::CurrentUser))
    {
        m_store->beginGroup(RegistryStore::KeyPath(SessionRoutines::WindowPositionKey()));
    }
    ~TPositionKey()
    {
        m_store->endGroup();
        m_store->sync();
    }
    bool Exists(const QString &Name) const { return m_store->contains(Name); }
    int Int(const QString &Name) const { return m_store->value(Name).toInt(); }
    void Set(const QString &Name, int Value) { m_store->setValue(Name, Value); }

private:
    std::unique_ptr<QSettings> m_store;
};

// A window of fixed size stands for one with a dialog border.
bool HasDialogBorder(QWidget *Form)
{
    return Form->minimumSize() == Form->maximumSize();
}
} // namespace

bool SessionFormRoutines::LoadFormPosition(const QString &Key, QWidget *Form, QAbstractButton *ContinueCheckBox,
                                           bool Always)
{
    TPositionKey k;
    if (ContinueCheckBox)
        ContinueCheckBox->setChecked(k.Exists(Key + QStringLiteral("Continue")) &&
                                     k.Int(Key + QStringLiteral("Continue")) != 0);
    bool result = false;
    // Every window that can be resized comes back at its saved size: a window has no
    // designed position of its own here, the platform places each new one.
    if (Always || !HasDialogBorder(Form)) {
        if (k.Exists(Key + QStringLiteral("Maximized")) && k.Int(Key + QStringLiteral("Maximized")) == 1) {
            Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
            return true;
        }
        if (k.Exists(Key + QStringLiteral("Width"))) {
            if (const int w = k.Int(Key + QStringLiteral("Width")))
                Form->resize(w, Form->height());
            Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
            result = true;
        } else if (Form->isMaximized()) {
            return false;
        }
        if (k.Exists(Key + QStringLiteral("Height")))
            if (const int h = k.Int(Key + QStringLiteral("Height")))
                Form->resize(Form->width(), h);
        // The size the user left is kept as it is: a dialog growing to its contents when
        // shown must not undo it.
        if (result)
            Form->setProperty("veskoSavedSize", true);
    }
    QPoint pos = Form->pos();
    bool stored = false;
    if (k.Exists(Key + QStringLiteral("Top")))
        if (const int t = k.Int(Key + QStringLiteral("Top"))) {
            pos.setY(t);
            stored = true;
        }
    if (k.Exists(Key + QStringLiteral("Left")))
        if (const int l = k.Int(Key + QStringLiteral("Left"))) {
            pos.setX(l);
            stored = true;
        }
    // A window not placed yet and with no place of its own is placed when it is shown
    // (over the main window), not at the screen's corner.
    if (!stored && !Form->isVisible() && !Form->testAttribute(Qt::WA_Moved))
        return result;
    TWindowPlacement::KeepOnScreen(Form, pos);
    return result;
}

bool SessionFormRoutines::SaveFormPosition(const QString &Key, QWidget *Form, QAbstractButton *ContinueCheckBox)
{
    TPositionKey k;
    if (Form->isMaximized()) {
        k.Set(Key + QStringLiteral("Maximized"), 1);
    } else {
        k.Set(Key + QStringLiteral("Width"), Form->width());
        k.Set(Key + QStringLiteral("Height"), Form->height());
        k.Set(Key + QStringLiteral("Top"), Form->y());
        k.Set(Key + QStringLiteral("Left"), Form->x());
        k.Set(Key + QStringLiteral("Maximized"), 0);
    }
    if (ContinueCheckBox && ContinueCheckBox->isVisible())
        k.Set(Key + QStringLiteral("Continue"), ContinueCheckBox->isChecked() ? 1 : 0);
    return true;
}

bool SessionFormRoutines::CheckEOPDate(const QString &Msg, const QDate &Date, QWidget *Parent)
{
    if (SessionRoutines::IsAfterEOPDate(Date))
        return true;
    if (!Msg.isEmpty())
        ControlErrors::ShowMessage(Parent, Msg);
    return false;
}

bool SessionFormRoutines::ValidDateRange(TDateEdit *FromEdit, TDateEdit *ToEdit)
{
    if (FromEdit->text().trimmed().isEmpty() || ToEdit->text().trimmed().isEmpty())
        return true;
    return !(ToEdit->Value() < FromEdit->Value());
}

void SessionFormRoutines::ShellOpen(const QString &Target, QWidget *Form)
{
    Q_UNUSED(Form);
    const QUrl url = QUrl::fromUserInput(Target);
    QDesktopServices::openUrl(url);
}

void SessionFormRoutines::ShowHelp(QWidget *Form)
{
    ShellOpen(SessionRoutines::HelpPageAddress(), Form);
}
