/*
 * Fills buffers from the kernel's `getrandom`, and shapes sixteen such bytes into a UUID.
 */
#include "platform/Random.h"

#include <sys/random.h>

#include <system_error>

#include "base/Text.h"

namespace trell {

Bytes randomBytes(size_t count) {
    Bytes bytes(count);
    // A call may be interrupted or deliver fewer bytes than asked, so the rest is requested again.
    for (size_t filled = 0; filled < count;) {
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "no random source");
        if (got > 0) filled += got;
    }
    return bytes;
}

std::string newUUID() {
    Bytes bytes = randomBytes(16);
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // the variant of RFC 4122
    std::string text = upperASCII(toHex(bytes));
    // Inserting from the back leaves the earlier positions valid; 32 digits become 36 characters.
    for (const size_t position : {20, 16, 12, 8}) text.insert(position, 1, '-');
    return text;
}

}  // namespace trell
