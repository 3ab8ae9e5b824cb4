// The module readers' view of a file. Every failed read says which byte the format's file ended before.
#pragma once

#include <string>
#include <vector>

#include "base/ByteReader.h"
#include "base/ConversionError.h"

namespace trell::TrackerSong {

// What the three module readers throw when a file is not their format or is damaged.
class TrackerError : public ConversionError {
public:
    using ConversionError::ConversionError;
};

class Buf {
public:
    // `name` is the format as the user knows it, for messages: "Scream Tracker 3 module".
    Buf(ByteView bytes, std::string name) : reader_(bytes), name_(std::move(name)) {}

    int64_t size() const { return reader_.size(); }
    const std::string& name() const { return name_; }

    // Fails with "not a valid <name>: truncated at byte <offset>" unless the range lies in the file.
    void need(int64_t offset, int64_t count) const;
    // As much of the range as the file holds, never failing.
    ByteView avail(int64_t offset, int64_t count) const;
    // Up to the first zero byte, printable ASCII only, trimmed.
    std::string text(int64_t offset, int64_t count) const;
    bool matches(int64_t offset, std::string_view signature) const { return reader_.matches(offset, signature); }

    uint8_t u8(int64_t offset) const { return at<uint8_t>(offset); }
    int8_t s8(int64_t offset) const { return at<int8_t>(offset); }
    uint16_t u16(int64_t offset) const { return at<uint16_t>(offset); }
    uint32_t u32(int64_t offset) const { return at<uint32_t>(offset); }

    // "not a valid <name>: <what>".
    [[noreturn]] void fail(std::string_view what) const;
    [[noreturn]] void truncated(int64_t offset) const;

private:
    template <class T>
    T at(int64_t offset) const {
        need(offset, sizeof(T));
        return reader_.at<T>(offset);
    }

    ByteReader reader_;
    std::string name_;
};

// An order list of one byte a position, as Scream Tracker 3 and Impulse Tracker store it: 254 marks a position to
// skip (-1), 255 the end of the song (-2).
std::vector<int> orderList(const Buf& buf, int64_t at, int count);

}  // namespace trell::TrackerSong
