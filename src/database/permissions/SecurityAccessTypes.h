/*
 * Keeps read, write and delete rights as a typed flag set and masks them to three bits on the way
 * to and from integers.
 */
#pragma once

#include <QFlags>

enum class TSecAccessType : unsigned char { atRead = 1, atWrite = 2, atDelete = 4 };
Q_DECLARE_FLAGS(TSecAccessTypes, TSecAccessType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSecAccessTypes)

namespace SecurityAccessTypes {

// 7 is 1 + 2 + 4.
inline constexpr TSecAccessTypes AllAccessTypes = TSecAccessTypes::fromInt(7);

// Stored flags: 1 read, 2 write, 4 delete; other bits are ignored.
inline TSecAccessTypes IntToSecAccessTypes(int flags)
{
    return TSecAccessTypes::fromInt(flags & 7);
}

inline int SecAccessTypesToInt(TSecAccessTypes types)
{
    return types.toInt() & 7;
}

} // namespace SecurityAccessTypes
