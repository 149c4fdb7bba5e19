#pragma once
// "Print Single Label/Envelope": the address of the profile a query row stands on as
// editable text, printed as plain text on the chosen printer (no report layout).

#include "controls/TfmBaseKDVDlg.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TDataSet;
class TDecimalEdit;

class TPrintLabelForm : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TPrintLabelForm(QWidget *Owner = nullptr);

    // What one print run can hold: the whole text with its line breaks, and one line
    // with its CR LF. Longer text is cut.
    static constexpr int MaxTextLength = 1125;
    static constexpr int MaxLineLength = 225;

    QPlainTextEdit *LabelMemo = nullptr;
    QComboBox *ComboBoxPrinter = nullptr;
    QComboBox *ComboOrientation = nullptr; // "Portrait", "Landscape"
    TDecimalEdit *LeftMar = nullptr;       // inches, held as hundredths
    TDecimalEdit *TopMar = nullptr;
    QComboBox *ComboType = nullptr; // "Label", "Envelope"
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnClose = nullptr;

    QString LocalName;
    // The query row the label is made from (not owned), set by the caller.
    TDataSet *ProfileQuery = nullptr;

    // The address lines of the current row of Row: the contact person, the name (not for
    // a leisure profile), the address lines and the city line (the city upper-cased in
    // country version 4), each only when not blank.
    static QStringList LabelLines(TDataSet &Row, int CountryVersionNo);
    // The lines as printed: each but the last followed by CR LF, a line cut to fit
    // MaxLineLength with its CR LF, the whole cut to MaxTextLength.
    static QString PrintText(const QStringList &Lines);

    // Fills the window from the current row of ProfileQuery (the number is not used).
    void PrintSetting(int ProfileNo);

    // Asks "Print %1 for %2?"; true prints. Tests answer it.
    std::function<bool(const QString &Question)> AskPrint;
    // When set, the text goes to this PDF file instead of the chosen printer.
    QString OutputFileName;

public slots:
    void ComboTypeChange();
    void BtnPrintClick();

protected:
    void FormShow() override;

private:
    void Print();
};
