#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace Misc
{
// Splits one 8-bit line into at most 1024 fields. Keeps positions only;
// fields are copied out on demand. Field numbers are 1-based.
class ParseStr
{
public:
    static constexpr int MaxFields = 1024;

    // The first character of fieldSep separates fields; fieldDelim, when not
    // empty, is a character that may enclose a field. The text ends at its
    // first NUL.
    ParseStr &Parse(const QByteArray &text, const QByteArray &fieldSep, const QByteArray &fieldDelim = {});
    // The same over Unicode text, taken through the ANSI code page.
    ParseStr &Parse(const QString &text, const QString &fieldSep, const QString &fieldDelim = {});

    // Empty for 0, above 1024, a field not there, or an empty field.
    QByteArray GetField(int i) const;
    QString Field(int i) const; // GetField decoded from the ANSI code page
    int GetPos(int i) const;
    // Index of the first field equal to value, both trimmed and upper-cased; 0 when none.
    int FindField(const QString &value) const;
    int NumOfFlds() const { return m_numOfFlds; }

    class Iterator
    {
    public:
        Iterator(const ParseStr *p, int i) : m_p(p), m_i(i) {}
        QString operator*() const { return m_p->Field(m_i); }
        Iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator!=(const Iterator &o) const { return m_i != o.m_i; }

    private:
        const ParseStr *m_p;
        int m_i;
    };
    Iterator begin() const { return Iterator(this, 1); }
    Iterator end() const { return Iterator(this, m_numOfFlds + 1); }

private:
    struct Pos
    {
        int32_t start = 0; // 1-based
        int32_t length = 0;
    };
    std::array<Pos, MaxFields> m_pos{};
    QByteArray m_s;
    int m_numOfFlds = 0;
};
} // namespace Misc
