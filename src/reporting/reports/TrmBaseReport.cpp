/*
 * Drives a report from its table definitions to rendered pages. GenerateReport initializes the
 * engine, fits the columns, prints criteria, header, body and footer, and then finalizes the
 * engine, also when one of the printing steps throws. PrintTable and PrintRow call each other to
 * print child tables under their parent's rows. Page breaks are lazy: NewLine just notes in
 * m_pendingPage that a page is owed, and TakePendingPage starts it before the next output, so code
 * that draws through m_engine directly must settle that first. Column positions and widths hold
 * once CalcColumnWidths has run.
 */
#include "reporting/reports/TrmBaseReport.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "reporting/engines/TDocumentRenderEngine.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TColumnFit.h"

#include <QScopeGuard>

#include <QRegularExpression>
#include <cmath>

namespace
{
// An empty string counts as blank too. PrintSelectionCriteria uses this to leave out parameters
// without a value.
bool IsBlankValue(const QString &s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\r')
            return false;
    return true;
}

std::unique_ptr<TBaseRenderEngine> MakeEngine(bool forPrinting)
{
    if (forPrinting)
        return std::make_unique<TPrintRenderEngine>();
    return std::make_unique<TDocumentRenderEngine>();
}
} // namespace

TrmBaseReport::TrmBaseReport(bool ForPrinting) : TrmBaseReport(MakeEngine(ForPrinting)) {}

TrmBaseReport::TrmBaseReport(std::unique_ptr<TBaseRenderEngine> engine) : m_engine(std::move(engine))
{
    CreateSections();
}

TrmBaseReport::~TrmBaseReport() = default;

void TrmBaseReport::CreateSections()
{
    // The callbacks capture this, so the sections must not outlive the report. ProcessField is
    // virtual and is looked up when a section prints, which is how the merge fields of descendants
    // reach sections created in the base constructor.
    for (auto *section : {&m_pageHeader, &m_pageFooter, &m_reportHeader, &m_reportFooter}) {
        *section = std::make_unique<TSectionDesigner>();
        TSectionDesigner &s = **section;
        s.SetOnProcessField([this](const QString &name, QString &value) { ProcessField(name, value); });
        s.SetAutoCalcMaxWidth(true);
        s.SetAutoCalcMaxHeight(true);
        s.SetOnDrawText([this](const QString &t, int l, int tp, int w, int h, double lo, double to,
                            const TItemFont &f, bool fmt, TAlignment a, TPageAlign pa, bool ww) {
            SectionDesignerDrawText(t, l, tp, w, h, lo, to, f, fmt, a, pa, ww);
        });
        s.SetOnDrawImage([this](const TLayoutPicture &p, int l, int t, int w, int h, double lo, double to) {
            SectionDesignerDrawImage(p, l, t, w, h, lo, to);
        });
    }
}

void TrmBaseReport::SetReportParams(const QStringList &lines)
{
    m_reportParams = lines;
}

void TrmBaseReport::SetOutputFormat(TReportOutputFormat Value)
{
    // The format exists on the document engine alone; with a printing engine the call changes
    // nothing.
    if (auto *doc = dynamic_cast<TDocumentRenderEngine *>(m_engine.get()))
        doc->OutputFormat = Value;
}

QString TrmBaseReport::ReportFileName() const
{
    if (auto *doc = dynamic_cast<TDocumentRenderEngine *>(m_engine.get()))
        return doc->ReportFilename();
    return {};
}

double TrmBaseReport::TextHeight() const
{
    return m_engine->TextHeight();
}

double TrmBaseReport::PageWidth() const
{
    return m_engine->PageWidth();
}

// Whole text rows left above the page footer, less one in reserve. With 50 rows left in the
// engine, a footer of 0.5 and a line height of 0.16, the footer takes trunc(3.125) = 3 rows and
// the result is 46. An owed page is started first, so the count is for the page the next text
// lands on.
int TrmBaseReport::RowsLeft()
{
    TakePendingPage();
    const double h = TextHeight();
    return m_engine->RowsLeft() - (h > 0 ? int(std::trunc(m_pageFooter->MaxHeightInch() / h)) : 0) - 1;
}

// Rows below the top margin, rounded down: at position 2.0 with a margin of 0.5 and a line height
// of 0.2 this gives 7. Reading it can start an owed page, through yPos.
int TrmBaseReport::CurrentRow()
{
    const double h = TextHeight();
    return h > 0 ? int(std::trunc((yPos() - TopMargin) / h)) : 0;
}

// Not a plain getter: an owed page is started first, so the position returned belongs to the page
// that will be drawn on.
double TrmBaseReport::yPos()
{
    TakePendingPage();
    return m_engine->YPos;
}

void TrmBaseReport::SetyPos(double value)
{
    TakePendingPage();
    m_engine->YPos = value;
}

// NewPage clears m_pendingPage before it prints anything, so the headings it prints can come back
// through here without starting a second page.
void TrmBaseReport::TakePendingPage()
{
    if (m_pendingPage)
        NewPage(true, true);
}

bool TrmBaseReport::LinesFit(int Lines)
{
    const double h = TextHeight();
    const double footerRows = h > 0 ? std::nearbyint(m_pageFooter->MaxHeightInch() / h) : 0;
    return m_engine->BottomLimit() - m_engine->YPos > (Lines + footerRows) * h;
}

TReportTable &TrmBaseReport::AddTable(const QString &Name, TDataSet *D)
{
    auto t = std::make_unique<TReportTable>(Name);
    // The dataset given wins, then ReportDataset, then ReportDMDataset.
    t->Dataset = D ? D : ReportDataset ? ReportDataset : ReportDMDataset;
    t->PrintHeader = 1;
    t->PrintSubTotal = true;
    Tables.push_back(std::move(t));
    // The list holds pointers, so the reference stays valid while more tables are added, until
    // DefineTables clears the list.
    return *Tables.back();
}

TReportTable *TrmBaseReport::FindTable(const QString &Name, bool AllowMissing) const
{
    // Only the name sought is upper-cased; a table is found when its stored Name equals that
    // upper-case text.
    const QString key = Name.toUpper();
    for (const auto &t : Tables)
        if (t->Name == key)
            return t.get();
    if (AllowMissing)
        return nullptr;
    throw Exception(QStringLiteral("Table Not Found: ") + key);
}

void TrmBaseReport::LoadHeaderFooterSections(const TField *PageHeader, const TField *PageFooter,
    const TField *ReportHeader, const TField *ReportFooter)
{
    // A null field leaves its section as it was.
    if (PageHeader)
        m_pageHeader->LoadFromField(*PageHeader);
    if (PageFooter)
        m_pageFooter->LoadFromField(*PageFooter);
    if (ReportHeader)
        m_reportHeader->LoadFromField(*ReportHeader);
    if (ReportFooter)
        m_reportFooter->LoadFromField(*ReportFooter);
}

void TrmBaseReport::InitializeReport()
{
    // Tables are defined before the settings below are copied, so an override of DefineTables can
    // still change margins, font or orientation for the engine.
    DefineTables();
    CurrentPage = 0;
    FirstPage = 1;
    TBaseRenderEngine &e = *m_engine;
    e.LeftMargin = LeftMargin;
    e.TopMargin = TopMargin;
    e.RightMargin = RightMargin;
    e.BottomMargin = BottomMargin;
    e.Orientation = Orientation;
    e.FontName = FontName;
    e.FontSize = FontSize;
    e.PaperSize = PaperSize;
    if (auto *doc = dynamic_cast<TDocumentRenderEngine *>(&e)) {
        doc->DocumentTitle = ReportTitle;
        doc->DocumentAuthor = DocumentAuthor();
    }
    e.Initialize();
}

void TrmBaseReport::FinalizeReport()
{
    // A page still owed at the end has nothing to print on it; dropping it avoids an empty last
    // page.
    m_pendingPage = false;
    // With FirstPage 1 and CurrentPage 7 the count is 7. The criteria page is not in it, since
    // PrintSelectionCriteria starts its page on the engine without raising CurrentPage.
    m_engine->PageCount = CurrentPage - FirstPage + 1;
    m_engine->Finalize(m_cancel);
}

void TrmBaseReport::GenerateReport()
{
    if (OnGenerateReport)
        OnGenerateReport();
    // Stands outside the try block: if it throws, the engine is not finalized. Column widths
    // follow at once, because all later printing places text by them.
    InitializeReport();
    try {
        CalcColumnWidths();
        if (OnBeforePrintReport)
            OnBeforePrintReport();
        PrintSelectionCriteria();
        PrintReportHeader();
        if (OnBeforePrintReportBody)
            OnBeforePrintReportBody();
        PrintBody();
        if (OnAfterPrintReportBody)
            OnAfterPrintReportBody();
        PrintReportFooter();
        if (OnAfterPrintReport)
            OnAfterPrintReport();
    } catch (...) {
        // The engine is closed on failure and on cancellation as well, and then the exception goes
        // on to the caller.
        FinalizeReport();
        throw;
    }
    FinalizeReport();
}

void TrmBaseReport::PrintSection(TSectionDesigner &Section, double Y_Pos)
{
    TakePendingPage();
    m_engine->PrintSection(Section, Y_Pos);
}

void TrmBaseReport::ProcessField(const QString &FieldName, QString &FieldValue)
{
    const QString shortDate = TFormatSettings::Current().ShortDateFormat;
    if (FieldName == QLatin1String("Report Title"))
        FieldValue = ReportTitle;
    else if (FieldName == QLatin1String("Report Subtitle"))
        FieldValue = ReportSubTitle;
    else if (FieldName == QLatin1String("Page #")) {
        // The number is relative to FirstPage, in line with the count FinalizeReport hands to the
        // engine.
        FieldValue = QStringLiteral("Page %1").arg(CurrentPage - FirstPage + 1);
        // "of" the count where the engine fills it in once the last page is done.
        if (m_engine && m_engine->CountsPagesAtEnd())
            FieldValue += QStringLiteral(" of ") + TBaseRenderEngine::PageCountMark();
    } else if (FieldName == QLatin1String("From Date")) {
        if (FromDate.isValid())
            FieldValue = Translate::TranslationManager().LookupString(QStringLiteral("StrFrom"), QStringLiteral("From")) +
                         QStringLiteral(": ") + FromDate.date().toString(shortDate);
    } else if (FieldName == QLatin1String("To Date")) {
        // The "as of" date stands in this field only when neither a to date nor a from date is
        // valid.
        if (ToDate.isValid())
            FieldValue = Translate::TranslationManager().LookupString(QStringLiteral("StrTo"), QStringLiteral("To")) +
                         QStringLiteral(": ") + ToDate.date().toString(shortDate);
        else if (AsOfDate.isValid() && !FromDate.isValid())
            FieldValue = Translate::TranslationManager()
                             .LookupString(QStringLiteral("StrAsOf"), QStringLiteral("As Of %1"))
                             .arg(AsOfDate.toString(shortDate));
    } else if (FieldName == QLatin1String("Date"))
        FieldValue = QDate::currentDate().toString(shortDate);
    else if (FieldName == QLatin1String("Time"))
        FieldValue = QTime::currentTime().toString(QStringLiteral("h:mm:ss AP"));
    else if (FieldName == QLatin1String("Date/Time") || FieldName == QLatin1String("DateTime"))
        FieldValue = ReportFormat::FormatDateTime({}, QDateTime::currentDateTime());
}

// Prints the parameters on a page of their own ahead of the report, without page header or footer.
// Without SetReportParams there is no such page; an empty list still gives one with the two title
// lines.
void TrmBaseReport::PrintSelectionCriteria()
{
    if (!m_reportParams)
        return;
    TBaseRenderEngine &e = *m_engine;
    e.NewPage();
    const double width = PageWidth() - LeftMargin - RightMargin;
    NewLine(1);
    PrintText(ReportTitle, TTableColumnJustification::tcjCenter, 0, width, TFontStyle::fsBold);
    NewLine(1);
    PrintText(QStringLiteral("Report Selection Criteria"), TTableColumnJustification::tcjCenter, 0, width,
        TFontStyle::fsBold);
    NewLine(1);
    NewLine(1);
    for (const QString &line : *m_reportParams) {
        // A line is caption, tab, value. "&Branch", a tab and "Main" prints as "Branch:" and
        // "Main"; a line without a tab has no value and is skipped below.
        const int tab = int(line.indexOf(u'\t'));
        QString caption = tab >= 0 ? line.left(tab) : line;
        const QString value = tab >= 0 ? line.mid(tab + 1) : QString();
        if (IsBlankValue(value))
            continue;
        caption.remove(u'&');
        // The caption box runs from 0.25 to 2.25 right of the margin, so the value, starting at
        // 2.35, leaves a gap of 0.1.
        e.PrintPosition(caption + u':', LeftMargin + 0.25, 2, TTableColumnJustification::tcjRight, TFontStyle::fsBold);
        e.PrintTextBox(value, LeftMargin + 2.35, PageWidth() - e.RightMargin - 2.6, 0,
            TTableColumnJustification::tcjLeft, {}, nullptr, false, true);
    }
}

// xPos counts from the left margin, while the engine counts from the page edge. Callers that go to
// m_engine directly add LeftMargin themselves.
void TrmBaseReport::PrintPosition(const QString &FieldValue, double xPos, double Width,
    TTableColumnJustification Justification, TFontStyles FontStyle, const TItemFont *Font)
{
    TakePendingPage();
    m_engine->PrintPosition(FieldValue, LeftMargin + xPos, Width, Justification, FontStyle, Font);
}

// rxPos counts from the left margin, but yPos is passed on unchanged. A caller that takes it from
// yPos() has already started any owed page, so the line and its height belong to the same page.
void TrmBaseReport::DrawLine(double rxPos, double rwidth, double yPos)
{
    TakePendingPage();
    m_engine->DrawLine(LeftMargin + rxPos, rwidth, yPos);
}

void TrmBaseReport::DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth,
    double rheight, TColor FillColor)
{
    TakePendingPage();
    m_engine->DrawRectangle(Border, Filled, LeftMargin + rxPos, ryPos, rwidth, rheight, FillColor);
}

void TrmBaseReport::NewLine(int Count)
{
    // Blank lines at the top of a page still owed are not worth starting it for.
    if (m_pendingPage)
        return;
    const double h = TextHeight();
    const double footerRows = h > 0 ? std::nearbyint(m_pageFooter->MaxHeightInch() / h) : 0;
    // The engine is asked for the lines wanted, the footer's rows and one more: one line above a
    // two-row footer asks for 4. When it answers true the page is only marked as owed, so a report
    // that ends here gets no further page.
    if (m_engine->NewLine(Count + footerRows + 1))
        m_pendingPage = true;
}

// HeaderPageInd 0 prints on all pages, 1 on the first and 2 after the first. CurrentPage has
// already been raised when NewPage asks. A report header takes page 1 for itself, so the body then
// starts on page 2.
bool TrmBaseReport::HeaderPrints() const
{
    if (m_pageHeader->IsEmpty())
        return false;
    return HeaderPageInd == 0 || (HeaderPageInd == 1 && CurrentPage == 1) || (HeaderPageInd == 2 && CurrentPage > 1);
}

bool TrmBaseReport::FooterPrints() const
{
    if (m_pageFooter->IsEmpty())
        return false;
    return FooterPageInd == 0 || (FooterPageInd == 1 && CurrentPage == 1) || (FooterPageInd == 2 && CurrentPage > 1);
}

// Starts a page and prints what belongs at its top. PrintHeadings counts only together with
// PrintHeaderFooter, since the method returns early without the latter. UpdateStatus throws when
// the report is cancelled, so cancelling takes effect at page starts.
void TrmBaseReport::NewPage(bool PrintHeaderFooter, bool PrintHeadings)
{
    // A page asked for now replaces the one still owed.
    m_pendingPage = false;
    m_engine->NewPage();
    ++CurrentPage;
    UpdateStatus(QStringLiteral("Generating Page %1").arg(CurrentPage));
    AfterNewPage();
    if (!PrintHeaderFooter)
        return;
    if (HeaderPrints())
        m_engine->PrintPageHeader(*m_pageHeader);
    if (FooterPrints())
        m_engine->PrintPageFooter(*m_pageFooter);
    if (PrintHeadings)
        PrintColumnHeadings(nullptr);
    // Where the rows start under the headings. PrintRow compares against it to see whether a row
    // is already the first on its page.
    m_bodyTop = m_engine->YPos;
}

void TrmBaseReport::DefineTables()
{
    Tables.clear();
}

// Prints the headings of several tables in list order. With no P, as at a page start, these are
// the tables with PrintHeader 1; with P they are those with PrintHeader 3 that are P itself or its
// direct children.
void TrmBaseReport::PrintColumnHeadings(TReportTable *P)
{
    TakePendingPage();
    std::vector<TReportTable *> headed;
    for (const auto &t : Tables) {
        if (t->Hidden || (t->Heading.isEmpty() && t->Columns.empty()))
            continue;
        if ((t->PrintHeader == 1 && !P) || (t->PrintHeader == 3 && P && (t.get() == P || t->ParentTable == P)))
            headed.push_back(t.get());
    }
    if (headed.size() > 1)
        m_engine->DrawRectangle(false, true, LeftMargin, yPos(), PageWidth() - LeftMargin - RightMargin,
            TextHeight() * double(headed.size()), kHeadingShade);
    for (TReportTable *t : headed)
        PrintTableHeadings(*t, true);
}

void TrmBaseReport::SectionDesignerDrawImage(const TLayoutPicture &Picture, int Left, int Top, int Width,
    int Height, double LeftOffset, double TopOffset)
{
    m_engine->SectionDesignerDrawImage(Picture, Left, Top, Width, Height, LeftOffset, TopOffset);
}

void TrmBaseReport::SectionDesignerDrawText(const QString &Text, int Left, int Top, int Width, int Height,
    double LeftOffset, double TopOffset, const TItemFont &Font, bool TxtFmt, TAlignment Alignment,
    TPageAlign PageAlign, bool WordWrap)
{
    m_engine->SectionDesignerDrawText(Text, Left, Top, Width, Height, LeftOffset, TopOffset, Font, TxtFmt, Alignment,
        PageAlign, WordWrap);
}

void TrmBaseReport::PrintText(const QString &Text, TTableColumnJustification Justification, double x, double Width,
    TFontStyles FontStyle)
{
    PrintPosition(Text, x, Width, Justification, FontStyle, nullptr);
}

void TrmBaseReport::PrintTextLeft(const QString &Text, TFontStyles FontStyle, double x, double Width)
{
    PrintText(Text, TTableColumnJustification::tcjLeft, x, Width, FontStyle);
}

void TrmBaseReport::PrintTextRight(const QString &Text, TFontStyles FontStyle, double x, double Width)
{
    PrintText(Text, TTableColumnJustification::tcjRight, x, Width, FontStyle);
}

// Unlike PrintTextLeft and PrintTextRight, this ends the line, so nothing more can be set beside
// the text.
void TrmBaseReport::PrintTextCentered(const QString &Text, TFontStyles FontStyle)
{
    PrintText(Text, TTableColumnJustification::tcjCenter, 0, PageWidth() - LeftMargin - RightMargin, FontStyle);
    NewLine(1);
}

// Takes the text apart: the piece that fits Width is returned and S keeps the rest. Callers repeat
// until S is empty and must pass a copy if they need the whole text later.
QString TrmBaseReport::WrapText(QString &S, double Width)
{
    return m_engine->WrapText(S, Width, nullptr);
}

void TrmBaseReport::PrintTeeChart(QChart &Chart, double Left, double Top, double Right, double Bottom)
{
    TakePendingPage();
    m_engine->PrintTeeChart(Chart, Left, Top, Right, Bottom);
}

void TrmBaseReport::UpdateStatus(const QString &Msg)
{
    if (StatusCallback)
        StatusCallback(Msg, m_cancel);
    // Tested after the callback has run. The exception passes through GenerateReport, which still
    // finalizes the engine.
    if (m_cancel)
        throw Exception(QStringLiteral("Report Processing Cancelled"));
}

// A report header gets a page of its own without page header or footer. The body starts on a new
// page either way.
void TrmBaseReport::PrintReportHeader()
{
    if (!m_reportHeader->IsEmpty()) {
        NewPage(false, true);
        PrintSection(*m_reportHeader, -1);
    }
    NewPage(true, true);
}

void TrmBaseReport::PrintReportFooter()
{
    if (m_reportFooter->IsEmpty())
        return;
    NewPage(false, true);
    PrintSection(*m_reportFooter, -1);
}

void TrmBaseReport::PrintBody()
{
    for (size_t i = 0; i < Tables.size(); ++i) {
        TReportTable &t = *Tables[i];
        if (t.ParentTable || t.Hidden)
            continue;
        bool beside = false;
        // A top-level table that shares its dataset with an earlier top-level one is not printed
        // here. The earlier table's loop prints it row by row; walking it again would run over the
        // same records twice.
        for (size_t j = 0; j < i && !beside; ++j)
            beside = !Tables[j]->ParentTable && Tables[j]->Dataset == t.Dataset;
        if (!beside)
            PrintTable(t, false);
    }
    // Grand totals wait until all tables are done, since child tables add to theirs with each run
    // under a parent row.
    for (const auto &t : Tables)
        if (t->PrintGrandTotal && !t->Hidden)
            PrintGrandTotals(*t);
}

// Prints one run of a table: either all rows to the end of its data, or, with SingleRow, just the
// current row without testing for the end or moving on. The second form serves tables printed
// beside another on the same dataset, where the other table does the stepping.
void TrmBaseReport::PrintTable(TReportTable &T, bool SingleRow)
{
    // Counts this run alone, so a child table starts afresh under each parent row and
    // PrintSubTotals judges that run by itself.
    T.RowsPrinted = 0;
    if (!T.DoValidateTable())
        return;
    T.DoBeforePrintTable();
    if (SingleRow) {
        for (int i = 0; i < T.RowsBefore; ++i)
            NewLine(1);
        PrintRow(T);
        for (int i = 0; i < T.RowsAfter; ++i)
            NewLine(1);
    } else if (!T.Eof()) {
        for (int i = 0; i < T.RowsBefore; ++i)
            NewLine(1);
        // PrintHeader 2 heads each run of the table, also under each parent row. PrintHeader 3
        // heads a top-level table together with its children.
        if (T.PrintHeader == 2)
            PrintTableHeadings(T, true);
        else if (T.PrintHeader == 3 && !T.ParentTable)
            PrintColumnHeadings(&T);
        while (!T.Eof()) {
            PrintRow(T);
            // Tables on the same dataset and under the same parent print their row for the record
            // before Next moves off it.
            for (const auto &s : Tables)
                if (s.get() != &T && s->ParentTable == T.ParentTable && s->Dataset == T.Dataset && !s->Hidden)
                    PrintTable(*s, true);
            for (int i = 0; i < T.RowsAfter; ++i)
                NewLine(1);
            T.Next();
            // Breaks only when another row follows, so the last row leaves no empty page behind.
            if (!T.Eof() && T.PageBreakOnNewRow)
                NewPage(true, true);
        }
    }
    if (T.PrintSubTotal)
        PrintSubTotals(T);
    T.DoAfterPrintTable();
}

// Prints the current row, then the child tables under it. Values are settled and added to the
// totals first, then the row is laid out, either as one table line or as wrapped text lines. A row
// that fails validation neither prints nor counts, and its children are left out with it.
void TrmBaseReport::PrintRow(TReportTable &T)
{
    if (!T.ValidateRow())
        return;
    // The event may assign column values itself; the loop below fills in only the columns it left
    // unassigned.
    T.DoBeforePrintRow();
    for (auto &c : T.Columns)
        if (!c->ValueAssigned)
            T.SetFieldValue(*c);
    T.AddToTotals();

    // Working copies: wrapping eats the text as it prints, while StrValue stays whole.
    std::vector<QString> text;
    text.reserve(T.Columns.size());
    for (auto &c : T.Columns)
        text.push_back(c->StrValue);
    TakePendingPage();
    if (m_engine->KeepsTables()) {
        // The row whole in one line, wrapped texts in their cells.
        TTableLine line = TableLineOf(T, TTableLineKind::Data);
        line.Cells.reserve(T.Columns.size());
        for (size_t i = 0; i < T.Columns.size(); ++i)
            if (!T.Columns[i]->Hidden && !text[i].isEmpty())
                line.Cells.push_back(CellOf(T, *T.Columns[i], text[i]));
        m_engine->TableLine(std::move(line));
        NewLine(1);
        ++T.RowsPrinted;
        for (const auto &child : Tables)
            if (child->ParentTable == &T)
                PrintTable(*child, false);
        T.DoAfterPrintRow();
        return;
    }
    // A value wider than its column wraps rather than losing its end.
    auto wraps = [this](const TReportTableColumn &c, const QString &v) {
        // The small tolerance keeps a value that measures exactly its column's width from wrapping
        // on a rounding difference.
        return c.WordWrap || ValueWidth(c, v) > c.ActualWidth + 1e-9;
    };
    // Whether each value wraps, measured once for the row's first line.
    std::vector<signed char> wrapsFirst(T.Columns.size(), -1);
    // A wrapped row is read as one: it moves whole to the next page rather than split,
    // unless it is already the first on its page.
    int lines = 1;
    for (size_t i = 0; i < T.Columns.size(); ++i) {
        const TReportTableColumn &c = *T.Columns[i];
        if (c.Hidden || c.OnColumnPrint)
            continue;
        wrapsFirst[i] = wraps(c, text[i]) ? 1 : 0;
        if (!wrapsFirst[i])
            continue;
        QString rest = text[i];
        int n = 0;
        // Wraps a copy just as the printing loop will, to learn the row's height beforehand. It
        // ends because each call takes a piece off the text.
        while (!rest.isEmpty()) {
            m_engine->WrapText(rest, c.ActualWidth, c.Font);
            ++n;
        }
        lines = std::max(lines, n);
    }
    // A row at the top of the body stays there even if it is too long, since a new page would give
    // it no more room.
    if (lines > 1 && m_engine->YPos > m_bodyTop + 1e-9 && !LinesFit(lines))
        NewPage(true, true);
    bool more = true;
    for (bool firstLine = true; more; firstLine = false) {
        more = false;
        if (T.Shading != 0)
            DrawRectangle(false, true, T.Indent, yPos(), PageWidth() - LeftMargin - RightMargin - T.Indent,
                TextHeight(), TColor(T.Shading));
        for (size_t i = 0; i < T.Columns.size(); ++i) {
            TReportTableColumn &c = *T.Columns[i];
            if (c.Hidden || text[i].isEmpty())
                continue;
            if (c.OnColumnPrint) {
                c.OnColumnPrint(T, c);
                continue;
            }
            QString piece;
            // The first line reuses the answer measured above. Later lines measure what is left,
            // because the last piece may fit and is then printed whole.
            if (firstLine && wrapsFirst[i] >= 0 ? wrapsFirst[i] == 1 : wraps(c, text[i])) {
                piece = m_engine->WrapText(text[i], c.ActualWidth, c.Font);
                more = more || !text[i].isEmpty();
            } else {
                piece = text[i];
                text[i].clear();
            }
            // Describes the text being drawn, such as "LINES Row 3, Amount". RowsPrinted is raised
            // after the row, hence the 1 added. The function holds references to this loop's
            // column, so it is taken back right after the call.
            m_engine->TextSource = [&T, &c] {
                return QStringLiteral("%1 Row %2, %3")
                    .arg(T.Name)
                    .arg(T.RowsPrinted + 1)
                    .arg(c.Heading.isEmpty() ? c.FieldName : c.Heading);
            };
            m_engine->PrintPosition(piece, LeftMargin + c.Position + T.Indent, c.ActualWidth, c.Justification,
                c.FontStyle, c.Font);
            m_engine->TextSource = nullptr;
        }
        NewLine(1);
    }
    ++T.RowsPrinted;
    // Each child table runs in full under this row, before the after-row event of the parent.
    for (const auto &child : Tables)
        if (child->ParentTable == &T)
            PrintTable(*child, false);
    T.DoAfterPrintRow();
}

void TrmBaseReport::PrintTableHeadings(TReportTable &T, bool Shaded)
{
    // With fewer than 4 rows left the headings move to the next page, so they do not end up at the
    // foot without rows under them.
    if (RowsLeft() < 4) {
        NewPage(true, true);
        NewLine(1);
    }
    if (m_engine->KeepsTables()) {
        // The table's caption, then always its column headings, each over its column.
        if (!T.Heading.isEmpty()) {
            TTableLine caption = TableLineOf(T, TTableLineKind::Caption);
            TTableCell cell;
            cell.Text = T.Heading;
            cell.Font = m_engine->Font();
            caption.Cells.push_back(cell);
            m_engine->TableLine(std::move(caption));
            NewLine(1);
        }
        TTableLine headings = TableLineOf(T, TTableLineKind::Heading);
        for (const auto &c : T.Columns)
            if (!c->Hidden) {
                QString heading = c->Heading;
                heading.replace(u'\r', u' ');
                TTableCell cell = CellOf(T, *c, heading.simplified());
                // CellOf gives the type of the column's values; a heading over money or dates is
                // still text.
                cell.Type = TTableCellType::Text;
                headings.Cells.push_back(cell);
            }
        m_engine->TableLine(std::move(headings));
        NewLine(1);
        return;
    }
    const double printable = PageWidth() - LeftMargin - RightMargin;
    // On a drawn page a table's own heading replaces its column headings, while the table-keeping
    // branch above writes both.
    if (!T.Heading.isEmpty()) {
        if (Shaded)
            m_engine->DrawRectangle(false, true, LeftMargin, yPos(), printable, TextHeight(), kHeadingShade);
        m_engine->PrintPosition(T.Heading, LeftMargin + T.Indent, printable, TTableColumnJustification::tcjLeft, {});
        NewLine(1);
        return;
    }
    // Columns that are hidden or without width take no part in the loops, so their text cannot
    // keep anyLeft true.
    auto visible = [](const TReportTableColumn &c) { return !c.Hidden && c.ActualWidth > 0; };
    std::vector<QString> work;
    for (auto &c : T.Columns)
        work.push_back(c->Heading);
    auto anyLeft = [&] {
        for (size_t i = 0; i < work.size(); ++i)
            if (visible(*T.Columns[i]) && !work[i].isEmpty())
                return true;
        return false;
    };
    // The shading has to be drawn before the text it lies under, so the headings are first wrapped
    // once just to count lines. Headings of 1, 3 and 2 lines give a band 3 lines high. That uses
    // up the texts, which are then set again for printing.
    if (Shaded) {
        int lines = 0;
        while (anyLeft()) {
            for (size_t i = 0; i < work.size(); ++i)
                if (visible(*T.Columns[i]) && !work[i].isEmpty())
                    m_engine->WrapText(work[i], T.Columns[i]->ActualWidth, T.Columns[i]->Font);
            ++lines;
        }
        if (lines > 0)
            m_engine->DrawRectangle(false, true, LeftMargin, yPos(), printable, TextHeight() * lines, kHeadingShade);
        for (size_t i = 0; i < work.size(); ++i)
            work[i] = T.Columns[i]->Heading;
    }
    while (anyLeft()) {
        for (size_t i = 0; i < work.size(); ++i) {
            TReportTableColumn &c = *T.Columns[i];
            if (!visible(c) || work[i].isEmpty())
                continue;
            QString piece;
            if (Shaded)
                piece = m_engine->WrapText(work[i], c.ActualWidth, c.Font);
            else {
                piece = work[i];
                work[i].clear();
            }
            m_engine->PrintPosition(piece, LeftMargin + c.Position + T.Indent, c.ActualWidth, c.Justification,
                c.FontStyle, c.Font);
        }
        NewLine(1);
    }
}

// Prints a value under a column of a table with its caption to the left, for totals and the like.
// The table and column are looked up by name and must exist, as both lookups raise an exception
// otherwise.
void TrmBaseReport::PrintColumnValue(const QString &Caption, const QString &Value, const QString &TableName,
    const QString &ColName, bool LineAbove, bool PrintNewLine, bool PrintBold, TTableColumnJustification Alignment,
    bool DropCaption)
{
    TakePendingPage();
    TReportTable *t = FindTable(TableName);
    TReportTableColumn &c = t->FindColumn(ColName);
    const double x = LeftMargin + c.Position + t->Indent;
    const double w = c.ActualWidth;
    if (LineAbove)
        m_engine->DrawLine(x, w, yPos());
    const bool dropped = LineAbove || DropCaption;
    // Moves down 0.1 to clear the line above. DropCaption asks for the same drop without a line,
    // so that values with and without one stand level.
    if (dropped)
        SetyPos(yPos() + 0.1);
    const TFontStyles style = PrintBold ? TFontStyles(TFontStyle::fsBold) : TFontStyles();
    if (m_engine->KeepsTables()) {
        // A total in its own line, labelled, apart from the column's values.
        TTableLine line = TableLineOf(*t, TTableLineKind::Total);
        TTableCell cell = CellOf(*t, c, Value);
        cell.Font = m_engine->Font();
        cell.Font.Style = style;
        cell.Justification = Alignment;
        // A total under a column of identifiers or dates is a figure, not another identifier or
        // date.
        if (cell.Type == TTableCellType::Identifier || cell.Type == TTableCellType::Date)
            cell.Type = TTableCellType::Number;
        // The caption given comes first, then the label PrintSubTotals or PrintGrandTotals has set
        // for its duration, then "Total".
        cell.Caption = Caption.isEmpty() ? (m_totalLabel.isEmpty() ? QStringLiteral("Total") : m_totalLabel) : Caption;
        if (!Value.isEmpty() || !Caption.isEmpty()) {
            line.Cells.push_back(cell);
            m_engine->TableLine(std::move(line));
        }
    } else {
        // The caption's box is 3 wide and ends at the column's left edge, so a right-justified
        // caption stands directly before the value.
        m_engine->PrintPosition(Caption, x - 3, 3, TTableColumnJustification::tcjRight, style);
        if (c.FontFollowsStyle && c.Font) {
            // A table the layout prints smaller has its totals in the same size as its rows.
            TItemFont f = *c.Font;
            f.Style = style;
            m_engine->PrintPosition(Value, x, w, Alignment, style, &f);
        } else
            m_engine->PrintPosition(Value, x, w, Alignment, style);
    }
    // Without a new line the drop is undone, so the next column's total starts from the same
    // height. With one, the 0.1 stays as extra space.
    if (PrintNewLine)
        NewLine(1);
    else if (dropped)
        SetyPos(yPos() - 0.1);
}

void TrmBaseReport::PrintColumnTotal(const QString &Caption, double Value, const QString &TableName,
    const QString &ColName, bool LineAbove, bool PrintNewLine, bool PrintBold)
{
    TReportTable *t = FindTable(TableName);
    TReportTableColumn &c = t->FindColumn(ColName);
    QString text;
    // Currency totals arrive in cents: 123456 prints as "1,234.56", whatever the column's own
    // display format.
    if (c.FieldType == ftCurrency)
        text = ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), double(std::llround(Value)) / 100.0);
    else if (c.FieldType == ftFloat)
        text = ReportFormat::FormatFloat(c.DisplayFormat, Value);
    else
        text = ReportFormat::GeneralNumber(Value);
    PrintColumnValue(Caption, text, TableName, c.Name, LineAbove, PrintNewLine, PrintBold,
        TTableColumnJustification::tcjRight, false);
}

void TrmBaseReport::PrintSubTotals(TReportTable &Table)
{
    if (Table.OnBeforePrintSubTotals)
        Table.OnBeforePrintSubTotals(Table);
    // The total of a single row would only repeat it, so sub-totals need at least two printed
    // rows. Tables printed row by row beside another never reach two in one run.
    if (Table.RowsPrinted > 1) {
        m_totalLabel = Translate::TranslationManager().LookupString(QStringLiteral("StrSubTotal"), QStringLiteral("Sub Total"));
        // Clears the label however the block is left, also by an exception, so later values do not
        // carry it.
        const auto plain = qScopeGuard([this] { m_totalLabel.clear(); });
        bool printed = false;
        for (auto &c : Table.Columns) {
            if (c->Hidden || !c->IsNumeric() || !c->PrintSubTotal)
                continue;
            // The caption is empty and no new line follows, so the totals of all columns stand
            // side by side; the two NewLine calls below end that row and leave a blank one.
            PrintColumnTotal({}, c->FieldType == ftFloat ? c->SubTotalFloat : double(c->SubTotal), Table.Name,
                c->Name, true, false, false);
            printed = true;
        }
        if (Table.OnPrintSubTotals)
            Table.OnPrintSubTotals(Table);
        if (printed || Table.OnPrintSubTotals) {
            NewLine(1);
            NewLine(1);
        }
    }
    // Reset even when nothing was printed, so the next run, such as a child table under the next
    // parent row, starts from zero.
    for (auto &c : Table.Columns) {
        c->SubTotal = 0;
        c->SubTotalFloat = 0;
    }
}

void TrmBaseReport::PrintGrandTotals(TReportTable &Table)
{
    m_totalLabel = Translate::TranslationManager().LookupString(QStringLiteral("StrGrandTotal"), QStringLiteral("Grand Total"));
    const auto plain = qScopeGuard([this] { m_totalLabel.clear(); });
    bool printed = false;
    for (auto &c : Table.Columns) {
        if (c->Hidden || !c->IsNumeric() || !c->PrintGrandTotal)
            continue;
        // Printed bold, unlike sub-totals, and without a minimum number of rows.
        PrintColumnTotal({}, c->FieldType == ftFloat ? c->GrandTotalFloat : double(c->GrandTotal), Table.Name,
            c->Name, true, false, true);
        printed = true;
    }
    if (printed) {
        NewLine(1);
        NewLine(1);
    }
}

double TrmBaseReport::ValueWidth(const TReportTableColumn &c, const QString &v)
{
    if (c.Font)
        return m_engine->TextWidth(v, c.Font);
    // Measured in the style the column prints in, as PrintPosition draws it.
    const TItemFont f = m_engine->Font();
    // The engine's current font is changed for the measurement and put back afterwards, as text
    // without a font of its own depends on it.
    m_engine->SetFont(f.Name, f.Size, c.FontStyle, f.Color);
    const double w = m_engine->MeasureTextWidth(v);
    m_engine->SetFont(f.Name, f.Size, f.Style, f.Color);
    return w;
}

// Settles the width of each visible table's columns in three steps: the declared width, widened
// within limits for the heading; then a share of the page's spare room for the values; then
// FitColumns, which sets the final widths and positions.
void TrmBaseReport::CalcColumnWidths()
{
    for (const auto &tp : Tables) {
        TReportTable &t = *tp;
        // Hiding passes down in list order, so a grandchild is hidden too when it is listed after
        // its parent.
        if (t.ParentTable && t.ParentTable->Hidden)
            t.Hidden = true;
        if (t.Hidden)
            continue;
        double total = 0;
        for (size_t i = 0; i < t.Columns.size(); ++i) {
            TReportTableColumn &c = *t.Columns[i];
            if (c.Hidden)
                continue;
            // The widest line of the heading counts. A column asked at 1.0 grows to 1.1 for a
            // heading of 1.1, but for one of 2.0 only to 1.2, and the heading wraps.
            double headingWidth = 0;
            for (const QString &line : c.Heading.split(u'\r'))
                headingWidth = std::max(headingWidth, m_engine->TextWidth(line.trimmed(), nullptr));
            // A column declared without width takes its heading's.
            if (c.DesiredWidth <= 0)
                c.DesiredWidth = headingWidth;
            else if (headingWidth > c.DesiredWidth)
                c.DesiredWidth = headingWidth / c.DesiredWidth <= 1.2 ? headingWidth : 1.2 * c.DesiredWidth;
            total += c.DesiredWidth;
            if (i + 1 < t.Columns.size())
                total += c.Padding;
        }
        // Negative when the columns already exceed the page; both passes below are then skipped
        // and FitColumns has to narrow them.
        double spare = PageWidth() - total - LeftMargin - RightMargin - t.Indent;
        // A column narrower than its values takes the page's room for them: first for its
        // widest word, so that no ticket, name or date is broken, then for its widest value.
        // A hair over the measure: the engine's own rounding then never breaks a value that fits.
        const TReportTable::TValueWidths widest = t.WidestValues(
            [this](const TReportTableColumn &c, const QString &v) { return v.isEmpty() ? 0.0 : ValueWidth(c, v) + 0.01; });
        for (const std::vector<double> *want : {&widest.Word, &widest.Value}) {
            double wanted = 0;
            for (size_t i = 0; i < t.Columns.size(); ++i)
                if (!t.Columns[i]->Hidden)
                    wanted += std::max(0.0, (*want)[i] - t.Columns[i]->DesiredWidth);
            if (wanted <= 0 || spare <= 0)
                continue;
            // When room is short, each column gets the same fraction of what it lacks: with 1.0
            // spare and 2.0 wanted, a column lacking 1.5 gains 0.75. With enough room the share
            // stops at 1, so no column grows beyond its need.
            const double share = std::min(1.0, spare / wanted);
            for (size_t i = 0; i < t.Columns.size(); ++i) {
                TReportTableColumn &c = *t.Columns[i];
                if (c.Hidden)
                    continue;
                const double more = std::max(0.0, (*want)[i] - c.DesiredWidth) * share;
                c.DesiredWidth += more;
                total += more;
            }
            spare = PageWidth() - total - LeftMargin - RightMargin - t.Indent;
        }
        FitColumns(t, widest);
    }
}

// Hands the visible columns to TColumnFit with the limits each may be narrowed to, then writes
// back widths, positions and, where needed, a smaller font.
void TrmBaseReport::FitColumns(TReportTable &t, const TReportTable::TValueWidths &widest)
{
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    const TItemFont engineFont = m_engine->Font();
    std::vector<TReportTableColumn *> visible;
    std::vector<TColumnFit::TColumn> fit;
    for (size_t i = 0; i < t.Columns.size(); ++i) {
        TReportTableColumn &c = *t.Columns[i];
        if (c.Hidden)
            continue;
        TColumnFit::TColumn f;
        f.Desired = c.DesiredWidth;
        f.Padding = i + 1 < t.Columns.size() ? c.Padding : 0;
        f.Shrink = c.Shrink;
        f.Stretch = c.Stretch;
        f.FontSize = c.Font ? c.Font->Size : engineFont.Size;
        // Words of text wrap apart; a figure, a date or an identifier stays on one line.
        const bool words = c.WordWrap || !(c.IsNumeric() || c.FieldType == ftDate || c.FieldType == ftDateTime ||
                                             c.FieldType == ftTimeStamp);
        // The least width: with a widest word of 0.5 and a widest value of 1.2, a text column may
        // go down to 0.5, but a figure needs 1.2.
        f.Floor = words ? widest.Word[i] : std::max(widest.Word[i], widest.Value[i]);
        // The width at which values stay on one line. A word-wrapped column has no such wish
        // beyond its floor.
        f.Line = c.WordWrap ? f.Floor : std::max(f.Floor, widest.Value[i]);
        // Narrowed, a column still holds its heading's words, as wide as it was asked.
        double heading = 0;
        for (const QString &w : QString(c.Heading).replace(u'\r', u' ').split(blank, Qt::SkipEmptyParts))
            heading = std::max(heading, ValueWidth(c, w) + 0.01);
        // The heading's longest word raises the floor, but not past the desired width, so a long
        // heading cannot force a column wider than asked.
        f.Floor = std::max(f.Floor, std::min(heading, c.DesiredWidth));
        f.Line = std::max(f.Line, f.Floor);
        visible.push_back(&c);
        fit.push_back(f);
    }
    if (visible.empty())
        return;
    // Plain text counts characters, and files that keep tables have no page edge: a
    // smaller print gains nothing there.
    TItemFont large = engineFont, small = engineFont;
    large.Size = 10;
    small.Size = TColumnFit::kSmallestFontSize;
    // Found by measuring: if four zeros are no wider at size 10 than at the smallest size, the
    // engine does not scale text and the fit must do without smaller print.
    const bool canScale = !m_engine->KeepsTables() &&
                          m_engine->TextWidth(QStringLiteral("0000"), &large) > m_engine->TextWidth(QStringLiteral("0000"), &small);
    const TColumnFit::TResult r =
        TColumnFit::Fit(fit, PageWidth() - LeftMargin - RightMargin - t.Indent, canScale);
    double x = 0;
    for (size_t i = 0; i < visible.size(); ++i) {
        TReportTableColumn &c = *visible[i];
        // Only fonts above the cap change; a column that is already smaller keeps its own.
        if (fit[i].FontSize > r.FontCap) {
            TItemFont f = c.Font ? *c.Font : engineFont;
            if (!c.Font) {
                f.Style = c.FontStyle;
                c.FontFollowsStyle = true;
            }
            f.Size = r.FontCap;
            // The column holds a bare pointer, so the table keeps the font alive for it.
            c.Font = t.KeepFont(f);
        }
        c.Position = x;
        c.ActualWidth = r.Widths[i];
        // The next column starts after this width and its scaled padding: a width of 1.0 with
        // padding 0.1 and a factor of 0.5 puts it at 1.05.
        x += c.ActualWidth + c.Padding * r.PaddingFactor;
    }
}

// Starts a line with the table's name and the widths of its visible columns. Cells are added by
// the caller, and CellOf numbers them by the same visible columns.
TTableLine TrmBaseReport::TableLineOf(const TReportTable &T, TTableLineKind Kind) const
{
    TTableLine line;
    line.Table = T.Name;
    line.Kind = Kind;
    line.Widths.reserve(T.Columns.size());
    for (const auto &c : T.Columns)
        if (!c->Hidden)
            line.Widths.push_back(c->ActualWidth);
    line.ColumnCount = int(line.Widths.size());
    return line;
}

TTableCell TrmBaseReport::CellOf(const TReportTable &T, const TReportTableColumn &C, const QString &Text) const
{
    TTableCell cell;
    // Hidden columns are not counted, so with the second of three hidden, the third comes directly
    // after the first and matches its entry in Widths.
    for (const auto &c : T.Columns) {
        if (c.get() == &C)
            break;
        if (!c->Hidden)
            ++cell.Column;
    }
    cell.Text = Text;
    cell.Justification = C.Justification;
    // A column's own font is used as it is, style included; FontStyle applies only to columns that
    // fall back on the engine's font.
    if (C.Font)
        cell.Font = *C.Font;
    else {
        cell.Font = m_engine->Font();
        cell.Font.Style = C.FontStyle;
    }
    switch (C.FieldType) {
    case ftCurrency: cell.Type = TTableCellType::Money; break;
    // A whole number that adds up is a count; one that does not is a number naming something.
    case ftInteger:
        cell.Type = C.PrintSubTotal || C.PrintGrandTotal ? TTableCellType::Number : TTableCellType::Identifier;
        break;
    case ftFloat: cell.Type = TTableCellType::Number; break;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: cell.Type = TTableCellType::Date; break;
    default:
        cell.Type = TTableCellType::Text;
    }
    return cell;
}
