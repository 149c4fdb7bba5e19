/*
 * Builds the login dialog, fills it from the user's store and writes the accepted values back. An
 * empty m_appServerName means an in-process login and a set one a login through a server, and
 * nearly every method branches on it. The server name, the server's aliases and the mail hook
 * therefore have to be set before ReadAlias, which derives the proposed alias, name and password
 * from them. OK runs Validate and then stores the values, and the dialog closes when both went
 * through. The recovery function is shared by all dialogs of the process, while the list of
 * recovered passwords belongs to the caller.
 */
#include "app/TDatabasePathForm.h"

#include "app/passwordarchive/TfmLoadPasswordRecoveryDisk.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "database/aliases/TAliasList.h"
#include "database/ciphers/CredentialCipher.h"
#include "database/login/DatabaseAdministrator.h"
#include "database/schema/EmbeddedDatabase.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace
{
// The function-local static is built on first use and then lives as long as the process, so a
// replacement holds for later dialogs too.
TDatabasePathForm::TPasswordRecovery &Recovery()
{
    // The archive is read from a drive only the administrator of this computer holds.
    static TDatabasePathForm::TPasswordRecovery recovery = [] {
        return TfmLoadPasswordRecoveryDisk::RecoverPasswords(QString());
    };
    return recovery;
}

// Login names are typed in upper case.
class TUpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Input is changed in place and the line edit takes over the result, so "jsmith" becomes
    // "JSMITH". Answering Acceptable every time means no keystroke is refused.
    State validate(QString &Input, int &) const override
    {
        Input = Input.toUpper();
        return Acceptable;
    }
};

QLabel *Link(const QString &Text, const QString &Name, QWidget *Parent)
{
    // The text is escaped because the label shows it as rich text. The "#" target leads nowhere;
    // it only makes the label emit linkActivated.
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(Text.toHtmlEscaped()), Parent);
    l->setObjectName(Name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}
} // namespace

TDatabasePathForm::TDatabasePathForm(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("DatabasePathForm"));
    setWindowTitle(QStringLiteral("%StrVeskoForWindows% Login"));
    // The customize hint drops the default title bar buttons, so just the title is left.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBoxAlias = new QComboBox(this);
    ComboBoxAlias->setObjectName(QStringLiteral("ComboBoxAlias"));
    ActualDatabasePath = new QLineEdit(this);
    ActualDatabasePath->setObjectName(QStringLiteral("ActualDatabasePath"));
    ActualDatabasePath->setReadOnly(true);
    ActualDatabasePath->setFocusPolicy(Qt::NoFocus);
    ActualDatabasePath->setBackgroundRole(QPalette::Button);
    EditUserName = new QLineEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setMaxLength(50);
    EditUserName->setValidator(new TUpperCaseValidator(EditUserName));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setMaxLength(30);
    CheckBoxPassword = new QCheckBox(QStringLiteral("Remember Password"), this);
    CheckBoxPassword->setObjectName(QStringLiteral("CheckBoxPassword"));
    form->addRow(QStringLiteral("Alias Name"), ComboBoxAlias);
    form->addRow(QStringLiteral("Database Path"), ActualDatabasePath);
    form->addRow(QStringLiteral("Login"), EditUserName);
    form->addRow(QStringLiteral("Password"), EditPassword);
    form->addRow(QString(), CheckBoxPassword);
    layout->addLayout(form);
    LinkShowAdvancedSettings = Link(QStringLiteral("Show Advanced Settings"), QStringLiteral("LinkShowAdvancedSettings"), this);
    LinkForgotMyPassword = Link(QStringLiteral("Forgot My Password"), QStringLiteral("LinkForgotMyPassword"), this);
    // Hidden until EditUserNameChange finds a way of recovery that suits the name typed.
    LinkForgotMyPassword->setVisible(false);
    auto *links = new QHBoxLayout;
    links->addWidget(LinkShowAdvancedSettings);
    links->addStretch();
    links->addWidget(LinkForgotMyPassword);
    layout->addLayout(links);
    const TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    setFixedSize(380, 250);

    m_aliasList = std::make_unique<TAliasList>(true, adtIB);
    connect(BtnOK, &QPushButton::clicked, this, &TDatabasePathForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ComboBoxAlias, &QComboBox::currentIndexChanged, this, &TDatabasePathForm::ComboBoxAliasChange);
    connect(EditUserName, &QLineEdit::textChanged, this, &TDatabasePathForm::EditUserNameChange);
    connect(LinkShowAdvancedSettings, &QLabel::linkActivated, this, &TDatabasePathForm::LinkShowAdvancedSettingsClick);
    connect(LinkForgotMyPassword, &QLabel::linkActivated, this, &TDatabasePathForm::LinkForgotMyPasswordClick);
    Created();
}

// Defined here because the header only forward-declares TAliasList, and unique_ptr needs the
// complete type to delete it.
TDatabasePathForm::~TDatabasePathForm() = default;

void TDatabasePathForm::SetPasswordRecovery(TPasswordRecovery Value)
{
    // An empty function is allowed and keeps the in-process link hidden. An open dialog notices
    // the change at the next edit of the login name.
    Recovery() = std::move(Value);
}

QString TDatabasePathForm::RememberedPassword()
{
    const QString stored = SessionRoutines::GetRegString(QStringLiteral("Password"), QString(), false);
    // Enciphered values are whole blocks written in hexadecimal.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-F]{32})+$"));
    // One block is 32 upper-case hexadecimal digits, so 64 digits pass while 40 digits, lower-case
    // digits or an empty value end here and never reach Decrypt.
    if (!hex.match(stored).hasMatch())
        return {};
    try {
        return CredentialCipher::Decrypt(stored);
    } catch (const std::exception &) {
        // Written under another key or in an older form: not usable.
        return {};
    }
}

void TDatabasePathForm::SetAppServerName(const QString &Name)
{
    m_appServerName = Name;
    if (Name.isEmpty())
        return;
    ActualDatabasePath->setEnabled(false);
    ActualDatabasePath->setText(QLatin1Char('<') + Name + QLatin1Char('>'));
    // ReadAlias and AcceptLogin test whether this box is enabled, so disabling it also keeps a
    // password from being loaded or stored for a server login.
    CheckBoxPassword->setEnabled(false);
    // ReadAlias sets the alias as edit text, which works only on an editable box.
    ComboBoxAlias->setEditable(true);
}

void TDatabasePathForm::SetAppServerAliases(const QStringList &Aliases)
{
    ComboBoxAlias->clear();
    QStringList sorted = Aliases;
    // Blank names go before sorting, since ServerAlias may propose the first item and a blank one
    // would sort to the top.
    sorted.removeAll(QString());
    sorted.sort(Qt::CaseInsensitive);
    ComboBoxAlias->addItems(sorted);
}

void TDatabasePathForm::FillLocalAliases()
{
    QStringList names;
    QList<const TExtAlias *> entries;
    // Both lists run in parallel: entries[i] describes names[i].
    m_aliasList->GetAliasDisplayNames(names, &entries);
    QList<QPair<QString, QString>> items;
    for (int i = 0; i < names.size(); ++i)
        items.append({names[i], m_aliasList->GetPathForExtAlias(*entries[i])});
    // Name and path are sorted as a pair so that they stay together. The stable sort keeps names
    // that differ only in case in the order of the alias list.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto &A, const auto &B) { return A.first.compare(B.first, Qt::CaseInsensitive) < 0; });
    // Clearing and refilling would otherwise fire ComboBoxAliasChange for passing selections;
    // ReadAlias calls it once the right alias is chosen.
    const QSignalBlocker block(ComboBoxAlias);
    ComboBoxAlias->clear();
    // The path travels as the item's data, where ComboBoxAliasChange picks it up.
    for (const auto &[name, path] : items)
        ComboBoxAlias->addItem(name, path);
}

void TDatabasePathForm::ReadAlias(const QString &DefaultUserName, const QString &DefaultPassword,
                                  const QString &DefaultAlias)
{
    Q_UNUSED(DefaultPassword); // a login from the command line never shows its password
    const bool inProcess = m_appServerName.isEmpty();
    if (inProcess) {
        DebugLog().AddPriority(QStringLiteral("Reading Database Aliases..."), 0);
        FillLocalAliases();
    }
    EditUserName->clear();
    CheckBoxPassword->setChecked(false);
    m_lastAlias = SessionRoutines::GetRegString(QStringLiteral("LastAliasName"), QString(), false).toUpper();
    // The alias last used comes first, then the caller's default, then the fixed name. Upper case
    // is kept throughout because the comparisons below rely on it.
    if (m_lastAlias.isEmpty())
        m_lastAlias = DefaultAlias.isEmpty() ? QStringLiteral("VESKO") : DefaultAlias.toUpper();
    // A name given by the caller replaces the remembered one, and the remembered password is not
    // loaded, as it may belong to another user.
    if (!DefaultUserName.isEmpty()) {
        EditUserName->setText(DefaultUserName);
        EditPassword->clear();
    } else {
        // Nobody logged in here yet: a new agency's only user.
        EditUserName->setText(
            SessionRoutines::GetRegString(QStringLiteral("UserName"), EmbeddedDatabase::FirstUserName(), false));
        if (!EditUserName->text().isEmpty() && CheckBoxPassword->isEnabled()) {
            CheckBoxPassword->setChecked(SessionRoutines::GetRegBool(QStringLiteral("RememberPassword"), false, false));
            if (CheckBoxPassword->isChecked())
                EditPassword->setText(RememberedPassword());
        }
    }
    // RememberedPassword returns nothing for a value it cannot read; the tick is then taken back
    // so that the box does not promise a password that is not there.
    if (CheckBoxPassword->isChecked() && EditPassword->text().isEmpty())
        CheckBoxPassword->setChecked(false);

    // A default alias outranks the remembered one here: with "MAIN" remembered and "test" given,
    // "TEST" is looked up.
    const QString wanted = DefaultAlias.isEmpty() ? m_lastAlias : DefaultAlias.toUpper();
    if (!inProcess) {
        // The alias is not checked against the server's list, so a name the server did not tell is
        // accepted as well.
        ComboBoxAlias->setEditText(DefaultAlias.isEmpty() ? ServerAlias() : wanted);
        return;
    }
    int found = -1;
    for (int i = 0; i < ComboBoxAlias->count() && found < 0; ++i)
        if (ComboBoxAlias->itemText(i).toUpper() == wanted)
            found = i;
    if (found < 0)
        throw Exception(QStringLiteral("Invalid Alias: ") + wanted);
    ComboBoxAlias->setCurrentIndex(found);
    // Needed although the index was just set: after filling, the first item is already current, so
    // choosing index 0 emits no signal and the path would stay blank.
    ComboBoxAliasChange();
}

QString TDatabasePathForm::ServerAlias() const
{
    QStringList served;
    for (int i = 0; i < ComboBoxAlias->count(); ++i)
        served << ComboBoxAlias->itemText(i).toUpper();
    // The alias last used with this server while it still serves it, else
    // the first one it serves; the last one used at all when it tells none.
    const QString withServer = LastAliasOf(m_appServerName);
    if (served.isEmpty())
        return withServer.isEmpty() ? m_lastAlias : withServer;
    // With no alias recorded for this server, withServer is empty and not among the served names,
    // so the first item is proposed.
    return served.contains(withServer) ? withServer : ComboBoxAlias->itemText(0);
}

// "LastServerAliases": one "server<TAB>alias" line for each server logged in to.
QString TDatabasePathForm::LastAliasOf(const QString &Server)
{
    const QStringList lines =
        SessionRoutines::GetRegString(QStringLiteral("LastServerAliases"), QString(), false).split(QLatin1Char('\n'));
    // Server names match regardless of case: the line "OFFICE<TAB>MAIN" gives "MAIN" for "office".
    // The result is in upper case to compare with the list in ServerAlias.
    for (const QString &line : lines)
        if (line.section(QLatin1Char('\t'), 0, 0).compare(Server, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('\t'), 1).toUpper();
    return QString();
}

void TDatabasePathForm::SetLastAliasOf(const QString &Server, const QString &Alias)
{
    QStringList lines =
        SessionRoutines::GetRegString(QStringLiteral("LastServerAliases"), QString(), false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Dropping the server's old line before adding the new one keeps one line per server, the
    // latest first: A, B, C becomes B, A, C after a login to B.
    lines.removeIf([&](const QString &line) {
        return line.section(QLatin1Char('\t'), 0, 0).compare(Server, Qt::CaseInsensitive) == 0;
    });
    lines.prepend(Server + QLatin1Char('\t') + Alias);
    // The servers of one office are few; a long-gone one drops off the end.
    while (lines.size() > 32)
        lines.removeLast();
    SessionRoutines::SetRegString(QStringLiteral("LastServerAliases"), lines.join(QLatin1Char('\n')), false);
}

void TDatabasePathForm::FormShow()
{
    // The focus goes to the first field still to be filled: the password when alias and name are
    // known, else the name, else the alias.
    if (!ComboBoxAlias->currentText().isEmpty() && !EditUserName->text().isEmpty())
        EditPassword->setFocus();
    else if (!ComboBoxAlias->currentText().isEmpty())
        EditUserName->setFocus();
    else
        ComboBoxAlias->setFocus();
    ComboBoxAliasChange();
}

void TDatabasePathForm::ComboBoxAliasChange()
{
    // Through a server the path field shows the server's name in angle brackets, which must not be
    // overwritten.
    if (!m_appServerName.isEmpty())
        return;
    // Without a selected item the data is empty, and Validate then refuses the empty path.
    ActualDatabasePath->setText(ComboBoxAlias->currentData().toString());
}

void TDatabasePathForm::EditUserNameChange()
{
    // In process the administrator reads the archive of a recovery drive;
    // through a server any other user asks for a mailed one-time password.
    const QString name = EditUserName->text();
    const bool administrator = DatabaseAdministrator::Is(name);
    // Evaluated only when the name changes, so a mail hook set after ReadAlias filled the name
    // leaves the link hidden until the next edit.
    LinkForgotMyPassword->setVisible(m_appServerName.isEmpty()
                                         ? Recovery() && administrator
                                         : m_mailRecovery && !administrator && !name.trimmed().isEmpty());
}

void TDatabasePathForm::LinkShowAdvancedSettingsClick()
{
    // The dialog ends as rejected, just as with Cancel; this flag is how the caller tells the two
    // apart. Nothing typed is stored.
    ShowAdvancedSettings = true;
    reject();
}

void TDatabasePathForm::LinkForgotMyPasswordClick()
{
    if (!m_appServerName.isEmpty()) {
        // The dialog stays open after the request, so the password from the mail can be typed into
        // it.
        if (m_mailRecovery && !DatabaseAdministrator::Is(EditUserName->text()))
            m_mailRecovery(EditUserName->text());
        return;
    }
    if (!Recovery())
        return;
    const QStringList found = Recovery()();
    // The list has to be handed over before BtnOKClick, because Validate accepts an empty password
    // field only when the list has entries. An empty result also replaces what the list held.
    if (m_passwordList)
        *m_passwordList = found;
    if (!found.isEmpty())
        BtnOKClick();
}

bool TDatabasePathForm::Validate()
{
    if (EditUserName->text().isEmpty())
        ValidateError(QStringLiteral("User Name Is Missing."), EditUserName);
    if (EditPassword->text().isEmpty() && (!m_passwordList || m_passwordList->isEmpty()))
        ValidateError(QStringLiteral("Password Is Missing."), EditPassword);
    if (ComboBoxAlias->currentText().trimmed().isEmpty())
        ValidateError(QStringLiteral("Alias Missing"), ComboBoxAlias);
    // Checked in process only; through a server the field holds the server's name and not a path.
    if (m_appServerName.isEmpty() && ActualDatabasePath->text().isEmpty())
        ValidateError(QStringLiteral("Specified Database Alias Is Not Valid."), ComboBoxAlias);
    return true;
}

void TDatabasePathForm::AcceptLogin()
{
    // Comes before the first write, so that input that fails the checks does not replace the
    // remembered values.
    Validate();
    SessionRoutines::SetRegString(QStringLiteral("LastAliasName"), ComboBoxAlias->currentText(), false);
    // Trimmed and in upper case, the form in which ServerAlias compares it with the served names.
    if (!m_appServerName.isEmpty())
        SetLastAliasOf(m_appServerName, ComboBoxAlias->currentText().trimmed().toUpper());
    SessionRoutines::SetRegString(QStringLiteral("UserName"), EditUserName->text(), false);
    // Through a server the box is disabled, and the password and flag stored by an earlier
    // in-process login stay as they are.
    if (!CheckBoxPassword->isEnabled())
        return;
    // An empty field counts as not remembered even with the box ticked, as can happen when
    // recovered passwords stand in for a typed one. Flag and password follow this one value, so
    // they agree.
    const bool remember = CheckBoxPassword->isChecked() && !EditPassword->text().isEmpty();
    // A password no longer remembered is not left behind in the store.
    SessionRoutines::SetRegString(QStringLiteral("Password"),
                                  remember ? CredentialCipher::Encrypt(EditPassword->text()) : QString(), false);
    SessionRoutines::SetRegBool(QStringLiteral("RememberPassword"), remember, false);
}

void TDatabasePathForm::BtnOKClick()
{
    // The dialog closes only when Run reports success; otherwise it stays open with the input
    // intact.
    if (ControlErrors::Run(this, [this] { AcceptLogin(); }))
        accept();
}
