// FormatSizeText: the Size cell text.
#include "ui/results/format_size_text.h"

namespace ferrisk {
namespace {

QString fixed(const QLocale& locale, double value, int decimals) {
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString FormatSizeText(std::optional<std::int64_t> size, int unit, const QLocale& base) {
    if (!size)
        return {};
    QLocale locale = base;
    // Without group separators, 1234567 bytes become "1205,63 KB", not "1.205,63 KB".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (unit) {
    case 0:
        // Bytes are plain digits, with no locale and no unit.
        return QString::number(*size);
    case 1: {
        const double v = static_cast<double>(*size) / 1024.0;
        QString text = fixed(locale, v, 2) + " KB";
        // The comparisons use a comma, so they match only where the locale's decimal separator is
        // a comma. For example, 3 bytes are 0.0029 KB, which gives "0,00 KB" and becomes "0,01
        // KB"; 2048 bytes give "2,00 KB", which becomes "2 KB".
        if (text == "0,00 KB")
            text = "0,01 KB";
        if (text.contains(",00 KB"))
            text = fixed(locale, v, 0) + " KB";
        return text;
    }
    case 2: {
        const double v = static_cast<double>(*size) / 1048576.0;
        QString text = fixed(locale, v, 2) + " MB";
        // For example, 1000 bytes are about 0.00095 MB and give "0,001 MB" from three decimals.
        // 100 bytes give "0,000 MB", which becomes "0,001 MB".
        if (text == "0,00 MB") {
            text = fixed(locale, v, 3) + " MB";
            if (text == "0,000 MB")
                text = "0,001 MB";
        }
        // For example, "1,00 MB" becomes "1 MB". "0,001 MB" is not matched, because "1" follows
        // its "00".
        if (text.contains(",00 MB"))
            text = fixed(locale, v, 0) + " MB";
        return text;
    }
    default:
        return {};
    }
}

} // namespace ferrisk
