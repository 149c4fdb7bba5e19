#pragma once
#include "platform/dataset/ClientDataSet.h"
#include "salesreports/server/TCalcFieldRec.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDataSet;

// Folds the ordered rows of a user-defined report's query into one or two
// levels of group rows with their calculated columns (sum, minimum, maximum,
// average, median, count, percent of total), in one pass with only the
// current group of each level open. Then orders level one, keeps its first
// rows and walks it for the profile cross-reference.
//
// The caller declares the result (level one, with the nested "level2" field
// when there is a second level) and describes each level's columns; the
// rows' column names are the result's field names.
class TReportGeneratorFold
{
public:
    enum TCalculation { calcNone, calcSum, calcMin, calcMax, calcAverage, calcMedian, calcCount, calcPercentOfTotal };

    struct TColumn {
        QString Alias;
        int FieldNo = 0;
        int Calculation = calcNone;
        // The alternate key column that groups with this one (empty when the
        // field has none or it is hidden).
        QString KeyAlias;
        // A UDID of 1 to 99: its values are decimal texts, stored as floating point.
        bool Decimal = false;
        // A full card number, deciphered from the row's CipherColumn.
        bool FullCard = false;
        QString CipherColumn;
        // Field 186 keeps the card digits only.
        bool DigitsOnly = false;
        // Count of rows rather than of distinct values.
        bool CountsRows = false;
    };

    // Deciphers an encrypted companion value (empty for null).
    using TDecipher = std::function<QString(const QVariant &Cipher)>;
    // Runs after each row with the level-one rows so far; raises to stop.
    using TCancelCheck = std::function<void(int Level1Rows)>;

    TReportGeneratorFold(TClientDataSet &Level1, std::vector<std::vector<TColumn>> Levels);

    // Set: full card columns are deciphered; unset: they keep the masked text.
    TDecipher Decipher;
    TCancelCheck CancelCheck;

    // Folds every row from the current one on; returns the level-one rows.
    int Run(TDataSet &Rows);

    // Orders level one (and level two) by the aliases listed with ";" in
    // Sort, those also in DescSort descending, letter case ignored.
    void ApplySort(const std::vector<QString> &Sort, const std::vector<QString> &DescSort);
    // Deletes the last level-one rows (in the current order) beyond TopX.
    void KeepTop(int TopX);

private:
    struct TLevel {
        TClientDataSet *Ds = nullptr;
        std::vector<TColumn> Columns;
        std::vector<TCalcFieldRec> Calcs;
        // Key columns: the row's field index, the level's field index, text?
        struct TKey {
            int Row;
            int Group;
            bool Text;
            const TColumn *Card;
        };
        std::vector<TKey> Keys;
        // The open group's key values as posted, read once when it starts: every row
        // is compared with them; a text key's text without its trailing blanks, a card
        // number's as it stands.
        std::vector<QVariant> KeyValues;
        std::vector<QString> KeyTexts;
        std::vector<std::pair<int, int>> Copy;
        // Per calculation: its field in the level, its column in the rows, its column.
        std::vector<int> CalcFields;
        std::vector<int> CalcRows;
        std::vector<const TColumn *> CalcColumns;
        bool Open = false;
    };

    void Prepare(TDataSet &Rows);
    bool KeyChanged(TLevel &Level, TDataSet &Rows) const;
    void StartGroup(int Level, TDataSet &Rows);
    bool RowPerRecord(const TLevel &Level) const;
    void AppendRecords(size_t Level, TDataSet &Rows);
    void Accumulate(TLevel &Level, TDataSet &Rows);
    void Finish(TLevel &Level);
    QString CardText(const TColumn &Column, TDataSet &Rows) const;
    void PercentOfTotal(TLevel &Level);

    TClientDataSet &m_level1;
    std::vector<TLevel> m_levels;
    int m_level1Rows = 0;
};
