#include "controls/TfmBaseDlg.h"

#include "controls/FormTranslation.h"
#include "controls/TBaseEdit.h"
#include "controls/TDateEdit.h"
#include "controls/TVKCustomEdit.h"
#include "controls/TWindowPlacement.h"
#include "controls/TfrmBase.h"
#include "platform/Exception.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTextEdit>

namespace {

QPointer<TfmBaseDlg>& Active()
{
    static QPointer<TfmBaseDlg> P;
    return P;
}

// A group box of radio buttons stands for a radio group.
QList<QRadioButton*> RadioItems(QWidget* W)
{
    if (!qobject_cast<QGroupBox*>(W))
        return {};
    return W->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

int RadioIndex(const QList<QRadioButton*>& Items)
{
    for (int I = 0; I < Items.size(); ++I)
        if (Items.at(I)->isChecked())
            return I;
    return -1;
}

// The most a window's contents grow it to by themselves, so that no window opens with its
// bottom edge off a laptop's screen. A larger window is the user's to make (and is kept when
// saved).
constexpr QSize kGrowRoom = TWindowPlacement::LaptopRoom();

// Grows Window to what its contents ask for, within the screen it is on, and keeps it whole
// on that screen.
void FitToScreen(QDialog* Window)
{
    const QScreen* s = Window->screen();
    // A screen set in a page of another window has the page's size, not its own.
    if (!s || !Window->isWindow() || !Window->isVisible() || Window->isMaximized() || Window->isFullScreen())
        return;
    if (Window->layout())
        Window->layout()->activate();
    const QRect area = s->availableGeometry();
    const QSize frame = Window->frameGeometry().size() - Window->size();
    // A size the user saved is not grown to the contents' wish, only kept on the screen.
    const QSize wish = Window->property("veskoSavedSize").toBool() ? Window->size() : Window->size().expandedTo(Window->sizeHint().boundedTo(kGrowRoom));
    const QSize want = wish.boundedTo(area.size() - frame).expandedTo(Window->minimumSize());
    if (want != Window->size())
        Window->resize(want);
    QRect outer = Window->frameGeometry();
    outer.moveRight(qMin(outer.right(), area.right()));
    outer.moveBottom(qMin(outer.bottom(), area.bottom()));
    outer.moveLeft(qMax(outer.left(), area.left()));
    outer.moveTop(qMax(outer.top(), area.top()));
    if (outer.topLeft() != Window->frameGeometry().topLeft())
        Window->move(outer.topLeft());
}

} // namespace

TfmBaseDlg::TfmBaseDlg(QWidget* Owner, bool Modal)
    : QDialog(Owner)
{
    SetIsModal(Modal);
    setObjectName(QStringLiteral("fmBaseDlg"));
    setSizeGripEnabled(false);
}

TfmBaseDlg::~TfmBaseDlg()
{
    FormDestroy();
    if (Active() == this)
        Active() = nullptr;
}

TfmBaseDlg* TfmBaseDlg::ActiveDialog()
{
    return Active().data();
}

void TfmBaseDlg::Created()
{
    if (m_created)
        return;
    m_created = true;
    FormCreate();
}

void TfmBaseDlg::FormCreate()
{
    Translate();
    AddWindow(true);
}

void TfmBaseDlg::FormActivate()
{
    Active() = this;
}

void TfmBaseDlg::FormClose()
{
    if (Active() == this)
        Active() = nullptr;
}

void TfmBaseDlg::FormDestroy()
{
    RemoveWindow();
}

bool TfmBaseDlg::event(QEvent* E)
{
    if (E->type() == QEvent::Polish)
        Created();
    else if (E->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(E);
}

void TfmBaseDlg::showEvent(QShowEvent* E)
{
    Created();
    QDialog::showEvent(E);
    if (!E->spontaneous()) {
        FormShow();
        // Captions and lists filled in as the window shows (here and in the windows built on
        // this one) ask for more room than the window was given when it was sized.
        QMetaObject::invokeMethod(this, [this] { FitToScreen(this); }, Qt::QueuedConnection);
    }
}


void TfmBaseDlg::closeEvent(QCloseEvent* E)
{
    QDialog::closeEvent(E);
    if (!E->isAccepted())
        return;
    FormClose();
    if (!m_isModal)
        deleteLater();
}

void TfmBaseDlg::done(int Result)
{
    QDialog::done(Result);
    FormClose();
    if (!m_isModal)
        deleteLater();
}

void TfmBaseDlg::Translate()
{
    LoadTranslations();
}

void TfmBaseDlg::LoadTranslations(const QString& OverrideFormName)
{
    // A window that names itself nowhere (it carries no name or its base's) goes by its
    // class, as "fmClientStmtDlg" for TfmClientStmtDlg, so the translation table can reach it.
    const auto FormName = [](const QMetaObject* M) {
        const QString Class = QString::fromLatin1(M->className());
        return Class.startsWith(QLatin1Char('T')) ? Class.mid(1) : Class;
    };
    bool Inherited = objectName().isEmpty();
    for (const QMetaObject* M = metaObject()->superClass(); M && !Inherited; M = M->superClass())
        Inherited = objectName().compare(FormName(M), Qt::CaseInsensitive) == 0;
    if (Inherited)
        setObjectName(FormName(metaObject()));
    // Frames first, each by its own rows.
    const auto Frames = findChildren<TfrmBase*>();
    for (TfrmBase* F : Frames)
        F->Translate();
    FormTranslation::TranslateForm(this, OverrideFormName);
}

void TfmBaseDlg::ValidateError(const QString& ErrorMsg, QWidget* FocusControl)
{
    if (FocusControl && isVisible())
        FocusControl->setFocus(Qt::OtherFocusReason);
    setResult(0);
    throw Exception(ErrorMsg);
}

bool TfmBaseDlg::FindEnabledControl(const QString& Name, QWidget*& Control) const
{
    Control = nullptr;
    const QString Upper = Name.toUpper();
    const auto Widgets = findChildren<QWidget*>();
    for (QWidget* W : Widgets) {
        if (W->objectName().toUpper() == Upper) {
            Control = W;
            return W->isEnabled();
        }
    }
    return false;
}

void TfmBaseDlg::SetControlValue(const QString& ControlName, const QString& TxtValue, qint64 NumValue)
{
    QWidget* C = nullptr;
    if (!FindEnabledControl(ControlName, C))
        return;
    if (auto* E = qobject_cast<TBaseEdit*>(C))
        E->SetControlValue(TxtValue, NumValue);
    else if (auto* V = qobject_cast<TVKCustomEdit*>(C))
        V->SetControlValue(TxtValue, NumValue);
    else if (auto* B = qobject_cast<QCheckBox*>(C))
        B->setChecked(NumValue == 1);
    else if (auto* Combo = qobject_cast<QComboBox*>(C)) {
        // A changed index reaches the combo's change handler through its signal.
        if (!Combo->isEditable())
            Combo->setCurrentIndex(int(NumValue));
        else
            Combo->setCurrentText(TxtValue);
    } else if (const auto Items = RadioItems(C); !Items.isEmpty()) {
        if (NumValue >= 0 && NumValue < Items.size())
            Items.at(int(NumValue))->setChecked(true);
        else
            for (QRadioButton* R : Items)
                R->setChecked(false);
    } else if (auto* L = qobject_cast<QLineEdit*>(C))
        L->setText(TxtValue);
    else if (auto* P = qobject_cast<QPlainTextEdit*>(C))
        P->setPlainText(TxtValue);
    else if (auto* T = qobject_cast<QTextEdit*>(C))
        T->setPlainText(TxtValue);
}

bool TfmBaseDlg::GetControlValue(QWidget* C, QString& TxtValue, qint64& NumValue, bool SkipLiteralDate)
{
    if (!C || !C->isEnabled())
        return false;
    TxtValue.clear();
    NumValue = 0;
    if (auto* D = qobject_cast<TDateEdit*>(C)) {
        if (SkipLiteralDate && !D->text().startsWith(QLatin1Char('=')))
            return false;
        D->GetControlValue(TxtValue, NumValue);
    } else if (auto* E = qobject_cast<TBaseEdit*>(C))
        E->GetControlValue(TxtValue, NumValue);
    else if (auto* V = qobject_cast<TVKCustomEdit*>(C))
        V->GetControlValue(TxtValue, NumValue);
    else if (auto* B = qobject_cast<QCheckBox*>(C))
        NumValue = B->isChecked() ? 1 : 0;
    else if (auto* Combo = qobject_cast<QComboBox*>(C)) {
        if (!Combo->isEditable())
            NumValue = Combo->currentIndex();
        else
            TxtValue = Combo->currentText();
    } else if (const auto Items = RadioItems(C); !Items.isEmpty())
        NumValue = RadioIndex(Items);
    else if (auto* L = qobject_cast<QLineEdit*>(C))
        TxtValue = L->text();
    else if (auto* P = qobject_cast<QPlainTextEdit*>(C))
        TxtValue = P->toPlainText();
    else if (auto* T = qobject_cast<QTextEdit*>(C))
        TxtValue = T->toPlainText();
    else
        return false;
    return true;
}
