// The few pieces of libpq that the PostgreSQL index store works with: results read in binary
// form, the parameters of a statement, libpq's messages on one line, the connection string's
// options and the server's name as people write it.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ferrisk::index_postgres {

// The types of the parameters a statement sends (pg_type's OIDs).
inline constexpr Oid kInt8Oid = 20;
inline constexpr Oid kTextOid = 25;
inline constexpr Oid kByteaOid = 17;

/// The 64-bit number whose eight bytes at `bytes` come most significant first, as the binary
/// form of a result writes it.
inline std::uint64_t BigEndian(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

/// One result, freed with it. Columns are read in binary form (every query asks for it).
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool ok() const {
        const auto status = PQresultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    PGresult* get() const { return result_; }
    int rows() const { return PQntuples(result_); }
    bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    std::string bytes(int row, int column) const {
        return {PQgetvalue(result_, row, column),
                static_cast<std::size_t>(PQgetlength(result_, row, column))};
    }
    std::int64_t int64(int row, int column) const {
        if (isNull(row, column) || PQgetlength(result_, row, column) != 8)
            return 0;
        return static_cast<std::int64_t>(BigEndian(PQgetvalue(result_, row, column)));
    }
    double real(int row, int column) const {
        const std::uint64_t bits = static_cast<std::uint64_t>(int64(row, column));
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string sqlState() const {
        const char* state = PQresultErrorField(result_, PG_DIAG_SQLSTATE);
        return state ? state : "";
    }
    std::int64_t changed() const { return std::atoll(PQcmdTuples(result_)); }

private:
    PGresult* result_;
};

/// The parameters of one statement: texts, 64-bit numbers and bytes, sent in binary where exact.
class Params {
public:
    Params& text(std::string value) { return add(std::move(value), kTextOid, 0); }
    Params& bytes(std::string value) { return add(std::move(value), kByteaOid, 1); }
    Params& int8(std::int64_t value) {
        std::string big(8, '\0');
        auto bits = static_cast<std::uint64_t>(value);
        for (int i = 7; i >= 0; --i, bits >>= 8)
            big[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xff);
        return add(std::move(big), kInt8Oid, 1);
    }
    Params& null(Oid type) {
        values_.emplace_back();
        types_.push_back(type);
        formats_.push_back(1);
        nulls_.push_back(true);
        return *this;
    }

    PGresult* exec(PGconn* conn, const std::string& sql) const {
        const Sent sent(*this);
        return PQexecParams(conn, sql.c_str(), count(), types_.data(), sent.values.data(),
                            sent.lengths.data(), formats_.data(), 1);
    }
    /// Prepares `sql` as the statement `name`, for parameters of these types.
    PGresult* prepare(PGconn* conn, const char* name, const char* sql) const {
        return PQprepare(conn, name, sql, count(), types_.data());
    }
    /// Runs the prepared statement `name`.
    PGresult* execPrepared(PGconn* conn, const char* name) const {
        const Sent sent(*this);
        return PQexecPrepared(conn, name, count(), sent.values.data(), sent.lengths.data(),
                              formats_.data(), 1);
    }

private:
    struct Sent {
        explicit Sent(const Params& params) {
            for (std::size_t i = 0; i < params.values_.size(); ++i) {
                values.push_back(params.nulls_[i] ? nullptr : params.values_[i].data());
                lengths.push_back(static_cast<int>(params.values_[i].size()));
            }
        }
        std::vector<const char*> values;
        std::vector<int> lengths;
    };
    int count() const { return static_cast<int>(values_.size()); }
    Params& add(std::string value, Oid type, int format) {
        values_.push_back(std::move(value));
        types_.push_back(type);
        formats_.push_back(format);
        nulls_.push_back(false);
        return *this;
    }
    std::vector<std::string> values_;
    std::vector<Oid> types_;
    std::vector<int> formats_;
    std::vector<bool> nulls_;
};

/// Rows for COPY ... FROM STDIN (FORMAT binary): each value in the binary form the server reads
/// for its column's type, one row after the other.
class CopyRows {
public:
    explicit CopyRows(int columns) : columns_(static_cast<std::uint16_t>(columns)) {
        data_.append("PGCOPY\n\xff\r\n\0", 11);
        data_.append(8, '\0'); // no flags, no header extension
    }
    /// Starts a row; its `columns` values follow.
    CopyRows& row() {
        put(columns_, 2);
        ++rows_;
        return *this;
    }
    CopyRows& int4(std::int32_t value) {
        put(4, 4);
        put(static_cast<std::uint32_t>(value), 4);
        return *this;
    }
    CopyRows& int8(std::int64_t value) {
        put(8, 4);
        put(static_cast<std::uint64_t>(value), 8);
        return *this;
    }
    /// Bytes of a bytea, or UTF-8 of a text.
    CopyRows& bytes(const std::string& value) {
        put(value.size(), 4);
        data_ += value;
        return *this;
    }
    CopyRows& null() {
        put(0xffffffffu, 4);
        return *this;
    }
    int rows() const { return rows_; }
    /// Everything, with the trailer.
    const std::string& finished() {
        if (!finished_)
            put(0xffffu, 2);
        finished_ = true;
        return data_;
    }

private:
    void put(std::uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i)
            data_ += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    std::string data_;
    std::uint16_t columns_;
    int rows_ = 0;
    bool finished_ = false;
};

/// Runs `copy` (a COPY ... FROM STDIN in binary format) with `rows`. False when the server
/// refused it or the connection failed; `sqlState` then holds the error's SQLSTATE, if any.
bool SendCopy(PGconn* conn, const std::string& copy, CopyRows& rows, std::string& sqlState);

/// libpq's message on one line, without its trailing newline.
std::string OneLine(const char* message);

/// The connection string's options, parsed by libpq; null when it cannot be parsed.
struct ParsedConninfo {
    explicit ParsedConninfo(const std::string& conninfo);
    ~ParsedConninfo();
    ParsedConninfo(const ParsedConninfo&) = delete;
    ParsedConninfo& operator=(const ParsedConninfo&) = delete;
    /// The value of the option `keyword`; empty when the string does not set it.
    std::string value(const char* keyword) const;
    PQconninfoOption* options = nullptr;
};

/// The server as people name it: "PostgreSQL server user@host:port/database", never a password.
std::string ServerName(const std::string& user, const std::string& host, const std::string& port,
                       const std::string& database);

} // namespace ferrisk::index_postgres
