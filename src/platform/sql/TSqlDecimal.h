#pragma once

#include <QMetaType>
#include <QString>

// An exact decimal as the database stores NUMERIC/DECIMAL: an unscaled
// 64-bit integer and the count of digits after the point. Money columns
// (cents) are TSqlDecimal(cents, 2); never goes through double.
class TSqlDecimal
{
public:
    TSqlDecimal() = default;
    TSqlDecimal(qint64 unscaled, int scale) : m_unscaled(unscaled), m_scale(scale) {}

    qint64 Unscaled() const { return m_unscaled; }
    int Scale() const { return m_scale; }

    // The same value with another scale; raises when digits would be lost
    // or the value no longer fits in 64 bits.
    TSqlDecimal Rescaled(int scale) const;

    // "-12.30" style text, as many decimals as the scale.
    QString ToString() const;
    // Accepts an optional sign, digits, an optional point and digits.
    static TSqlDecimal FromString(const QString &text);

    // Compares values, not representations: 1.5 == 1.50.
    bool operator==(const TSqlDecimal &other) const;
    bool operator!=(const TSqlDecimal &other) const { return !(*this == other); }

private:
    qint64 m_unscaled = 0;
    int m_scale = 0;
};

Q_DECLARE_METATYPE(TSqlDecimal)
