// Conversions between the catalogues' date-time values (days since 30 December 1899, the time of
// day as the fraction) and Qt's dates and times, for the date and time fields of the dialogs, and
// the user's date and time formats of the texts the desktop shows.
#pragma once

#include "catalogues/date_time.h"

#include "catalogues/search_filters.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace ferrisk {

/// The calendar day of `value`.
inline QDate ToQDate(TDateTime value) {
    const DateParts d = DecodeDate(value);
    return QDate(d.year, d.month, d.day);
}

/// Midnight of `date`; zero for an invalid date.
inline TDateTime FromQDate(const QDate& date) {
    if (!date.isValid() || !IsValidDate(date.year(), date.month(), date.day()))
        return 0;
    return EncodeDate(date.year(), date.month(), date.day());
}

/// The time of day of `value`, to the second.
inline QTime ToQTime(TDateTime value) {
    const TimeParts t = DecodeTime(value);
    return QTime(t.hour, t.minute, t.second);
}

/// The fraction of a day of `time`, to the second.
inline TDateTime FromQTime(const QTime& time) {
    return time.isValid() ? EncodeTime(time.hour(), time.minute(), time.second()) : 0;
}

/// The user's long time format without a time zone: what the desktop shows of a time of day
/// ("HH:mm:ss", "h:mm:ss AP", ...).
inline QString LocaleTimeFormat() {
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove('t');
    return format.trimmed();
}

/// A time of day as the user's locale writes it.
inline QString LocaleTimeText(const QTime& time) {
    return QLocale().toString(time, LocaleTimeFormat());
}

/// A date in the user's short date format.
inline QString LocaleDateText(const QDate& date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

/// Dates and times of the filter descriptions in the user's formats.
inline TSearchFilters::DateTimeTexts LocaleFilterTexts() {
    TSearchFilters::DateTimeTexts texts;
    texts.date = [](TDateTime value) { return LocaleDateText(ToQDate(value)).toStdString(); };
    texts.time = [](TDateTime value) { return LocaleTimeText(ToQTime(value)).toStdString(); };
    return texts;
}

} // namespace ferrisk
