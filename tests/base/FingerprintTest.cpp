#include <fmt/format.h>

#include <set>

#include "base/Fingerprint.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Every length around the steps of 32 and 8 bytes counts each byte; the value is the same on every machine.
TEST(Fingerprint, TellsContentsApartByEveryByte) {
    Bytes bytes(70);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    std::set<uint64_t> seen;
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const ByteView part = ByteView(bytes).first(length);
        EXPECT_TRUE(seen.insert(fingerprint(part)).second) << length;
        for (size_t at = 0; at < length; ++at) {
            Bytes changed(part.begin(), part.end());
            changed[at] ^= 1;
            EXPECT_NE(fingerprint(changed), fingerprint(part)) << length << " at " << at;
        }
    }
    EXPECT_EQ(fingerprint(bytes), fingerprint(Bytes(bytes)));
    EXPECT_EQ(fmt::format("{:016x}", fingerprint(toBytes("the same everywhere"))), "e8910de943bb9c1c");
}

}  // namespace
}  // namespace trell
