#pragma once

#include <QString>

// A password the program's strength rules accept, for the users tests make.
inline const QString kRight = QStringLiteral("Right#Pass7");
