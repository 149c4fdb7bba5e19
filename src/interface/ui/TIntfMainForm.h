#pragma once
// The window in which pending interface records become invoices: the
// agency's pending list, a log pane, processing by hand or on a timer, and
// the import of interface files into the pending list. The unattended modes
// of the program use it without showing it.

#include "controls/TfmBaseKDVDlg.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TCDSListView;
class TDMAppServerClient;
class TDMLocalInterface;
class TIntfConverterLink;
class TIntfPendingRun;
class TIntfProcessor;
class TIntfWindowPrompter;
class TNumEdit;
class TfmInvoicePrintDlg;
class TrmInterfaceProcessingLog;

class TIntfMainForm : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection null: the process's. Unattended: no dialog at all,
    // messages go to the debug log.
    explicit TIntfMainForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr,
                           bool Unattended = false);
    ~TIntfMainForm() override;

    static constexpr int AutomaticInterval = 5000;

    QLabel *Label1 = nullptr;
    TCDSListView *CDSListView1 = nullptr;
    QPushButton *BtnProcess = nullptr;
    QPushButton *BtnCancel = nullptr;
    QCheckBox *CheckBoxAutomatic = nullptr;
    QCheckBox *CheckBoxPrintInvoice = nullptr;
    QPushButton *Button1 = nullptr; // Print Log
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *LabelARCNo = nullptr;
    TNumEdit *DispARCNo = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *Button3 = nullptr; // Print Invoice List
    QPushButton *Button4 = nullptr; // View Source
    QPushButton *Button5 = nullptr; // Import From File
    QPushButton *Button6 = nullptr; // Print Pending
    QTimer *Timer1 = nullptr;

    bool InProcess = false;
    // Newest Time_Stamp of a record loaded so far; null before any.
    QDateTime LastTimeStamp;
    int PendingCount = 0;
    int ProcessCount = 0;

    // Message boxes and the file dialog; tests put recorders in their place.
    std::function<void(const QString &)> ShowInformation;
    std::function<void(const QString &)> ShowError;
    std::function<bool(const QString &)> AskYesNo;
    std::function<QString()> AskFileName;
    // "Print Invoice": prints the invoice just made (its record number) at
    // once; tests look instead.
    std::function<void(qint64 InvoiceRecNo)> PrintInvoice;
    // The invoice print dialog on that one invoice; in the Spanish-speaking
    // version only the "Servicio" form.
    static void SetupInvoicePrint(TfmInvoicePrintDlg &Dlg, qint64 InvoiceRecNo);
    // A column's sort: its field, then the record number; the invoice
    // number column by its sortable form first.
    static QString ColumnSortFields(const QString &FieldName);

    TDMLocalInterface &DMInterface() { return *fDMInterface; }
    TIntfWindowPrompter &Prompter() { return *fPrompter; }

    void Initialize();
    void InterfaceSetting();
    // ARCNo -1: all; TimeStamp null: every pending record.
    void RefreshList(qint32 ARCNo, const QDateTime &TimeStamp);
    void Import();
    // The number of records written to the pending list.
    int InternalFileImport(const QString &Filename);
    bool FileImport();
    // The main menu's "Import From File": a window that is never shown.
    // The log pane as a report, subtitled with the ARC number filter when
    // it shows one; "Print Log" previews it.
    std::unique_ptr<TrmInterfaceProcessingLog> MakeLogReport();
    static bool ImportInterfaceFile(QWidget *Owner, TDMAppServerClient *Connection = nullptr);

public slots:
    void BtnProcessClick();
    void BtnCancelClick();
    void CheckBoxAutomaticClick();
    void Timer1Timer();
    void DispARCNoChange();
    void BtnDeleteClick();
    void Button1Click();
    void Button5Click();
    // Sorts by the clicked column; the column already sorted on stays.
    void CDSListView1ColumnClick(int Column);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    qint32 FilterARCNo() const;
    void UpdateButtons();
    void Message(const QString &Text);
    void NewRun();
    void Guarded(const std::function<void()> &Action);
    void ApplySort();
    void RecordDone(qint64 RecNo, bool Done);

    TDMAppServerClient *fConnection;
    bool fUnattended;
    QString fSortFields;
    std::unique_ptr<TDMLocalInterface> fDMInterface;
    std::unique_ptr<TIntfConverterLink> fLink;
    std::unique_ptr<TIntfWindowPrompter> fPrompter;
    std::unique_ptr<TIntfProcessor> fProcessor;
    std::unique_ptr<TIntfPendingRun> fRun;
};
