/*
 * Builds a box of facts about the installation and the session, to be read or copied for support.
 * The constructor first has GatherRows fill m_rows with "Name=Value" texts, then cuts each into
 * two table cells; the clipboard text is joined from the same m_rows, so table and copy agree.
 * Which rows there are depends on whether the session runs through an application server. The two
 * links come from the user's settings and stay hidden when no address is set.
 */
#include "app/TfmAboutBoxDlg.h"

#include "app/TDataModule1.h"
#include "app/TSessionVariables.h"
#include "app/TfrmSplash.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/system/MiscSystem.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "platform/RegistryStore.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {
// Day 0 of the stored backup day count: a value of 2 means two days after this date.
const QDate DayZero(1899, 12, 30);

// Reads one link address from the user's settings under LinksKey. A value of blanks alone trims to
// an empty text, which MakeLink takes as no link.
QString LinkSetting(const QString &Name)
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    return s->value(RegistryStore::KeyPath(TfmAboutBoxDlg::LinksKey()) + QLatin1Char('/') + Name).toString().trimmed();
}

QLabel *MakeLink(QWidget *Parent, const QString &Caption, const QString &Url, const char *Name)
{
    auto *l = new QLabel(Parent);
    l->setObjectName(QString::fromLatin1(Name));
    l->setTextFormat(Qt::RichText);
    l->setOpenExternalLinks(true);
    // Both texts go in with one arg call: an address may hold percent codes such as %20, which a
    // second call would take for a place marker. Escaping keeps quotes and angle brackets from
    // breaking the tag.
    l->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(Url.toHtmlEscaped(), Caption.toHtmlEscaped()));
    // No address set: no link.
    l->setVisible(!Url.isEmpty());
    return l;
}
} // namespace

TfmAboutBoxDlg::TfmAboutBoxDlg(QWidget *Owner, TDMLocalAppMethods &AppMethods, const TSessionVariables &Session)
    : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAboutBoxDlg"));
    setWindowTitle(QStringLiteral("About %1").arg(GlobalConsts::StrVeskoForWindows));
    // Gathered first: a failing server call reaches the caller before anything shows.
    GatherRows(AppMethods, Session);

    auto *layout = new QVBoxLayout(this);
    frmSplash1 = new TfrmSplash(this);
    frmSplash1->setObjectName(QStringLiteral("frmSplash1"));
    layout->addWidget(frmSplash1);

    // The row count is fixed here from m_rows, so GatherRows must have run before.
    ValueListEditor1 = new QTableWidget(int(m_rows.size()), 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Value")});
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setColumnWidth(0, 177);
    ValueListEditor1->setColumnWidth(1, 626);
    // The widths set above are only a start; the user can drag them.
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int r = 0; r < m_rows.size(); ++r) {
        // Cut at the first equals sign, so a value may hold more of them: "Database=a=b" gives
        // "Database" and "a=b".
        const int eq = m_rows[r].indexOf(QLatin1Char('='));
        ValueListEditor1->setItem(r, 0, new QTableWidgetItem(m_rows[r].left(eq)));
        ValueListEditor1->setItem(r, 1, new QTableWidgetItem(m_rows[r].mid(eq + 1)));
    }
    layout->addWidget(ValueListEditor1, 1);

    auto *bottom = new QHBoxLayout;
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // Without a window icon the style's information icon takes its place.
    image->setPixmap(QApplication::windowIcon().isNull()
                         ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                         : QApplication::windowIcon().pixmap(32, 32));
    bottom->addWidget(image);
    const QString productUrl = LinkSetting(QStringLiteral("ProductURL"));
    const QString privacyUrl = LinkSetting(QStringLiteral("PrivacyURL"));
    LinkVesko = MakeLink(this, QStringLiteral("Vesko"), productUrl, "LinkVesko");
    LinkPrivacy = MakeLink(this, QStringLiteral("Privacy Policy"), privacyUrl, "LinkPrivacy");
    auto *separator = new QLabel(QStringLiteral("|"), this);
    // The bar stands between two links, so it needs both addresses.
    separator->setVisible(!productUrl.isEmpty() && !privacyUrl.isEmpty());
    bottom->addWidget(LinkVesko);
    bottom->addWidget(separator);
    bottom->addWidget(LinkPrivacy);
    bottom->addStretch(1);
    BtnCopy = new QPushButton(QStringLiteral("Copy"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setDefault(true);
    bottom->addWidget(BtnCopy);
    bottom->addWidget(BtnClose);
    layout->addLayout(bottom);
    resize(840, 520);

    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCopy, &QPushButton::clicked, this, &TfmAboutBoxDlg::BtnCopyClick);
}

// Adds the rows in the order they are shown. Only a bad backup number is caught here; any other
// exception ends the constructor.
void TfmAboutBoxDlg::GatherRows(TDMLocalAppMethods &AppMethods, const TSessionVariables &Session)
{
    // The application server's name decides the set of rows: with one, the server's host, file and
    // version are listed and the database path is left out; without one, the database server and
    // client versions are listed.
    const bool remote = !Session.AppServerName.isEmpty();
    QStringList &rows = m_rows;
    if (remote)
        rows << QStringLiteral("Database=") + Session.AliasName;
    else
        rows << QStringLiteral("Database=%1 (%2)").arg(Session.AliasName, Session.DatabasePath);
    rows << QStringLiteral("Table Version=%1.%2").arg(AppMethods.TableVersion()).arg(AppMethods.TableMinorVersion());
    const QString program = QCoreApplication::applicationFilePath();
    rows << QStringLiteral("Program Filename=") + program;
    rows << QStringLiteral("Program Version=") + Misc::FileVersionStr(program, QStringLiteral("%1.%2.%3.%4"), 2);
    if (remote) {
        rows << QStringLiteral("App Server Host=") + Session.AppServerName;
        // An empty module name drops the row rather than showing it without a value.
        const QString module = AppMethods.ModuleName();
        if (!module.isEmpty())
            rows << QStringLiteral("App Server Filename=") + module;
        rows << QStringLiteral("App Server Version=") + AppMethods.VersionStr();
    } else {
        rows << QStringLiteral("App Server Access Method=Local");
        rows << QStringLiteral("IB Server Version=") + AppMethods.DBServerVersionStr();
        // The on-disk structure, write mode and sweep are Firebird's alone.
        if (AppMethods.DBType() == 0) {
            rows << QStringLiteral("IB ODS Version=%1").arg(AppMethods.DBODSVersion());
            switch (AppMethods.DBWriteMode()) {
            case 0:
                rows << QStringLiteral("IB Forced Writes=No");
                break;
            case 1:
                rows << QStringLiteral("IB Forced Writes=Yes");
                break;
            case 2:
                rows << QStringLiteral("IB Forced Writes=Direct I/O");
                break;
            // A mode outside 0 to 2 adds no row.
            default:
                break;
            }
            rows << QStringLiteral("IB Sweep Interval=%1").arg(AppMethods.DBSweepInterval());
        }
        rows << QStringLiteral("IB Client Version=") + AppMethods.DBClientVersionStr();
    }
    rows << (Session.DatabaseEncrypted ? QStringLiteral("Database Encrypted=Yes ") : QStringLiteral("Database Encrypted=No"));
    rows << (AppMethods.EUAEnabled() ? QStringLiteral("EUA Enabled=Yes ") : QStringLiteral("EUA Enabled=No"));
    // The backup day is kept as text. Empty text, text that is no number and a plain 0 all end as
    // day 0, which keeps the row but leaves its value empty.
    const QString backup = AppMethods.dmGlobalSettings().GetGlobalSetting(1, 41, QString()).trimmed();
    qint64 day = 0;
    try {
        day = backup.isEmpty() ? 0 : Misc::StrToComp(backup);
    } catch (const std::exception &) {
        day = 0; // not a day number: no date
    }
    rows << QStringLiteral("Last Backup Date=") +
                (day == 0 ? QString() : SessionRoutines::DateToText(DayZero.addDays(day)));
}

QString TfmAboutBoxDlg::RowsText() const
{
    // The break goes between rows only; none follows the last.
    return m_rows.join(QStringLiteral("\r\n"));
}

// Copies the whole list as gathered when the box was built, whatever is selected in the table.
void TfmAboutBoxDlg::BtnCopyClick()
{
    QGuiApplication::clipboard()->setText(RowsText());
}

// Without a data module there is nothing to ask, and the action ends quietly. An exception while
// the box is built leaves the action before exec, so no half-filled box appears.
VESKO_REGISTER_SHELL_ACTION(TfmAboutBoxDlg, QStringLiteral("TfmAboutBoxDlg"), [](QWidget *Owner, const QVariantMap &) {
    TDataModule1 *dm = TDataModule1::Instance();
    if (!dm)
        return;
    TfmAboutBoxDlg dlg(Owner, dm->DMLocalAppMethods(), TSessionVariables::Current());
    dlg.exec();
})
