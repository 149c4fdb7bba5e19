/*
 * Holds a report table's columns and supplies their values row by row from the dataset, from
 * handlers or from direct setters. DoBeforePrintTable resets the subtotals and DoBeforePrintRow
 * the values; SetFieldValue then fills a column, and AddToTotals has to run while those values
 * still stand. WidestValues walks the same rows ahead of printing, with the same SetFieldValue, to
 * measure the texts, and afterwards puts cursors and column values back.
 */
#include "reporting/reports/TReportTable.h"

#include "foundation/text/MiscNumbers.h"
#include "foundation/translation/TranslationLookupList.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "reporting/reports/ReportFormat.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace
{
// Strips only spaces and carriage returns, from both ends. Tabs and line feeds stay and also stop
// the trimming, so a text ending in a line feed and a space loses just the space.
QString TrimBlanks(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && (s[b] == u' ' || s[b] == u'\r'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\r'))
        --e;
    return s.mid(b, e - b);
}

// Rebuilds the value from its date and clock time alone, which drops a time zone or offset: 14:30
// UTC prints as 14:30 and is not shifted to local time.
QDateTime LocalDateTime(const TField &field)
{
    const QDateTime dt = field.AsDateTime();
    return QDateTime(dt.date(), dt.time());
}
} // namespace

TReportTable::TReportTable(const QString &name) : Name(name.toUpper()) {}

TReportTable::~TReportTable() = default;

void TReportTable::SetTableFont(const TItemFont &font)
{
    m_font = std::make_unique<TItemFont>(font);
}

// Columns hold plain pointers to fonts, so a font made for one of them is owned by the table here.
// An equal font is reused, which keeps the list short when the style is switched back and forth
// between rows. Each font has its own allocation, so a returned pointer survives growth of the
// list.
const TItemFont *TReportTable::KeepFont(const TItemFont &font)
{
    for (const auto &f : m_keptFonts)
        if (*f == font)
            return f.get();
    m_keptFonts.push_back(std::make_unique<TItemFont>(font));
    return m_keptFonts.back().get();
}

// A handler replaces the dataset's own answer entirely. With neither a handler nor a dataset the
// table counts as being at its end, so a loop over it stops at once.
bool TReportTable::Eof() const
{
    if (OnGetTableEOF)
        return OnGetTableEOF(const_cast<TReportTable &>(*this));
    return Dataset ? Dataset->Eof() : true;
}

void TReportTable::Next()
{
    if (OnNextRecord)
        OnNextRecord(*this);
    else if (Dataset)
        Dataset->Next();
}

bool TReportTable::ValidateRow()
{
    return OnValidateRow ? OnValidateRow(*this) : true;
}

// Tells whether the table has something to print. Its own handler decides if set; otherwise one
// row accepted by OnValidateRow is enough and ends the search. Without a dataset or a row handler
// there is nothing to ask and the answer is true. The walk starts at the current record, not at
// the first.
bool TReportTable::DoValidateTable()
{
    if (OnValidateTable)
        return OnValidateTable(*this);
    if (!Dataset || !OnValidateRow)
        return true;
    auto *cds = dynamic_cast<TClientDataSet *>(Dataset);
    if (!cds) // a forward-only source can only be asked about its current record
        return !Eof() && OnValidateRow(*this);
    const int saved = cds->RecNo();
    bool valid = false;
    try {
        while (!Eof()) {
            if (OnValidateRow(*this)) {
                valid = true;
                break;
            }
            // The walk ends on the last record without waiting for Eof: with 3 records, rows 1, 2
            // and 3 are asked and a move to 4 is not tried.
            if (cds->RecNo() >= cds->RecordCount())
                break;
            cds->SetRecNo(cds->RecNo() + 1);
        }
    } catch (...) {
        if (saved > 0)
            cds->SetRecNo(saved);
        throw;
    }
    if (saved > 0)
        cds->SetRecNo(saved);
    return valid;
}

namespace
{
// Where a cursor stands, to be put back after a walk over its rows.
struct TCursorPlace
{
    TClientDataSet *Rows;
    int RecNo;
    bool Bof, Eof;
};

void PutBack(const TCursorPlace &p)
{
    TClientDataSet &d = *p.Rows;
    // First follows the master's record again before the detail's place is set.
    d.First();
    if (p.RecNo <= 0 || d.Eof())
        return;
    // First already leaves the cursor on record 1 at Bof, so the number is set only for another
    // record, or to leave the Bof state when the cursor was not in it.
    if (p.RecNo > 1 || !p.Bof)
        d.SetRecNo(p.RecNo);
    // The record number cannot tell a cursor on the last record from one that has run past it; one
    // more step brings Eof back.
    if (p.Eof)
        d.Next();
}

// Calls Visit on every record of Chain's last dataset under every record of the ones
// before it, each the master of the next.
void EveryRecord(const std::vector<TClientDataSet *> &Chain, size_t Level, const std::function<void()> &Visit)
{
    TClientDataSet &d = *Chain[Level];
    // Each step here changes the rows of the next level, which is why that level starts again from
    // its First: two masters with 3 and 1 details give 4 visits.
    for (d.First(); !d.Eof(); d.Next()) {
        if (Level + 1 < Chain.size())
            EveryRecord(Chain, Level + 1, Visit);
        else
            Visit();
    }
}
} // namespace

// Returns for each column the widest whole value and the widest single word, as measured by Width.
// A figure of 0 means nothing was measured: Value stays 0 for word-wrapped columns, and both stay
// 0 for the whole table when its rows cannot be walked. For "Net total" in a column without
// wrapping, Value takes the whole text and Word the wider of "Net" and "total".
TReportTable::TValueWidths TReportTable::WidestValues(
    const std::function<double(const TReportTableColumn &, const QString &)> &Width)
{
    TValueWidths widest{std::vector<double>(Columns.size(), 0.0), std::vector<double>(Columns.size(), 0.0)};
    // Rows the report's code supplies cannot be walked ahead of printing.
    if (((OnGetTableEOF || OnNextRecord) && !OnRowText) || OnRowSetFieldValue)
        return widest;
    auto *own = dynamic_cast<TClientDataSet *>(Dataset);
    if (!own || !own->Active())
        return widest;
    // A column with OnColumnPrint is left out, since its cell is the handler's affair. Values made
    // by a column handler count only with SizeFromValues, because measuring calls that handler
    // once more for each record.
    auto measured = [](const TReportTableColumn &c) {
        if (c.Hidden || c.OnColumnPrint)
            return false;
        if (c.OnColumnSetFieldValue || c.OnColumnSetFieldIntValue || c.OnColumnSetFieldFloatValue)
            return c.SizeFromValues;
        return !c.FieldName.isEmpty();
    };
    // OnRowText can assign any column, so its presence alone makes the walk worthwhile.
    bool any = bool(OnRowText);
    for (const auto &c : Columns)
        any = any || measured(*c);
    if (!any)
        return widest;

    // A detail table shows the rows of its master's current record only: the walk goes
    // through every record of the masters above it, the dataset a nested one belongs to or
    // the parent table's dataset whose scrolling moves the detail's rows (without that
    // event the detail shows the same rows under every parent record).
    std::vector<TClientDataSet *> chain{own};
    const TReportTable *table = this;
    // Each turn puts one more master at the front, so the chain runs from the outermost master
    // down to this table's own dataset. A master that is closed ends the climb, and so does one
    // already in the chain, which would otherwise keep the loop going forever.
    for (;;) {
        TClientDataSet *d = chain.front();
        TClientDataSet *up = nullptr;
        const TReportTable *parent = table ? table->ParentTable : nullptr;
        // A parent whose rows come from handlers cannot be stepped through by moving its dataset.
        if (parent && (parent->OnGetTableEOF || parent->OnNextRecord))
            parent = nullptr;
        if (TDataSetField *f = d->DataSetField())
            up = dynamic_cast<TClientDataSet *>(f->DataSet());
        else if (parent)
            if (auto *p = dynamic_cast<TClientDataSet *>(parent->Dataset); p && p->AfterScroll)
                up = p;
        if (!up || !up->Active() || std::find(chain.begin(), chain.end(), up) != chain.end())
            break;
        chain.insert(chain.begin(), up);
        // Once a master is not the parent table's dataset, the table links no longer match the
        // chain, and further masters are found through nesting alone.
        table = parent && parent->Dataset == up ? parent : nullptr;
    }

    std::vector<TCursorPlace> places;
    for (TClientDataSet *d : chain) {
        // A record being edited is not the walk's to post.
        if (d->State() != dsBrowse)
            return widest;
        places.push_back({d, d->RecNo(), d->Bof(), d->Eof()});
    }
    // Masters first: a detail's rows follow its master's record.
    const auto restore = qScopeGuard([&] {
        for (const TCursorPlace &p : places)
            PutBack(p);
    });
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    struct TKept
    {
        QString Str;
        qint64 Int;
        double Float;
        bool Assigned;
    };
    std::vector<TKept> kept;
    for (const auto &c : Columns)
        kept.push_back({c->StrValue, c->IntValue, c->FloatValue, c->ValueAssigned});
    // Guards run in reverse order of their creation, so the column values go back first and the
    // cursors after them, also when Width throws something the walk does not catch.
    const auto putBack = qScopeGuard([&] {
        for (size_t i = 0; i < Columns.size(); ++i) {
            TReportTableColumn &c = *Columns[i];
            c.StrValue = kept[i].Str;
            c.IntValue = kept[i].Int;
            c.FloatValue = kept[i].Float;
            c.ValueAssigned = kept[i].Assigned;
        }
    });
    EveryRecord(chain, 0, [&] {
        if (OnRowText) {
            // ValueAssigned decides below whether a text counts as given for this record, so a
            // mark left by the previous record has to go first.
            for (auto &c : Columns)
                c->ClearValue();
            try {
                OnRowText(*this);
            } catch (const std::exception &) {
                // A text that cannot be made fails when its row prints, not here.
            }
        }
        for (size_t i = 0; i < Columns.size(); ++i) {
            TReportTableColumn &c = *Columns[i];
            const bool given = OnRowText && c.ValueAssigned;
            if (c.Hidden || c.OnColumnPrint || (!given && !measured(c)))
                continue;
            // SetFieldValue writes into the column. Putting the value back after each measurement
            // lets the handlers of later columns see what OnRowText or the caller left, not a
            // trace of the measuring.
            const QString str = c.StrValue;
            const qint64 intValue = c.IntValue;
            const double floatValue = c.FloatValue;
            try {
                if (!given)
                    SetFieldValue(c);
                const QString &v = c.StrValue;
                const bool oneWord = std::none_of(v.cbegin(), v.cend(), [](QChar ch) { return ch.isSpace(); });
                // A wrapping column needs no width for its whole line, so a text of several words
                // is measured there word by word only. A text without blanks is measured once and
                // serves both figures.
                if (!c.WordWrap || oneWord) {
                    const double w = Width(c, v);
                    if (!c.WordWrap)
                        widest.Value[i] = std::max(widest.Value[i], w);
                    if (oneWord)
                        widest.Word[i] = std::max(widest.Word[i], w);
                }
                if (!oneWord)
                    for (const QString &w : v.split(blank, Qt::SkipEmptyParts))
                        widest.Word[i] = std::max(widest.Word[i], Width(c, w));
            } catch (const std::exception &) {
                // A value that cannot be read fails when its row prints, not here.
            }
            c.StrValue = str;
            c.IntValue = intValue;
            c.FloatValue = floatValue;
        }
    });
    return widest;
}

// Subtotals start over with each printing of the table, while grand totals are not touched here: a
// detail table printed under three parent records gets three subtotals and one running grand
// total.
void TReportTable::DoBeforePrintTable()
{
    for (auto &c : Columns) {
        c->ClearValue();
        c->SubTotal = 0;
        c->SubTotalFloat = 0;
    }
    if (OnBeforePrintTable)
        OnBeforePrintTable(*this);
}

// The values are cleared before the handler runs, so whatever it assigns through the SetColumn
// methods stays for the row.
void TReportTable::DoBeforePrintRow()
{
    for (auto &c : Columns)
        c->ClearValue();
    if (OnBeforePrintRow)
        OnBeforePrintRow(*this);
}

void TReportTable::DoAfterPrintRow()
{
    if (OnAfterPrintRow)
        OnAfterPrintRow(*this);
}

void TReportTable::DoAfterPrintTable()
{
    if (OnAfterPrintTable)
        OnAfterPrintTable(*this);
}

// Points every column back at the table's own font, dropping restyled ones. It is needed after
// SetTableFont, which replaces the font object the columns were pointing to.
void TReportTable::SetFont(TFontStyles)
{
    for (auto &c : Columns)
        c->Font = m_font.get();
}

// Columns share font objects, so the style is changed on a copy and not in place, where it would
// restyle the other columns too. A column without FontFollowsStyle records the new style but keeps
// its font.
void TReportTable::SetFontStyle(TFontStyles style)
{
    for (auto &c : Columns) {
        c->FontStyle = style;
        if (c->FontFollowsStyle && c->Font) {
            TItemFont f = *c->Font;
            f.Style = style;
            c->Font = KeepFont(f);
        }
    }
}

TReportTableColumn &TReportTable::AddColumn(const QString &FieldName, const QString &Heading, double Width,
    const QString &DisplayFormat, TTableColumnJustification Justification, bool WordWrap, double Padding, bool Stretch,
    TFieldType FieldType, bool Print_SubTotal)
{
    auto c = std::make_unique<TReportTableColumn>();
    c->Name = FieldName.toUpper();
    c->Heading = Heading.contains(u'%') ? Translate::TranslationManager().StrSubstitute(Heading) : Heading;
    c->FieldName = FieldName;
    c->DisplayFormat = DisplayFormat;
    c->DesiredWidth = Width;
    c->Justification = Justification;
    c->WordWrap = WordWrap;
    // Zero stands for the default gap of 0.1, so a column without a gap has to be set up on the
    // returned reference.
    c->Padding = Padding == 0 ? 0.1 : Padding;
    c->Stretch = Stretch;
    c->FieldType = FieldType;
    c->PrintSubTotal = Print_SubTotal;
    c->Font = m_font.get();
    c->FontStyle = FontStyle;
    Columns.push_back(std::move(c));
    // The column has its own allocation, so this reference stays good when more columns are added.
    return *Columns.back();
}

TReportTableColumn &TReportTable::AddIntegerColumn(const QString &FieldName, const QString &Heading, double Width,
    bool Print_SubTotal)
{
    return AddColumn(FieldName, Heading, Width, {}, TTableColumnJustification::tcjRight, false, 0.1, false,
        ftInteger, Print_SubTotal);
}

TReportTableColumn &TReportTable::AddDateColumn(const QString &FieldName, const QString &Heading, double Width)
{
    auto &c = AddColumn(FieldName, Heading, Width, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
        ftDateTime, false);
    c.Shrink = false;
    return c;
}

TReportTableColumn &TReportTable::AddCurrencyColumn(const QString &FieldName, const QString &Heading, double Width,
    bool Print_SubTotal)
{
    auto &c = AddColumn(FieldName, Heading, Width, QStringLiteral("#,##0.00"), TTableColumnJustification::tcjRight,
        false, 0.1, false, ftCurrency, Print_SubTotal);
    // Keeps amounts from being narrowed when the columns are fitted; a plain float column has the
    // same format but may shrink.
    c.Shrink = false;
    return c;
}

TReportTableColumn &TReportTable::AddFloatColumn(const QString &FieldName, const QString &Heading, double Width,
    bool Print_SubTotal)
{
    return AddColumn(FieldName, Heading, Width, QStringLiteral("#,##0.00"), TTableColumnJustification::tcjRight,
        false, 0.1, false, ftFloat, Print_SubTotal);
}

TReportTableColumn &TReportTable::AddWordWrapColumn(const QString &FieldName, const QString &Heading, double Width,
    bool Stretch)
{
    return AddColumn(FieldName, Heading, Width, {}, TTableColumnJustification::tcjLeft, true, 0.1, Stretch,
        ftString, false);
}

TReportTableColumn &TReportTable::AddPercentageColumn(const QString &FieldName, const QString &Heading)
{
    return AddColumn(FieldName, Heading, 0.5, QStringLiteral("##0.0%"), TTableColumnJustification::tcjRight, false,
        0.1, false, ftFloat, false);
}

// Names are stored in upper case by AddColumn, so letter case does not matter here. With duplicate
// names the column added first is found.
TReportTableColumn &TReportTable::FindColumn(const QString &Name) const
{
    const QString key = Name.toUpper();
    for (const auto &c : Columns)
        if (c->Name == key)
            return *c;
    throw Exception(QStringLiteral("Column Not Found: ") + key);
}

// The text is kept as given, and a numeric column also gets a number parsed from it, so that
// AddToTotals can sum a column that was set by text.
void TReportTable::SetColumnValue(const QString &Name, const QString &ColValue)
{
    TReportTableColumn &c = FindColumn(Name);
    c.StrValue = ColValue;
    if (c.IsIntegral())
        c.IntValue = Misc::StrToComp(ColValue);
    else if (c.FieldType == ftFloat)
        c.FloatValue = double(Misc::StrToComp(ColValue));
    c.ValueAssigned = true;
}

// For a currency column the value is in cents: 12345 shows as 123.45, while IntValue keeps 12345
// for the totals.
void TReportTable::SetColumnIntValue(const QString &Name, qint64 ColValue)
{
    TReportTableColumn &c = FindColumn(Name);
    c.IntValue = ColValue;
    c.StrValue = c.FieldType == ftCurrency ? ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), ColValue / 100.0)
                                           : QString::number(ColValue);
    c.ValueAssigned = true;
}

void TReportTable::SetColumnFloatValue(const QString &Name, double ColValue)
{
    TReportTableColumn &c = FindColumn(Name);
    c.FloatValue = ColValue;
    c.StrValue = c.FormatAssignedFloat(ColValue);
    c.ValueAssigned = true;
}

// The first source that applies wins: a column handler for text, integer or float, then the
// handler for the whole row, then the dataset field. Without a field name or a dataset the column
// is left alone, so a value assigned earlier through a SetColumn method survives.
void TReportTable::SetFieldValue(TReportTableColumn &c)
{
    // Only the text is passed to this handler; the numbers that AddToTotals reads change only if
    // the handler sets them on the column itself.
    if (c.OnColumnSetFieldValue) {
        c.OnColumnSetFieldValue(*this, c, c.StrValue);
        return;
    }
    if (c.OnColumnSetFieldIntValue) {
        c.OnColumnSetFieldIntValue(*this, c, c.IntValue);
        c.StrValue = c.IntValue == 0 && c.BlankZero ? QString() : c.FormatIntValue(c.IntValue);
        return;
    }
    if (c.OnColumnSetFieldFloatValue) {
        c.OnColumnSetFieldFloatValue(*this, c, c.FloatValue);
        c.StrValue = c.FloatValue == 0 && c.BlankZero ? QString() : c.FormatAssignedFloat(c.FloatValue);
        return;
    }
    if (OnRowSetFieldValue) {
        // Cleared first, so a handler that does nothing for this column gives a blank cell and not
        // an earlier value.
        c.StrValue.clear();
        OnRowSetFieldValue(*this, c, c.StrValue);
        return;
    }
    if (c.FieldName.isEmpty() || !Dataset)
        return;
    TField *field = Dataset->FieldByName(c.FieldName);
    if (c.IsIntegral()) {
        // Nothing is caught in this branch, so a failed conversion reaches the caller, whereas the
        // float and text branches below turn one into 0 or a blank.
        const bool isNull = field->IsNull();
        // A currency column prints cents: currency and float fields hold whole units in AsLargeInt.
        const bool centsField = c.FieldType == ftCurrency
                                && (field->DataType() == ftCurrency || field->DataType() == ftFloat);
        c.IntValue = field->DataType() == ftString ? (isNull || field->AsString().isEmpty()
                                                             ? 0
                                                             : Misc::StrToInt64Checked(field->AsString()))
                     : centsField                  ? field->AsCurrency()
                                                   : field->AsLargeInt();
        // BlankNull separates a missing value from a real zero: with it alone set, a null prints
        // blank and a stored 0 still prints. IntValue is 0 in both cases, so the totals do not
        // differ.
        c.StrValue = (c.IntValue == 0 && c.BlankZero) || (isNull && c.BlankNull) ? QString()
                                                                                  : c.FormatIntValue(c.IntValue);
        return;
    }
    // A null or unreadable value counts as 0 and prints as a formatted zero, 0.00 under
    // "#,##0.00".
    if (c.FieldType == ftFloat) {
        c.FloatValue = 0;
        if (!field->IsNull()) {
            try {
                c.FloatValue = field->AsFloat();
            } catch (const std::exception &) {
                c.FloatValue = 0;
            }
        }
        c.StrValue = ReportFormat::FormatFloat(c.DisplayFormat, c.FloatValue);
        return;
    }
    // The order of the tests sets their priority: a date type comes before the lookups, a string
    // list before a dictionary, and a column with either lookup does not use its display format.
    try {
        if (c.FieldType == ftDateTime || c.FieldType == ftDate)
            c.StrValue = field->IsNull() ? QString() : ReportFormat::FormatDateTime(c.DisplayFormat, LocalDateTime(*field));
        else if (const QStringList *list = c.LookupStringList()) {
            // LookupStringIndex is the field value that belongs to the list's first line. With an
            // index of 1, a field value of 3 takes the line at position 2, and a value outside the
            // list prints blank.
            const qint64 line = field->AsLargeInt() - c.LookupStringIndex();
            c.StrValue = line >= 0 && line < list->size() ? list->at(int(line)) : QString();
        } else if (const TTranslationLookupList *dict = c.LookupDictionary())
            c.StrValue = dict->TranslateItem(field->AsString());
        else if (!c.DisplayFormat.isEmpty()) {
            const QString text = TrimBlanks(field->AsString());
            // An empty text skips the mask, so that literals such as the dashes of "000-00-0000"
            // are not applied to a missing value.
            c.StrValue = text.isEmpty() ? text : ReportFormat::FormatMaskText(c.DisplayFormat, text);
        } else
            c.StrValue = TrimBlanks(field->AsString());
    } catch (const std::exception &) {
        c.StrValue.clear();
    }
}

// Call it once for each row that counts, as a second call adds the same values again. Integral
// columns, currency among them, are summed as whole numbers. Floats are summed unrounded, so two
// rows of 0.004 each print as 0.00 but add up to 0.008. Hidden columns are summed too.
void TReportTable::AddToTotals()
{
    for (auto &c : Columns) {
        if (c->IsIntegral()) {
            c->SubTotal += c->IntValue;
            c->GrandTotal += c->IntValue;
        } else if (c->FieldType == ftFloat) {
            c->SubTotalFloat += c->FloatValue;
            c->GrandTotalFloat += c->FloatValue;
        }
    }
}
