// A bounds-checked view of one ProjectData record. Offsets count from the record's first byte, so the payload starts
// at 36. A field that lies wholly or partly past the record's end reads as 0, and a range is cut at the end.
#pragma once

#include <optional>
#include <string>

#include "base/ByteReader.h"
#include "formats/logic/format/ProjectData.h"

namespace trell::Logic {

// A name of `length` bytes is followed by a zero byte when the length is odd, and later fields move with it.
constexpr int64_t paddedLength(int64_t length) { return length + (length & 1); }

class RecordView {
public:
    explicit RecordView(ByteView raw) : raw_(raw) {}
    explicit RecordView(const LRecord& record) : raw_(record.raw) {}

    int64_t size() const { return raw_.size(); }
    ByteView raw() const { return raw_.bytes(); }
    const ByteReader& reader() const { return raw_; }

    template <Scalar T>
    T get(Field<T> field) const {
        return raw_.tryAt(field).value_or(T{});
    }
    template <Scalar T>
    std::optional<T> tryGet(Field<T> field) const {
        return raw_.tryAt(field);
    }

    uint8_t layoutVersion() const { return get(RecordHeader::layoutVersion); }
    uint16_t seqClass() const { return get(RecordHeader::seqClass); }
    uint32_t headerRef() const { return get(RecordHeader::headerRef); }
    // The number that the records of one sequence, or of one audio file, share.
    int64_t sequenceNumber() const { return headerRef() >> 18; }
    // The reference number: the object number of an environment object.
    int64_t referenceNumber() const { return headerRef() >> 16; }

    // The payload that the header states, cut at the record's end.
    ByteView payload() const;
    // The bytes from `from` up to `to`, cut at the end; empty when `to` is not after `from`.
    ByteView bytes(int64_t from, int64_t to) const;
    // A name of `count` bytes, cut at the end. Logic writes names as UTF-8, older versions as Latin-1: bytes that are
    // not valid UTF-8 are read as Latin-1.
    std::string name(int64_t offset, int64_t count) const;
    // A name of at most `width` bytes, up to the first zero byte. One that fills the field may have lost the end of
    // its last character there.
    std::string cString(int64_t offset, int64_t width) const;
    std::optional<int64_t> find(std::string_view signature, int64_t from = 0) const {
        return raw_.find(signature, from);
    }

private:
    ByteReader raw_;
};

// The header reference of a record the writer holds.
inline uint32_t headerRef(const LXRecord& record) { return RecordView(record.raw).headerRef(); }

}  // namespace trell::Logic
