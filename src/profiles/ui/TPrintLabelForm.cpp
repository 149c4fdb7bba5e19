/*
 * Prints one address label or envelope from text the user can edit first. PrintSetting reads the
 * current row of ProfileQuery, which the caller must have set, and puts the lines from LabelLines
 * into the memo. The Print button asks for confirmation and then calls Print, which takes its text
 * from the memo and not from the row, so edits count. Print borrows the printer shared by the
 * whole program and hands it back in its former state on every way out.
 */
#include "profiles/ui/TPrintLabelForm.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/TDecimalEdit.h"
#include "foundation/text/Misc.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/engines/TPrintRenderEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace
{
// A query without the column gives an empty text, so LabelLines drops that line instead of
// failing.
QString Text(TDataSet &Row, const char *Name)
{
    TField *f = Row.FindField(QString::fromLatin1(Name));
    return f ? f->AsString() : QString();
}
} // namespace

TPrintLabelForm::TPrintLabelForm(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("PrintLabelForm"));
    setWindowTitle(QStringLiteral("Print Single Label/Envelope"));
    auto *layout = new QHBoxLayout(this);
    LabelMemo = new QPlainTextEdit(this);
    LabelMemo->setObjectName(QStringLiteral("LabelMemo"));
    LabelMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(LabelMemo, 1);
    auto *grid = new QGridLayout;
    auto label = [&](const char *Caption, QWidget *Buddy, int Row) {
        auto *l = new QLabel(QString::fromLatin1(Caption), this);
        l->setBuddy(Buddy);
        grid->addWidget(l, Row, 0);
        grid->addWidget(Buddy, Row, 1);
    };
    ComboBoxPrinter = new QComboBox(this);
    ComboBoxPrinter->setObjectName(QStringLiteral("ComboBoxPrinter"));
    label("Print To", ComboBoxPrinter, 0);
    ComboOrientation = new QComboBox(this);
    ComboOrientation->setObjectName(QStringLiteral("ComboOrientation"));
    ComboOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    label("Orientation", ComboOrientation, 1);
    auto margin = [this](const char *Name) {
        auto *e = new TDecimalEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        e->SetDecimals(2);
        // With two decimals the value counts hundredths, so 50 is a margin of 0.50 inch.
        e->SetValue(50);
        return e;
    };
    LeftMar = margin("LeftMar");
    label("Left Margin", LeftMar, 2);
    TopMar = margin("TopMar");
    label("Top Margin", TopMar, 3);
    ComboType = new QComboBox(this);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    ComboType->addItems({QStringLiteral("Label"), QStringLiteral("Envelope")});
    label("Type", ComboType, 4);
    auto *buttons = new QHBoxLayout;
    BtnPrint = new QPushButton(QStringLiteral("Print"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    DialogKeys::SetCancelButton(BtnClose);
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnClose);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    layout->addLayout(grid);

    // The default question; a caller may put its own function here before the button is used.
    AskPrint = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // The activated signal comes only from a choice by the user, not from setting the index in
    // code, which is why FormShow calls ComboTypeChange itself.
    connect(ComboType, &QComboBox::activated, this, &TPrintLabelForm::ComboTypeChange);
    connect(BtnPrint, &QPushButton::clicked, this, &TPrintLabelForm::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, [this] { done(1); });
}

QStringList TPrintLabelForm::LabelLines(TDataSet &Row, int CountryVersionNo)
{
    QStringList lines;
    auto add = [&lines](const QString &Line) {
        // The check trims; the line keeps its own blanks.
        if (!Misc::TrimBlanks(Line).isEmpty())
            lines << Line;
    };
    // With both names empty this is a single blank, which the check drops. With only a last name
    // the line keeps its leading blank, as " Lee".
    add(Text(Row, "FirstName") + QLatin1Char(' ') + Text(Row, "LastName"));
    if (Text(Row, "ProfileType_LinkCode") != QLatin1String("I"))
        add(Text(Row, "Name"));
    add(Text(Row, "Address1"));
    add(Text(Row, "Address2"));
    add(Text(Row, "AptSuite"));
    const QString city = CountryVersionNo == 4 ? Text(Row, "City").toUpper() : Text(Row, "City");
    // Built with fixed blanks like the name line: it vanishes only when city, state and zip are
    // all blank.
    add(city + QLatin1Char(' ') + Text(Row, "State") + QLatin1Char(' ') + Text(Row, "Zip"));
    add(Text(Row, "Country"));
    return lines;
}

// Six lines of 300 characters show both limits: each of the first five becomes 223 characters plus
// CR LF, 225 in all, so the text reaches 1125 after the fifth, the loop stops and the sixth is
// left out.
QString TPrintLabelForm::PrintText(const QStringList &Lines)
{
    QString text;
    for (int i = 0; i < Lines.size(); ++i) {
        const bool last = i == Lines.size() - 1;
        // A line and its CR LF share one line's room.
        text += last ? Lines.at(i).left(MaxLineLength) : Lines.at(i).left(MaxLineLength - 2) + QStringLiteral("\r\n");
        if (text.size() >= MaxTextLength)
            break;
    }
    return text.left(MaxTextLength);
}

void TPrintLabelForm::PrintSetting(int ProfileNo)
{
    Q_UNUSED(ProfileNo);
    LocalName = ProfileQuery ? Text(*ProfileQuery, "Name") : QString();
    LabelMemo->clear();
    if (ProfileQuery)
        LabelMemo->setPlainText(LabelLines(*ProfileQuery, TSessionValues::Current().CountryVersionNo).join(u'\n'));
    ComboBoxPrinter->clear();
    // PrinterNames is a replaceable function that may be unset; the list is then empty.
    ComboBoxPrinter->addItems(TPrinterDefDlg::PrinterNames ? TPrinterDefDlg::PrinterNames() : QStringList());
    const int index = TReportSessionValues::Current().LabelPrinterIndex;
    // A remembered index that no longer fits the list selects nothing, and Print then stays on the
    // printer already set.
    ComboBoxPrinter->setCurrentIndex(index >= 0 && index < ComboBoxPrinter->count() ? index : -1);
}

void TPrintLabelForm::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // Sets the margins to the defaults of the current type, so margins entered before the window
    // is shown do not last.
    ComboTypeChange();
}

void TPrintLabelForm::ComboTypeChange()
{
    const bool envelope = ComboType->currentIndex() == 1;
    // In hundredths of an inch: an envelope starts 4.00 from the left and 2.00 from the top, a
    // label 0.50 from both.
    LeftMar->SetValue(envelope ? 400 : 50);
    TopMar->SetValue(envelope ? 200 : 50);
}

void TPrintLabelForm::BtnPrintClick()
{
    ControlErrors::Run(this, [this] {
        // An unset AskPrint counts as "no". The tab separates the two arguments, so a label for
        // "Lee" asks "Print Label for Lee?".
        if (!AskPrint || !AskPrint(Misc::FormatTabArgs(QStringLiteral("Print %1 for %2?"),
                                                       ComboType->currentText() + u'\t' + LocalName)))
            return;
        Print();
    });
}

void TPrintLabelForm::Print()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QFont font(QStringLiteral("Arial"), 10);
    QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
    const QString originalPrinter = printer.printerName();
    const QString originalFile = printer.outputFileName();
    // Also runs when painting fails. The painter is declared later and so destroyed earlier, which
    // means it has let go of the printer before the settings change back.
    auto restore = qScopeGuard([&] {
        // The program's printer is the one it was, in portrait.
        printer.setOutputFileName(originalFile);
        // The printer is named again only if output was not going to a file before.
        if (originalFile.isEmpty() && !originalPrinter.isEmpty())
            printer.setPrinterName(originalPrinter);
        printer.setPageOrientation(QPageLayout::Portrait);
    });
    printer.setPageOrientation(ComboOrientation->currentIndex() == 0 ? QPageLayout::Portrait : QPageLayout::Landscape);
    if (!OutputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(OutputFileName);
    } else if (ComboBoxPrinter->currentIndex() >= 0) {
        // Clears any file name first, so that the output goes to the chosen device.
        printer.setOutputFileName(QString());
        printer.setPrinterName(ComboBoxPrinter->currentText());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Printer Error"));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Hundredths of an inch to device pixels: 50 at 600 dpi is 50 * 600 / 100 = 300.
    const int left = int(LeftMar->Value() * printer.logicalDpiX() / 100);
    const int top = int(TopMar->Value() * printer.logicalDpiY() / 100);
    // Made from two corners, so a larger margin shrinks the area and does not push it past the
    // page.
    const QRect rect(QPoint(left, top), QPoint(printer.width(), printer.height()));
    // The memo's lines as one text; "&" stays as it is.
    QString text = PrintText(LabelMemo->toPlainText().split(u'\n'));
    // PrintText counts CR LF in its limits, so it has to run first; drawText then needs only the
    // line feed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
}
