/*
 * Keeps a set of enumeration values in one integer, so that membership, union and intersection are
 * single bitwise operations. Values reach storage through Bit, while FromBits and ToBits pass the
 * raw integer in and out unchanged.
 */
#pragma once

#include <initializer_list>

// A set over a small enumeration, one bit per ordinal value (bit n for value n),
// as the definition flags are stored.
template <typename Enum, typename Bits>
class TSmallSet
{
public:
    constexpr TSmallSet() = default;
    constexpr TSmallSet(std::initializer_list<Enum> values)
    {
        for (Enum v : values)
            m_bits |= Bit(v);
    }
    static constexpr TSmallSet FromBits(Bits bits)
    {
        TSmallSet s;
        s.m_bits = bits;
        return s;
    }

    constexpr bool Contains(Enum v) const { return (m_bits & Bit(v)) != 0; }
    constexpr bool Intersects(TSmallSet other) const { return (m_bits & other.m_bits) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr Bits ToBits() const { return m_bits; }
    void Include(Enum v) { m_bits |= Bit(v); }
    // The cast narrows the complement back to Bits, since ~ widens small types to int.
    void Exclude(Enum v) { m_bits &= Bits(~Bit(v)); }
    constexpr TSmallSet operator+(TSmallSet other) const { return FromBits(Bits(m_bits | other.m_bits)); }
    constexpr TSmallSet operator*(TSmallSet other) const { return FromBits(Bits(m_bits & other.m_bits)); }
    constexpr bool operator==(const TSmallSet &other) const = default;

private:
    // Ordinals must stay below the width of Bits: in an 8-bit set value 3 gives 0x08, while value
    // 8 would be cut off to 0.
    static constexpr Bits Bit(Enum v) { return Bits(Bits(1) << unsigned(v)); }
    Bits m_bits = 0;
};
