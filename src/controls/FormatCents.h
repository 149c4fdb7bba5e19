#pragma once
// An amount in cents as "#,##0.00" with the session's separators: 123450 gives "1,234.50".

#include <QtCore/QString>

QString FormatCents(qint64 Amount);
