/*
 * Folds source rows into groups on one or more levels, each deeper level being a dataset nested in
 * the records of the one above. Run has Prepare turn aliases into field indexes, then takes each
 * row through the levels from the outside in: a changed key finishes the open groups and starts
 * new ones, and Accumulate adds the row to the running calculations. A key is compared with the
 * current group only, so rows of one group must arrive next to each other. Percentages need
 * finished totals and follow in a second pass. ApplySort and then KeepTop work on the result after
 * Run.
 */
#include "salesreports/server/TReportGeneratorFold.h"

#include "foundation/text/CreditCardFuncs.h"
#include "foundation/text/MiscNumbers.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldValue.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
const QString sLevel2 = QStringLiteral("level2");

bool IsNumberType(TFieldType Type)
{
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool IsDateType(TFieldType Type)
{
    return Type == ftDate || Type == ftDateTime || Type == ftTimeStamp;
}

// The view points into S, so the string must outlive it: KeyChanged keeps the row text in a local,
// and StartGroup copies the view at once.
QStringView TrimRight(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1) == QLatin1Char(' '))
        --n;
    return QStringView(S).left(n);
}

// The row value as the number a calculation adds up.
QVariant Number(const TField &Field, bool Decimal)
{
    if (Decimal)
        return Misc::StrToDecimal(Field.AsString());
    // A null counts as 0 and so takes part in sums and in whole-number minima and maxima, whereas
    // text and date minima leave it out.
    return Field.IsNull() ? qint64(0) : Field.AsLargeInt();
}

double ToDouble(const QVariant &V)
{
    return V.toDouble();
}

QString Joined(const QString &List)
{
    QString s = List;
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s;
}

// Value / Total in thousandths, a half to the even neighbour, in whole
// numbers so that no half is lost to binary fractions.
qint64 Thousandths(qint64 Value, qint64 Total)
{
    // Moves the sign to Value, so that the remainder can be compared with a positive Total.
    if (Total < 0) {
        Total = -Total;
        Value = -Value;
    }
    // The product must fit in 64 bits, which limits Value to about 9.2 * 10^15 either way.
    const qint64 scaled = Value * 1000;
    qint64 q = scaled / Total;
    const qint64 r = scaled % Total;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    // For 1 of 16, 1000 / 16 gives 62 remainder 8, an exact half, and the even 62 stays; for 3 of
    // 16, 187 remainder 8 goes up to 188. The direction comes from the remainder because q may be
    // 0 and carry no sign.
    if (twice > Total || (twice == Total && q % 2 != 0))
        q += r < 0 ? -1 : 1;
    return q;
}

void SortBy(TClientDataSet &Ds, const QString &Name, const QString &Sort, const QString &DescSort)
{
    if (Sort.isEmpty() && DescSort.isEmpty())
        return;
    const QString fields = Joined(Sort);
    // The module's dataset outlives a run: the next run's order replaces this one.
    for (const TIndexDef &d : Ds.IndexDefs())
        if (d.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            // The loop ends right after the deletion, since the list it walks has just changed.
            Ds.DeleteIndex(Name);
            break;
        }
    Ds.AddIndex(Name, fields, ixCaseInsensitive, Joined(DescSort), fields);
    Ds.SetIndexName(Name);
}
} // namespace

// Stops at the first empty level and drops those after it, as a level can only hang in the records
// of the one directly above.
TReportGeneratorFold::TReportGeneratorFold(TClientDataSet &Level1, std::vector<std::vector<TColumn>> Levels)
    : m_level1(Level1)
{
    for (auto &cols : Levels) {
        if (cols.empty())
            break;
        TLevel level;
        level.Columns = std::move(cols);
        m_levels.push_back(std::move(level));
    }
}

// Resolves names once, so that the work per row goes by index. Keys and CalcColumns hold pointers
// into level.Columns, which must therefore not change until the run is over.
void TReportGeneratorFold::Prepare(TDataSet &Rows)
{
    for (size_t l = 0; l < m_levels.size(); ++l) {
        TLevel &level = m_levels[l];
        if (l == 0) {
            level.Ds = &m_level1;
        } else {
            TField *nested = m_levels[l - 1].Ds->FindField(l == 1 ? sLevel2 : QStringLiteral("level%1").arg(l + 1));
            level.Ds = nested && nested->DataType() == ftDataSet ? static_cast<TDataSetField *>(nested)->NestedDataSet()
                                                                  : nullptr;
            if (!level.Ds) {
                // Without its nested dataset this level and all deeper ones are dropped; the
                // levels above are already prepared and carry on.
                m_levels.resize(l);
                return;
            }
        }
        bool hasCalc = false;
        level.Calcs.clear();
        level.CalcFields.clear();
        level.CalcRows.clear();
        level.CalcColumns.clear();
        for (const TColumn &col : level.Columns) {
            if (col.Calculation <= calcNone)
                continue;
            hasCalc = true;
            // Calcs, CalcFields, CalcRows and CalcColumns are filled in step and share one index.
            // A -1 in CalcFields marks a column missing from the rows or the group, which
            // Accumulate and Finish skip.
            level.Calcs.emplace_back(col.FieldNo, col.Alias, col.Calculation);
            TField *f = level.Ds->FindField(col.Alias);
            TField *row = Rows.FindField(col.Alias);
            level.CalcFields.push_back(f && row ? f->Index() : -1);
            level.CalcRows.push_back(row ? row->Index() : -1);
            level.CalcColumns.push_back(&col);
        }
        level.Keys.clear();
        // Keys are needed only where rows are gathered: for calculations or for a level below. Any
        // other level gets no keys and takes a record for each row.
        if (hasCalc || l + 1 < m_levels.size()) {
            for (const TColumn &col : level.Columns) {
                if (col.Calculation > calcNone)
                    continue;
                for (const QString &alias : {col.Alias, col.KeyAlias}) {
                    if (alias.isEmpty())
                        continue;
                    TField *row = Rows.FindField(alias);
                    TField *group = level.Ds->FindField(alias);
                    if (!row || !group)
                        continue;
                    // Only the column's own alias is compared as a deciphered card number; its
                    // KeyAlias is compared by stored value.
                    level.Keys.push_back({row->Index(), group->Index(), group->DataType() == ftString,
                                          alias == col.Alias && col.FullCard ? &col : nullptr});
                }
            }
        }
        // Calculated columns are copied by name as well, and StartGroup clears them again.
        level.Copy.clear();
        for (int i = 0; i < level.Ds->FieldCount(); ++i) {
            TField *f = level.Ds->Fields(i);
            if (f->DataType() == ftDataSet)
                continue;
            if (TField *row = Rows.FindField(f->FieldName()))
                level.Copy.emplace_back(row->Index(), i);
        }
        level.Open = false;
    }
}

// Callers test Decipher first, because it is called here untested once the cipher column is found.
// A missing cipher column gives an empty text.
QString TReportGeneratorFold::CardText(const TColumn &Column, TDataSet &Rows) const
{
    TField *cipher = Rows.FindField(Column.CipherColumn);
    const QString text = cipher ? Decipher(cipher->Value()) : QString();
    return Column.DigitsOnly ? CreditCardFuncs::CardDigitsOnly(text) : text;
}

// Compares the row with the key values StartGroup remembered. Without keys, or before a first
// group, the answer is true, so the row starts a group.
bool TReportGeneratorFold::KeyChanged(TLevel &Level, TDataSet &Rows) const
{
    if (Level.Keys.empty() || !Level.Open)
        return true;
    for (size_t k = 0; k < Level.Keys.size(); ++k) {
        const TLevel::TKey &key = Level.Keys[k];
        const TField &row = *Rows.Fields(key.Row);
        const TField &group = *Level.Ds->Fields(key.Group);
        // StartGroup stored the deciphered number in the group, so the row is deciphered too
        // before the two are compared.
        if (key.Card && Decipher) {
            if (CardText(*key.Card, Rows).compare(Level.KeyTexts[k], Qt::CaseInsensitive) != 0)
                return true;
        } else if (key.Text) {
            // Most rows carry their group's own text: the exact test spares the case folding.
            const QString rowText = row.AsString();
            const QStringView a = TrimRight(rowText), b = Level.KeyTexts[k];
            // Letter case and trailing spaces do not separate groups: "Smith " and "SMITH" fall
            // together.
            if (a != b && a.compare(b, Qt::CaseInsensitive) != 0)
                return true;
        } else {
            // The remembered value has passed through the group's field, so the row value is
            // brought to that field's type before comparing.
            const QVariant value = FieldValue::Coerce(group.DataType(), row.Value(), group.FieldName());
            if (FieldValue::Compare(group.DataType(), value, Level.KeyValues[k]) != 0)
                return true;
        }
    }
    return false;
}

void TReportGeneratorFold::StartGroup(int Level, TDataSet &Rows)
{
    // Runs from the innermost level outwards and before Append: Finish edits the current record,
    // and a new parent record would switch the nested datasets away from theirs.
    for (int l = int(m_levels.size()) - 1; l >= Level; --l)
        Finish(m_levels[size_t(l)]);
    TLevel &level = m_levels[size_t(Level)];
    TClientDataSet &ds = *level.Ds;
    ds.Append();
    for (const auto &[row, group] : level.Copy)
        ds.Fields(group)->SetValue(Rows.Fields(row)->Value());
    // Copy has put the first row's raw value here; the field stays null until Finish writes the
    // result.
    for (int f : level.CalcFields)
        if (f >= 0)
            ds.Fields(f)->Clear();
    if (Decipher) {
        for (const TColumn &col : level.Columns)
            if (col.FullCard)
                if (TField *f = ds.FindField(col.Alias))
                    f->SetAsString(CardText(col, Rows));
    }
    // Posted before deeper levels add records to it, and before the keys are read back as the
    // fields hold them.
    ds.Post();
    level.KeyValues.clear();
    level.KeyTexts.clear();
    for (const TLevel::TKey &key : level.Keys) {
        const TField &group = *ds.Fields(key.Group);
        level.KeyValues.push_back(group.Value());
        const bool card = key.Card && Decipher;
        level.KeyTexts.push_back(card ? group.AsString() : key.Text ? TrimRight(group.AsString()).toString() : QString());
    }
    level.Open = true;
    // Under a new parent the deeper levels must start afresh even if their own key is unchanged,
    // such as the same item sold to the next customer.
    for (size_t l = size_t(Level) + 1; l < m_levels.size(); ++l)
        m_levels[l].Open = false;
    if (Level == 0)
        ++m_level1Rows;
}

// The last level without keys or calculations takes each row as a record of
// its own: such rows go in together, as Append and Post would put them.
bool TReportGeneratorFold::RowPerRecord(const TLevel &Level) const
{
    if (!Level.Keys.empty() || !Level.Calcs.empty() || !Level.Ds->BulkAppendable())
        return false;
    for (int i = 0; i < Level.Ds->FieldCount(); ++i)
        if (Level.Ds->Fields(i)->DataType() == ftDataSet)
            return false;
    // Deciphered columns are written by StartGroup, which the bulk path bypasses.
    if (Decipher)
        for (const TColumn &col : Level.Columns)
            if (col.FullCard)
                return false;
    return true;
}

// From the current row on, every row until a key of a level above changes:
// those levels' calculations take each row, the cancel check runs after each
// one as in Run, and the rows stay on the first one not taken.
void TReportGeneratorFold::AppendRecords(size_t Level, TDataSet &Rows)
{
    TLevel &level = m_levels[Level];
    TClientDataSet &ds = *level.Ds;
    std::vector<std::pair<int, const TField *>> copy;
    for (const auto &[row, group] : level.Copy)
        copy.emplace_back(group, ds.Fields(group));
    bool first = true;
    // Each call fills one record and returns true, or returns false to end the batch without a
    // record.
    ds.AppendStoredRows([&](std::vector<QVariant> &values) {
        // Run has already tested and accumulated the first row for the levels above, so doing it
        // again would count it twice.
        if (!first) {
            if (CancelCheck)
                CancelCheck(m_level1Rows);
            Rows.Next();
            if (Rows.Eof())
                return false;
            // All keys are tested before anything is added: a row that ends the batch goes back to
            // Run, which accumulates it itself.
            for (size_t l = 0; l < Level; ++l)
                if (KeyChanged(m_levels[l], Rows))
                    return false;
            for (size_t l = 0; l < Level; ++l)
                Accumulate(m_levels[l], Rows);
        }
        first = false;
        for (size_t i = 0; i < copy.size(); ++i) {
            const TField &field = *copy[i].second;
            // These values do not pass through SetValue, so they are converted to the field's type
            // here.
            values[size_t(copy[i].first)] =
                FieldValue::Coerce(field.DataType(), Rows.Fields(level.Copy[i].first)->Value(), field.FieldName());
        }
        if (Level == 0)
            ++m_level1Rows;
        return true;
    });
    level.Open = true;
}

void TReportGeneratorFold::Accumulate(TLevel &Level, TDataSet &Rows)
{
    for (size_t i = 0; i < Level.Calcs.size(); ++i) {
        TCalcFieldRec &rec = Level.Calcs[i];
        if (Level.CalcFields[i] < 0)
            continue;
        const TColumn *col = Level.CalcColumns[i];
        const TField *row = Rows.Fields(Level.CalcRows[i]);
        const TFieldType type = Level.Ds->Fields(Level.CalcFields[i])->DataType();
        switch (rec.Calculation) {
        case calcMedian:
        case calcCount:
            // Nulls stay out of the lists. The group field's type decides which list is used, so a
            // column fills just one. With CountsRows the row count alone is enough.
            if (!row->IsNull() && !col->CountsRows) {
                if (col->Decimal)
                    rec.NumValueList.append(Misc::StrToDecimal(row->AsString()));
                else if (IsNumberType(type))
                    rec.NumValueList.append(row->AsFloat());
                else if (IsDateType(type))
                    rec.DateValueList.append(row->AsDateTime());
                else
                    rec.StrValueList.append(row->AsString());
            }
            break;
        case calcMin:
        case calcMax:
            if (!IsNumberType(type) && !col->Decimal) {
                // Texts and dates by their own order; a null takes no part.
                const QVariant value = FieldValue::Coerce(type, row->Value());
                if (row->IsNull())
                    break;
                // The -2 stands for no value yet and makes the first one be taken.
                const int cmp = rec.Value.isValid() ? FieldValue::Compare(type, value, rec.Value) : -2;
                if (cmp == -2 || (rec.Calculation == calcMin ? cmp < 0 : cmp > 0))
                    rec.Value = value;
            } else {
                // Nulls count as 0 here: the minimum of the whole numbers 5, null and 8 is 0.
                const QVariant value = Number(*row, col->Decimal);
                const bool take = !rec.Value.isValid()
                    || (rec.Calculation == calcMin ? ToDouble(rec.Value) > ToDouble(value)
                                                   : ToDouble(rec.Value) < ToDouble(value));
                if (take)
                    rec.Value = value;
            }
            break;
        default: {
            // Sum, average and percentage all gather a plain sum; Finish and PercentOfTotal do the
            // rest. Whole numbers are added as 64-bit integers, not as doubles.
            const QVariant value = Number(*row, col->Decimal);
            if (!rec.Value.isValid())
                rec.Value = value;
            else if (col->Decimal)
                rec.Value = rec.Value.toDouble() + value.toDouble();
            else
                rec.Value = rec.Value.toLongLong() + value.toLongLong();
            break;
        }
        }
        // Rows with a null are counted too, so an average of 10, null and 20 is 30 / 3 = 10.
        ++rec.Count;
    }
}

// Writes the results into the group's record, on which the dataset must still stand, and clears
// the running state for the next group.
void TReportGeneratorFold::Finish(TLevel &Level)
{
    if (!Level.Open || Level.Calcs.empty())
        return;
    TClientDataSet &ds = *Level.Ds;
    ds.Edit();
    for (size_t i = 0; i < Level.Calcs.size(); ++i) {
        TCalcFieldRec &rec = Level.Calcs[i];
        if (Level.CalcFields[i] < 0)
            continue;
        TField &field = *ds.Fields(Level.CalcFields[i]);
        const bool decimal = Level.CalcColumns[i]->Decimal;
        QVariant value = rec.Value;
        switch (rec.Calculation) {
        case calcAverage:
            // With one row the sum already is the average. Whole numbers lose their fraction: 7
            // over 2 rows gives 3.
            if (rec.Count >= 2 && value.isValid())
                value = decimal ? QVariant(value.toDouble() / rec.Count) : QVariant(value.toLongLong() / rec.Count);
            break;
        case calcMedian: {
            if (!rec.NumValueList.isEmpty()) {
                QList<double> v = rec.NumValueList;
                std::sort(v.begin(), v.end());
                const qsizetype n = v.size();
                // With an even count the two middle values are averaged: 1, 2, 3, 10 gives 2.5,
                // which a whole-number field receives as 2.
                const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
                if (decimal || field.DataType() == ftFloat)
                    value = median;
                else
                    value = qint64(std::trunc(median));
            } else if (!rec.DateValueList.isEmpty()) {
                QList<qint64> v;
                for (const QDateTime &d : rec.DateValueList)
                    v.append(d.toMSecsSinceEpoch());
                std::sort(v.begin(), v.end());
                const qsizetype n = v.size();
                const qint64 median = n % 2 ? v[n / 2] : v[n / 2 - 1] + (v[n / 2] - v[n / 2 - 1]) / 2;
                value = QDateTime::fromMSecsSinceEpoch(median, QTimeZone::utc());
            } else {
                value = QVariant();
            }
            break;
        }
        case calcCount: {
            if (Level.CalcColumns[i]->CountsRows) {
                value = rec.Count;
            } else {
                // Counts distinct non-null values: 5, 5, 7 and null give 2. Texts are compared
                // exactly here, unlike group keys, so "Smith" and "SMITH" count as two.
                const std::set<double> nums(rec.NumValueList.begin(), rec.NumValueList.end());
                const QSet<QDateTime> dates(rec.DateValueList.begin(), rec.DateValueList.end());
                const QSet<QString> texts(rec.StrValueList.begin(), rec.StrValueList.end());
                value = qint64(nums.size()) + dates.size() + texts.size();
            }
            break;
        }
        default:
            break;
        }
        if (value.isValid() && !decimal && value.metaType().id() == QMetaType::Double && field.DataType() != ftFloat)
            value = qint64(std::trunc(value.toDouble()));
        field.SetValue(value);
        rec.Clear();
    }
    ds.Post();
}

// Replaces the sums that Finish left by their share of the total, as a fraction: 50 and 30 become
// 0.625 and 0.375. The total needs a pass of its own, because the second pass overwrites the sums.
// A total of 0 gives 0 throughout.
void TReportGeneratorFold::PercentOfTotal(TLevel &Level)
{
    std::vector<int> fields;
    for (size_t i = 0; i < Level.Calcs.size(); ++i)
        if (Level.Calcs[i].Calculation == calcPercentOfTotal && Level.CalcFields[i] >= 0)
            fields.push_back(Level.CalcFields[i]);
    if (fields.empty())
        return;
    TClientDataSet &ds = *Level.Ds;
    for (int f : fields) {
        qint64 total = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            total += ds.Fields(f)->AsLargeInt();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.Fields(f)->SetAsFloat(total == 0 ? 0.0 : double(Thousandths(ds.Fields(f)->AsLargeInt(), total)) / 1000.0);
            ds.Post();
        }
    }
}

int TReportGeneratorFold::Run(TDataSet &Rows)
{
    m_level1Rows = 0;
    Prepare(Rows);
    if (m_levels.empty())
        return 0;
    const size_t last = m_levels.size() - 1;
    const bool together = RowPerRecord(m_levels[last]);
    while (!Rows.Eof()) {
        bool taken = false;
        // With sums on both levels, the rows A x 1, A x 2, A y 3, B y 4 give A 6 with x 3 and y 3
        // beneath it, then B 4 with y 4.
        for (size_t l = 0; l < m_levels.size(); ++l) {
            if (l == last && together) {
                AppendRecords(l, Rows);
                taken = true;
                break;
            }
            if (KeyChanged(m_levels[l], Rows))
                StartGroup(int(l), Rows);
            Accumulate(m_levels[l], Rows);
        }
        // AppendRecords has already moved to the first row it did not take; another Next would
        // lose that row.
        if (taken)
            continue;
        if (CancelCheck)
            CancelCheck(m_level1Rows);
        Rows.Next();
    }
    // No key change follows the last row, so the groups still open are finished here, innermost
    // first.
    for (int l = int(m_levels.size()) - 1; l >= 0; --l)
        Finish(m_levels[size_t(l)]);
    PercentOfTotal(m_levels[0]);
    if (m_levels.size() > 1) {
        // Moving through the first level switches the nested dataset, so second-level shares
        // relate to their own parent's total.
        for (m_level1.First(); !m_level1.Eof(); m_level1.Next())
            PercentOfTotal(m_levels[1]);
    }
    m_level1.First();
    return m_level1Rows;
}

void TReportGeneratorFold::ApplySort(const std::vector<QString> &Sort, const std::vector<QString> &DescSort)
{
    // Entry 0 of both lists belongs to the first level, entry 1 to the second; DescSort may be
    // shorter than Sort. The second level's dataset is known only after Prepare, hence after Run.
    if (!Sort.empty())
        SortBy(m_level1, QStringLiteral("Level1Index"), Sort[0], DescSort.empty() ? QString() : DescSort[0]);
    if (Sort.size() > 1 && m_levels.size() > 1 && m_levels[1].Ds)
        SortBy(*m_levels[1].Ds, QStringLiteral("Level2Index"), Sort[1], DescSort.size() > 1 ? DescSort[1] : QString());
    m_level1.First();
}

// Deletes from the end of the current order, so ApplySort must come first for the top records to
// be the ones kept. With 25 records and TopX 10, the last 15 go; percentages still relate to the
// full total. Zero or less keeps everything.
void TReportGeneratorFold::KeepTop(int TopX)
{
    if (TopX <= 0)
        return;
    while (m_level1.RecordCount() > TopX) {
        m_level1.Last();
        m_level1.Delete();
    }
    m_level1.First();
}
