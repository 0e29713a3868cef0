// libpq's messages on one line, the connection string's options and the server's name.
#include "index/postgres_libpq.h"

#include <algorithm>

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

bool SendCopy(PGconn* conn, const std::string& copy, CopyRows& rows, std::string& sqlState) {
    sqlState.clear();
    bool sent = false;
    {
        const Result started(PQexec(conn, copy.c_str()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
            sqlState = started.sqlState();
            return false;
        }
        const std::string& data = rows.finished();
        constexpr std::size_t kChunk = 1 << 20;
        sent = true;
        for (std::size_t at = 0; at < data.size() && sent; at += kChunk)
            sent = PQputCopyData(conn, data.data() + at,
                                 static_cast<int>(std::min(kChunk, data.size() - at))) == 1;
        // Ended with an error message when a chunk could not be sent: the server then drops
        // the rows it was given.
        sent = PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent") == 1 && sent;
    }
    // Every result of the COPY is read, so that the connection is ready for the next statement.
    bool done = false;
    while (PGresult* result = PQgetResult(conn)) {
        const Result read(result);
        if (read.ok())
            done = true;
        else if (sqlState.empty())
            sqlState = read.sqlState();
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return sent && done && sqlState.empty();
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
