// Conversions between Qt's texts and the libraries' UTF-8 strings, for the dialogs.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ferrisk {

inline QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::vector<std::string> ToStdList(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

inline QStringList ToQStringList(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& s : list)
        out << QString::fromStdString(s);
    return out;
}

} // namespace ferrisk
