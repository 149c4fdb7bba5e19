#pragma once
// The report dialogs of the program by report id (and a few by class name), so that the
// main window can open one and a report batch can run one without a user. A registration
// also enters the dialog in TShellActions, which opens it from the menu.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;
class TfmBaseReportDlg;

class TReportDialogs
{
public:
    using TFactory = std::function<std::unique_ptr<TfmBaseReportDlg>(QWidget *Owner, bool Modal)>;

    // A second registration of an id or a name (letter case ignored) replaces the first.
    static void Register(int ReportId, TFactory Factory);
    static void Register(const QString &Name, TFactory Factory);
    static void Unregister(int ReportId);
    static void Unregister(const QString &Name);
    static bool Has(int ReportId);
    static bool Has(const QString &Name);

    // The dialog, not yet shown; null when none is registered. Args: "BatchId" (under
    // which its saved settings and batch entries are filed), "Caption"; every other
    // argument becomes a property of the dialog of that name.
    static std::unique_ptr<TfmBaseReportDlg> Create(int ReportId, QWidget *Owner, bool Modal,
                                                    const QVariantMap &Args = {});
    static std::unique_ptr<TfmBaseReportDlg> Create(const QString &Name, QWidget *Owner, bool Modal,
                                                    const QVariantMap &Args = {});

    // Shows the dialog: a modal one until it closes, then freed; a modeless one frees
    // itself when it is closed.
    static void Open(std::unique_ptr<TfmBaseReportDlg> Dialog);
};

// Registers the report dialog Class (constructor: Owner, Modal) under its class name when
// the program starts, and under ReportId unless that is 0.
#define VESKO_REGISTER_REPORT_DIALOG(Class, ReportId)                                              \
    namespace {                                                                                    \
    const bool Class##_reportDialogRegistered = [] {                                               \
        const TReportDialogs::TFactory f = [](QWidget *Owner, bool Modal) {                        \
            return std::unique_ptr<TfmBaseReportDlg>(new Class(Owner, Modal));                     \
        };                                                                                         \
        if (ReportId != 0)                                                                         \
            TReportDialogs::Register(ReportId, f);                                                 \
        TReportDialogs::Register(QStringLiteral(#Class), f);                                       \
        return true;                                                                               \
    }();                                                                                           \
    }
