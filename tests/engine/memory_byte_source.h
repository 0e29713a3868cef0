// A byte source over bytes in memory for the content-search tests: it hands out its data in
// chunks of a chosen size, may hide its size, and may fail after a number of bytes.
#pragma once

#include "base/byte_source.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace ferrisk::test {

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::string data, std::size_t chunk = 1 << 20, bool sizeKnown = true)
        : data_(std::move(data)), chunk_(chunk), sizeKnown_(sizeKnown) {}

    /// Makes every read at or past `offset` fail.
    void FailAt(std::size_t offset) { failAt_ = offset; }
    /// Number of Read calls so far.
    int reads() const { return reads_; }

    ReadResult Read(std::span<char> buffer) override {
        ++reads_;
        if (failAt_ && pos_ >= *failAt_)
            return {0, Status::Error("simulated read failure")};
        std::size_t n = std::min({buffer.size(), chunk_, data_.size() - pos_});
        if (failAt_)
            n = std::min(n, *failAt_ - pos_);
        std::memcpy(buffer.data(), data_.data() + pos_, n);
        pos_ += n;
        return {n, Status::Ok()};
    }

    std::optional<std::int64_t> Size() const override {
        if (!sizeKnown_)
            return std::nullopt;
        return static_cast<std::int64_t>(data_.size());
    }

private:
    std::string data_;
    std::size_t chunk_;
    bool sizeKnown_;
    std::size_t pos_ = 0;
    std::optional<std::size_t> failAt_;
    int reads_ = 0;
};

} // namespace ferrisk::test
