/*
 * Maps report ids and normalised names to factories that build report dialogs, and mirrors
 * registrations in TShellActions so that a menu action opens the same dialog. Create copies the
 * factory out under the registry's lock, then builds the dialog, applies the arguments and runs
 * its creation step with the lock released. Open shows the result and settles who frees it.
 */
#include "reporting/dialogs/TReportDialogs.h"

#include "controls/TShellActions.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QHash>
#include <QMutex>

namespace
{
// Registrations run before main() from many units.
struct TRegistry
{
    QMutex Lock;
    QHash<int, TReportDialogs::TFactory> ById;
    QHash<QString, TReportDialogs::TFactory> ByName;
};

// A function-local static is built on first use, so registrations made by static initialisers find
// it ready whatever order the units run in.
TRegistry &Registry()
{
    static TRegistry r;
    return r;
}

// Trimmed and upper-cased, so " TfmSample " and "tfmsample" reach the same entry.
QString Key(const QString &Name)
{
    return Name.trimmed().toUpper();
}

std::unique_ptr<TfmBaseReportDlg> Made(const TReportDialogs::TFactory &Factory, QWidget *Owner, bool Modal,
                                       const QVariantMap &Args)
{
    if (!Factory)
        return nullptr;
    std::unique_ptr<TfmBaseReportDlg> d = Factory(Owner, Modal);
    // The arguments go in before Created(), in key order because QVariantMap is sorted. "Modal" is
    // skipped since the Modal parameter has already gone to the factory.
    for (auto it = Args.cbegin(); it != Args.cend(); ++it) {
        if (it.key() == QLatin1String("BatchId"))
            d->BatchId = it.value().toInt();
        else if (it.key() == QLatin1String("Caption"))
            d->SetWindowCaption(it.value().toString());
        else if (it.key() != QLatin1String("Modal"))
            d->setProperty(it.key().toLatin1().constData(), it.value());
    }
    // The creation step reads the batch id and the batch window's state.
    d->Created();
    return d;
}

// Create gives null for an id or name that is no longer registered. Open dereferences its
// argument, so that case ends here.
void OpenFromMenu(std::unique_ptr<TfmBaseReportDlg> Dialog)
{
    if (Dialog)
        TReportDialogs::Open(std::move(Dialog));
}
} // namespace

void TReportDialogs::Register(int ReportId, TFactory Factory)
{
    if (!Factory)
        return;
    {
        // The inner block drops the lock before TShellActions is called, so no outside code runs
        // while it is held.
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        r.ById.insert(ReportId, Factory);
    }
    // The action looks the id up again when it is triggered, so a factory registered later under
    // the same id is the one used.
    TShellActions::RegisterReport(ReportId, [ReportId](QWidget *Owner, const QVariantMap &Args) {
        OpenFromMenu(Create(ReportId, Owner, Args.value(QStringLiteral("Modal")).toBool(), Args));
    });
}

void TReportDialogs::Register(const QString &Name, TFactory Factory)
{
    // A name of blanks has an empty key and is refused like an empty factory.
    if (!Factory || Key(Name).isEmpty())
        return;
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        r.ByName.insert(Key(Name), Factory);
    }
    TShellActions::Register(Name, [Name](QWidget *Owner, const QVariantMap &Args) {
        OpenFromMenu(Create(Name, Owner, Args.value(QStringLiteral("Modal")).toBool(), Args));
    });
}

void TReportDialogs::Unregister(int ReportId)
{
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        r.ById.remove(ReportId);
    }
    TShellActions::UnregisterReport(ReportId);
}

void TReportDialogs::Unregister(const QString &Name)
{
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        r.ByName.remove(Key(Name));
    }
    TShellActions::Unregister(Name);
}

bool TReportDialogs::Has(int ReportId)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    return r.ById.contains(ReportId);
}

bool TReportDialogs::Has(const QString &Name)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    return r.ByName.contains(Key(Name));
}

std::unique_ptr<TfmBaseReportDlg> TReportDialogs::Create(int ReportId, QWidget *Owner, bool Modal,
                                                         const QVariantMap &Args)
{
    TFactory f;
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        // An unknown id yields an empty factory, which Made turns into null. The copy stays usable
        // even if the entry is replaced once the lock is gone.
        f = r.ById.value(ReportId);
    }
    return Made(f, Owner, Modal, Args);
}

std::unique_ptr<TfmBaseReportDlg> TReportDialogs::Create(const QString &Name, QWidget *Owner, bool Modal,
                                                         const QVariantMap &Args)
{
    TFactory f;
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        f = r.ByName.value(Key(Name));
    }
    return Made(f, Owner, Modal, Args);
}

void TReportDialogs::Open(std::unique_ptr<TfmBaseReportDlg> Dialog)
{
    if (Dialog->IsModal()) {
        // exec() returns when the dialog closes, and the unique_ptr then deletes it.
        Dialog->exec();
        return;
    }
    // A modeless dialog frees itself when it is closed.
    Dialog.release()->show();
}
