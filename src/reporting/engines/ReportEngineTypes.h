#pragma once

// Alignment of a text in its box, for engine texts and table columns.
enum class TTableColumnJustification { tcjLeft, tcjCenter, tcjRight };

enum class TPrinterOrientation { poPortrait, poLandscape };
