// Conversions between the catalogues' date-time values (days since 30 December 1899, the time of
// day as the fraction) and Qt's dates and times, for the date and time fields of the dialogs.
#pragma once

#include "catalogues/date_time.h"

#include <QDate>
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

} // namespace ferrisk
