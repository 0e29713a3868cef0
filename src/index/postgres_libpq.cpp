// libpq's messages on one line, the connection string's options and the server's name.
#include "index/postgres_libpq.h"

namespace ferrisk::index_postgres {

std::string OneLine(const char* message) {
    std::string text = message ? message : "";
    for (char& c : text)
        if (c == '\n' || c == '\t' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::string squeezed;
    for (const char c : text)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += c;
    return squeezed;
}

ParsedConninfo::ParsedConninfo(const std::string& conninfo) {
    char* error = nullptr;
    options = PQconninfoParse(conninfo.c_str(), &error);
    PQfreemem(error); // may echo a part of the string: never shown
}

ParsedConninfo::~ParsedConninfo() {
    PQconninfoFree(options);
}

std::string ParsedConninfo::value(const char* keyword) const {
    for (auto* o = options; o && o->keyword; ++o)
        if (std::strcmp(o->keyword, keyword) == 0 && o->val)
            return o->val;
    return {};
}

std::string ServerName(const std::string& user, const std::string& host, const std::string& port,
                       const std::string& database) {
    std::string name = "PostgreSQL server ";
    if (!user.empty())
        name += user + "@";
    name += host.empty() ? std::string("localhost") : host;
    if (!port.empty())
        name += ":" + port;
    if (!database.empty())
        name += "/" + database;
    return name;
}

} // namespace ferrisk::index_postgres
