#include "controls/SessionFormRoutines.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "framework/client/SessionRoutines.h"
#include "platform/RegistryStore.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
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

QRect WorkArea(QWidget *Form)
{
    QScreen *s = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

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
    if (Always || (Form->testAttribute(Qt::WA_Moved) && !HasDialogBorder(Form))) {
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
    }
    QPoint pos = Form->pos();
    if (k.Exists(Key + QStringLiteral("Top")))
        if (const int t = k.Int(Key + QStringLiteral("Top")))
            pos.setY(t);
    if (k.Exists(Key + QStringLiteral("Left")))
        if (const int l = k.Int(Key + QStringLiteral("Left")))
            pos.setX(l);
    // Back inside the work area: a window saved on a larger screen comes back whole.
    const QRect area = WorkArea(Form);
    const int bottom = area.y() + area.height();
    const int right = area.x() + area.width();
    if (pos.y() + Form->height() > bottom)
        pos.setY(qMax(0, bottom - Form->height()));
    if (pos.x() + Form->width() > right)
        pos.setX(qMax(0, right - Form->width()));
    Form->move(pos);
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
