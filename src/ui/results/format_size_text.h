// FormatSizeText: the Size text of a result in the configured unit (bytes, KB or MB), as the
// results grid and the task results window show it.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace ferrisk {

/// The Size text of `size` bytes in `unit` (0 bytes, 1 KB, 2 MB; any other unit gives an empty
/// text); an empty size gives an empty text. KB and MB have two decimals with the locale's decimal
/// separator and no group separators; with a comma as separator a zero becomes "0,01 KB" or
/// "0,001 MB" and a whole number loses its ",00".
QString FormatSizeText(std::optional<std::int64_t> size, int unit,
                       const QLocale& locale = QLocale());

} // namespace ferrisk
