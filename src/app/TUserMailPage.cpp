/*
 * Edits a user's mail server settings as a form over one dataset row. ShowRow copies the row into
 * the controls, StoreRow checks the entries and writes them back, and Clear empties the form.
 * Changed is emitted for the user's own edits but not when code fills the controls. The stored
 * login and password are never put on screen, so StoreRow writes them only when they were edited.
 */
#include "app/TUserMailPage.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

namespace
{
// A field the dataset lacks is skipped, and an equal value causes no write.
void SetText(TClientDataSet &Ds, const char *Name, const QString &Value)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    if (f && f->AsString() != Value)
        f->SetAsString(Value);
}

void SetInt(TClientDataSet &Ds, const char *Name, int Value)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    // Null is tested on its own so that a 0 is written into an empty field and does not pass for
    // already stored.
    if (f && (f->IsNull() || f->AsInteger() != Value))
        f->SetAsInteger(Value);
}

QString Text(TClientDataSet &Ds, const char *Name)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    return f ? f->AsString() : QString();
}

// A missing or null field reads as 0, which is the first entry in both combo boxes.
int Int(TClientDataSet &Ds, const char *Name)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

QLineEdit *Edit(QWidget *Parent, const char *Name, int MaxLength)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->setMaxLength(MaxLength);
    return e;
}
} // namespace

TUserMailPage::TUserMailPage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TabEmail"));
    auto *f = new QFormLayout(this);
    EditUserProfEmail = Edit(this, "EditUserProfEmail", 128);
    EditSMTPHost = Edit(this, "EditSMTPHost", 128);
    EditSMTPPort = Edit(this, "EditSMTPPort", 5);
    // The validator belongs to the edit through its parent and is freed with it.
    EditSMTPPort->setValidator(new QIntValidator(1, 65535, EditSMTPPort));
    EditSMTPPort->setPlaceholderText(QStringLiteral("25, 587 or 465"));
    ComboSMTPSecConn = new QComboBox(this);
    ComboSMTPSecConn->setObjectName(QStringLiteral("ComboSMTPSecConn"));
    // The position of an entry is the number stored in SMTPSecConn, so new entries belong at the
    // end, and the upper bound in ShowRow must grow with them.
    ComboSMTPSecConn->addItems({QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("TLS/SSL")});
    CheckSMTPLogin = new QCheckBox(QStringLiteral("Server Requires Login"), this);
    CheckSMTPLogin->setObjectName(QStringLiteral("CheckSMTPLogin"));
    EditSMTPLogin = Edit(this, "EditSMTPLogin", 80);
    EditSMTPPassword = Edit(this, "EditSMTPPassword", 80);
    EditSMTPPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit *e : {EditSMTPLogin, EditSMTPPassword})
        e->setPlaceholderText(QStringLiteral("(unchanged)"));
    ComboDefSMTPMode = new QComboBox(this);
    ComboDefSMTPMode->setObjectName(QStringLiteral("ComboDefSMTPMode"));
    ComboDefSMTPMode->addItems({QStringLiteral("Review In My Mail Program"),
                                QStringLiteral("Always Through The Mail Server")});
    f->addRow(QStringLiteral("E-mail Address"), EditUserProfEmail);
    f->addRow(QStringLiteral("Mail Server (SMTP)"), EditSMTPHost);
    f->addRow(QStringLiteral("Port"), EditSMTPPort);
    f->addRow(QStringLiteral("Secure Connection"), ComboSMTPSecConn);
    f->addRow(QString(), CheckSMTPLogin);
    f->addRow(QStringLiteral("Server Login"), EditSMTPLogin);
    f->addRow(QStringLiteral("Server Password"), EditSMTPPassword);
    f->addRow(QStringLiteral("Send E-mail"), ComboDefSMTPMode);

    // textEdited, activated and clicked fire on user action, not on setText, setCurrentIndex or
    // setChecked. Switching to textChanged or toggled would make ShowRow and Clear report changes.
    for (QLineEdit *e : {EditUserProfEmail, EditSMTPHost, EditSMTPPort, EditSMTPLogin, EditSMTPPassword})
        connect(e, &QLineEdit::textEdited, this, &TUserMailPage::Changed);
    for (QComboBox *c : {ComboSMTPSecConn, ComboDefSMTPMode})
        connect(c, &QComboBox::activated, this, &TUserMailPage::Changed);
    connect(CheckSMTPLogin, &QCheckBox::clicked, this, [this] {
        EnableLogin();
        emit Changed();
    });
}

void TUserMailPage::EnableLogin()
{
    EditSMTPLogin->setEnabled(CheckSMTPLogin->isChecked());
    EditSMTPPassword->setEnabled(CheckSMTPLogin->isChecked());
}

// Fills the controls from the row without emitting Changed.
void TUserMailPage::ShowRow(TClientDataSet &Ds)
{
    EditUserProfEmail->setText(Text(Ds, "userProfEmail"));
    EditSMTPHost->setText(Text(Ds, "SMTPHostAddr"));
    EditSMTPPort->setText(Text(Ds, "SMTPPort").trimmed());
    // An index outside the list would leave the box without a selection, so a stored 7 shows as
    // entry 2, and a later StoreRow writes that 2.
    ComboSMTPSecConn->setCurrentIndex(qBound(0, Int(Ds, "SMTPSecConn"), 2));
    CheckSMTPLogin->setChecked(Text(Ds, "SMTPLoginType") == QLatin1String("Y"));
    // Left blank on purpose: the placeholder "(unchanged)" shows instead of the stored login.
    EditSMTPLogin->clear();
    EditSMTPPassword->clear();
    ComboDefSMTPMode->setCurrentIndex(Int(Ds, "defSMTPMode") == 1 ? 1 : 0);
    // setChecked does not fire clicked, so the login edits have to be enabled or disabled here.
    EnableLogin();
}

// Both checks come before the first write, so a refused entry leaves the row as it was. Login and
// password are stored as typed, while the other texts are trimmed.
void TUserMailPage::StoreRow(TClientDataSet &Ds)
{
    const QString host = EditSMTPHost->text().trimmed();
    if (ComboDefSMTPMode->currentIndex() == 1 && host.isEmpty())
        throw Exception(QStringLiteral("Sending always through the mail server needs a mail server."));
    if (!host.isEmpty() && EditUserProfEmail->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("A mail server needs the e-mail address the mail comes from."));
    SetText(Ds, "userProfEmail", EditUserProfEmail->text().trimmed());
    SetText(Ds, "SMTPHostAddr", host);
    SetText(Ds, "SMTPPort", EditSMTPPort->text().trimmed());
    SetInt(Ds, "SMTPSecConn", ComboSMTPSecConn->currentIndex());
    // Unticking the login stores "N" but does not erase a stored login or password.
    SetText(Ds, "SMTPLoginType", CheckSMTPLogin->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    SetInt(Ds, "defSMTPMode", ComboDefSMTPMode->currentIndex());
    // Typed only: a stored login is never shown, so an untouched edit keeps it.
    for (auto [edit, name] : {std::pair{EditSMTPLogin, "SMTPAccountLogin"}, std::pair{EditSMTPPassword, "SMTPAccountPassword"}})
        if (edit->isModified()) {
            SetText(Ds, name, edit->text());
            // Marks the text as stored, so a second StoreRow without further typing does not write
            // it again.
            edit->setModified(false);
        }
}

void TUserMailPage::Clear()
{
    for (QLineEdit *e : {EditUserProfEmail, EditSMTPHost, EditSMTPPort, EditSMTPLogin, EditSMTPPassword})
        e->clear();
    ComboSMTPSecConn->setCurrentIndex(0);
    CheckSMTPLogin->setChecked(false);
    ComboDefSMTPMode->setCurrentIndex(0);
    EnableLogin();
}
