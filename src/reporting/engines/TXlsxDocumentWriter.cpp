#include "reporting/engines/TXlsxDocumentWriter.h"

#include "platform/Exception.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
// "1,234.56", "-12", "50.0%" (kept as text), never a date or code with letters.
bool AsNumber(const QString &text, double &value)
{
    static const QRegularExpression re(QStringLiteral("^-?(\\d{1,3}(,\\d{3})*|\\d+)(\\.\\d+)?$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    value = QString(text).remove(u',').toDouble(&ok);
    return ok;
}

// A column per position: numbers by their right edge, texts by their left
// edge. A number ending where a text starts (a fare column right before the
// itinerary) is its own column, ahead of the text's, not written over by it.
long NumberKey(double RightEdge)
{
    return std::lround(RightEdge * 20) * 2; // 0.05 inch
}

long TextKey(double LeftEdge)
{
    return std::lround(LeftEdge * 20) * 2 + 1;
}
} // namespace

void TXlsxDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    std::set<long> keys;
    for (const TPage &page : pages)
        for (const TText &t : page.texts) {
            double v;
            keys.insert(AsNumber(t.text, v) ? NumberKey(t.x + t.width) : TextKey(t.x));
        }
    std::map<long, lxw_col_t> column;
    for (long k : keys)
        column.emplace(k, lxw_col_t(column.size()));

    QFile::remove(m_fileName);
    const QByteArray path = QFile::encodeName(m_fileName);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *boldMoney = workbook_add_format(book);
    format_set_num_format(boldMoney, "#,##0.00");
    format_set_bold(boldMoney);

    lxw_row_t row = 0;
    for (const TPage &page : pages) {
        long lastY = LONG_MIN;
        for (const TText &t : Sorted(page)) {
            const long y = std::lround(t.y * 1000);
            if (lastY != LONG_MIN && y != lastY)
                ++row;
            lastY = y;
            const bool isBold = t.font.Style.testFlag(TFontStyle::fsBold);
            double v;
            if (AsNumber(t.text, v)) {
                lxw_format *f = t.text.contains(u'.') ? (isBold ? boldMoney : money) : (isBold ? bold : nullptr);
                worksheet_write_number(sheet, row, column[NumberKey(t.x + t.width)], v, f);
            } else {
                worksheet_write_string(sheet, row, column[TextKey(t.x)], t.text.toUtf8().constData(),
                    isBold ? bold : nullptr);
            }
        }
        if (lastY != LONG_MIN)
            ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
}
