#pragma once

#include <QPageSize>

// Windows paper codes 1 to 41 and the page sizes they name.
namespace PaperSizes
{
// Letter for 0 and any code outside 1..41.
QPageSize FromPaperCode(unsigned code);
// The code of a page size, 0 when it has none.
unsigned ToPaperCode(const QPageSize &size);
} // namespace PaperSizes
