/*
 * Finds the loop files behind a player's slots by searching its patch bytes for fixed byte
 * patterns. `octoRex` runs the steps in order: slot records, then file references, then the URL
 * that names the patch's own loop. Each slot becomes a `Record`, matched to a file on disk by
 * comparing slice counts. The slots are sorted, so the lowest one comes first; its record fills
 * the result, and the others are only listed in it by name. Numbers in the patch are read as
 * big-endian.
 */
#include "audio/RexPlayer.h"

#include "audio/Rex2.h"
#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "platform/FileSystem.h"

namespace trell::Rex2 {
namespace {

constexpr std::array<uint8_t, 6> slotTag{0xBC, 0x04, 0x01, 0x00, 0x00, 0x01};
constexpr std::array<uint8_t, 9> refTag{0xBC, 0x03, 0x02, 0x00, 0x00, 'R', 'E', 'X', ' '};
constexpr std::array<uint8_t, 5> folderProperty{0xBC, 0x01, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 6> refillProperty{0xBC, 0x01, 0x05, 0x00, 0x00, 0x01};
constexpr std::array<uint8_t, 11> pathProperty{0xBC, 0x01, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0F};
constexpr std::string_view fileScheme = "file://";
// A record that states more slices than this is treated as a chance match of the tag.
constexpr int64_t mostSlices = 4096;
constexpr int64_t mostPathParts = 64;

// The first index at or after `from`; -1 for none.
int64_t findFrom(ByteView bytes, ByteView pattern, int64_t from) {
    from = std::max<int64_t>(from, 0);
    // `from` may equal the size, which finds nothing. An empty pattern would match everywhere, so
    // it is refused.
    if (pattern.empty() || from > std::ssize(bytes)) return -1;
    const auto found = std::search(bytes.begin() + from, bytes.end(), pattern.begin(), pattern.end());
    return found == bytes.end() ? -1 : found - bytes.begin();
}

// A u32 length of 1 to 1024 and that many bytes of UTF-8.
std::optional<std::string> strAt(ByteView bytes, int64_t offset) {
    const ByteReader in(bytes, std::endian::big);
    const std::optional<uint32_t> length = in.tryAt<uint32_t>(offset);
    // The length is checked before the text is read, so chance bytes after a pattern give none
    // instead of a read past the end.
    if (!length || *length < 1 || *length > 1024 || !in.has(offset + 4, *length)) return std::nullopt;
    return repairUTF8(in.textAt(offset + 4, *length));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// None when a "%" is not followed by two hexadecimal digits or the result is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end fails, while "%20" gives 2 * 16 +
        // 0 = 32, a space.
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return std::nullopt;
        out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
    }
    // Checked only once the whole text is decoded, because one character can span several escapes,
    // as "%C3%A9" does.
    return isValidUTF8(out) ? std::optional(out) : std::nullopt;
}

bool isRexName(const Path& path) { return contains(rexExts, lowerExtension(path)); }

int slicesOf(const Path& file) {
    const std::optional<Info> info = readFile(file);
    // -1 stands for an unreadable file. It equals no slot's count, since `octoSlots` keeps only
    // counts of 0 or more.
    return info ? static_cast<int>(playSlices(*info).size()) : -1;
}

// `name` can be set while `file` is empty: the patch then names a loop that is not on this
// computer. `foundBy` stays empty until a file is found.
struct Record {
    int64_t slot;
    int64_t slices;
    std::optional<Path> file;
    std::string foundBy;
    std::string name;
    std::string where;
};

}  // namespace

std::vector<Slot> octoSlots(ByteView patch) {
    std::vector<Slot> slots;
    const ByteReader in(patch, std::endian::big);
    for (int64_t at = findFrom(patch, slotTag, 0); at >= 0;) {
        const int64_t size = in.size();
        // Both u32 fields, at 6 and 10 bytes past the tag's start, must fit before either is read.
        // Otherwise both become -1 and fail the test below.
        const bool numbered = at + 10 <= size - 4;
        const int64_t slot = numbered ? in.at<uint32_t>(at + 6) : -1;
        const int64_t slices = numbered ? in.at<uint32_t>(at + 10) : -1;
        // A record is 14 bytes and then 8 for each slice: one at 100 with 8 slices ends at 100 +
        // 14 + 64 = 178.
        const int64_t end = at + 14 + 8 * std::max<int64_t>(slices, 0);
        if (slot >= 0 && slot <= 7 && slices >= 0 && slices <= mostSlices && end <= size) {
            // Only an exact repeat is dropped. The same slot number with another slice count stays
            // as a second entry.
            if (!contains(slots, Slot{slot, slices})) slots.push_back({slot, slices});
            // Going on from the record's end keeps its slice data from being searched for tags. A
            // rejected match skips just the six tag bytes, so a real record soon after it is still
            // found.
            at = findFrom(patch, slotTag, end);
        } else {
            at = findFrom(patch, slotTag, at + 6);
        }
    }
    // Orders by slot number, then by slice count. `octoRex` relies on this to treat index 0 as the
    // first slot.
    std::ranges::sort(slots);
    return slots;
}

std::vector<std::string> fileURLs(ByteView bytes) {
    std::vector<std::string> urls;
    const ByteReader in(bytes, std::endian::big);
    for (int64_t at = findFrom(bytes, asBytes(fileScheme), 0); at >= 0;) {
        const std::optional<uint32_t> length = at >= 4 ? in.tryAt<uint32_t>(at - 4) : std::nullopt;
        // The u32 before the scheme counts the scheme's own 7 bytes too, so 8 is the least that
        // leaves any text. A length of 20 leaves 13 bytes of path.
        if (length && *length >= 8 && *length <= 4096 && at + *length <= in.size()) {
            const std::string text = repairUTF8(in.textAt(at + 7, *length - 7));
            // Text that does not decode is kept as it stands, so a literal "%" in a name does not
            // lose the URL.
            urls.push_back(percentDecoded(text).value_or(text));
            at = findFrom(bytes, asBytes(fileScheme), at + *length);
        } else {
            at = findFrom(bytes, asBytes(fileScheme), at + 7);
        }
    }
    return urls;
}

std::vector<Ref> octoRefs(ByteView patch) {
    std::vector<int64_t> hits;
    for (int64_t at = findFrom(patch, refTag, 0); at >= 0; at = findFrom(patch, refTag, at + 9)) hits.push_back(at);
    std::vector<Ref> refs;
    for (size_t i = 0; i < hits.size(); ++i) {
        // A reference owns the bytes up to the next tag, or to the end of the patch for the last
        // one. Fields found in that stretch are therefore not mixed with those of its neighbour.
        const int64_t end = i + 1 < hits.size() ? hits[i + 1] : std::ssize(patch);
        const ByteView segment = patch.subspan(hits[i], end - hits[i]);
        Ref ref;
        if (const int64_t g = findFrom(segment, folderProperty, 9); g >= 0)
            ref.folder = strAt(segment, g + 5).value_or("");
        if (const int64_t m = findFrom(segment, refillProperty, 0); m >= 0)
            ref.refill = strAt(segment, m + 6).value_or("");
        // The pattern takes 11 bytes and the count 4, so the first part starts at `j + 15`. The
        // count must fit before it is read.
        if (const int64_t j = findFrom(segment, pathProperty, 0); j >= 0 && j + 11 <= std::ssize(segment) - 4) {
            const int64_t count = ByteReader(segment, std::endian::big).at<uint32_t>(j + 11);
            int64_t at = j + 15;
            // The count comes from the data, so it is capped. An unreadable part ends the path but
            // keeps the parts before it.
            for (int64_t k = 0; k < std::min(count, mostPathParts); ++k) {
                const std::optional<std::string> part = strAt(segment, at);
                if (!part) break;
                ref.path.push_back(*part);
                // Steps by the stored length and not by the size of `part`, which repairing the
                // UTF-8 may have changed. `strAt` has already shown that the length can be read.
                at += 4 + ByteReader(segment, std::endian::big).at<uint32_t>(at);
            }
        }
        for (const std::string& url : fileURLs(segment)) {
            if (url.ends_with('/')) {
                ref.url = url;
                break;
            }
        }
        refs.push_back(std::move(ref));
    }
    return refs;
}

std::string patchFile(ByteView patch) {
    std::string last;
    for (const std::string& url : fileURLs(patch)) {
        // Later URLs replace earlier ones, so the last one that is not a folder wins.
        if (!url.ends_with('/')) last = url;
    }
    return last;
}

std::vector<Path> drexLoops(const Path& patch) {
    std::vector<Path> loops;
    const std::optional<MappedFile> file = tryMapFile(patch);
    if (!file) return loops;
    const ByteView bytes = file->bytes();
    const ByteReader in(bytes, std::endian::big);
    // The "PTCH" mark covers bytes 8 to 11, so at least 12 bytes are needed.
    if (in.size() <= 11 || !in.matches(0, "FORM") || !in.matches(8, "PTCH")) return loops;
    const int64_t desc = findFrom(bytes, asBytes("DESC"), 0);
    // Only URLs before the first "DESC" count as loops. Without that mark the whole file is
    // searched.
    for (const std::string& url : fileURLs(bytes.first(desc < 0 ? bytes.size() : static_cast<size_t>(desc)))) {
        if (!url.ends_with('/')) loops.emplace_back(url);
    }
    return loops;
}

std::vector<Path> rexFiles(const Path& folder) {
    std::vector<std::string> names;
    for (const Path& entry : listFolder(folder)) {
        if (isRexName(entry) && pathExists(entry) && !isFolder(entry)) names.push_back(fileName(entry));
    }
    std::ranges::sort(names, [](const std::string& a, const std::string& b) { return decodeUTF8(a) < decodeUTF8(b); });
    std::vector<Path> files;
    for (const std::string& name : names) files.push_back(Path(folder.string() + "/" + name));
    return files;
}

std::string whereText(const Ref& ref) {
    // The most exact source wins: a folder URL, then a ReFill, then the plain folder name.
    if (!ref.url.empty()) {
        std::string url = ref.url;
        while (url.ends_with('/')) url.pop_back();
        return "folder " + url;
    }
    const auto bank =
        std::ranges::find_if(ref.path, [](const std::string& part) { return lowerASCII(part).ends_with(".rfl"); });
    if (bank == ref.path.end() && ref.refill.empty()) return ref.folder.empty() ? "" : "folder " + ref.folder;
    // When `refill` is empty here, `bank` points at a part, because the line before last has
    // returned in the other case.
    const std::string name = !ref.refill.empty() ? ref.refill : *bank;
    // The parts after the bank are folders inside it: {"Disk", "A.rfl", "Loops", "Slow"} gives
    // ReFill "A.rfl", folder Loops/Slow.
    const std::vector<std::string> rest =
        bank == ref.path.end() ? std::vector<std::string>{} : std::vector<std::string>(bank + 1, ref.path.end());
    std::string text = "ReFill \"" + name + "\"";
    if (!rest.empty()) text += ", folder " + join(rest, "/");
    return text;
}

namespace {

// The loops the patch itself names: one loop file, or the loops of a drum-loop collection.
std::vector<Path> patchLoopFiles(const std::string& source) {
    const std::string lowered = lowerASCII(source);
    // A single loop is returned without a look at the disk. `slotRecord` checks for it, and can
    // still report its name when it is missing.
    if (lowered.ends_with(".rx2") || lowered.ends_with(".rex") || lowered.ends_with(".rcy")) return {Path(source)};
    if (lowered.ends_with(".drex") && isRegularFile(source)) return drexLoops(source);
    return {};
}

// A loop file in the slot's folder with the slot's slice count: the one named after the device for the first
// slot, else the only one.
void findInFolder(Record& record, const Ref& ref, bool firstSlot, std::string_view deviceName) {
    std::vector<Path> candidates;
    for (const Path& file : rexFiles(ref.url)) {
        // Each REX file in the folder is opened to count its slices, so the cost grows with the
        // folder.
        if (slicesOf(file) == record.slices) candidates.push_back(file);
    }
    const auto named = std::ranges::find_if(candidates, [&](const Path& c) { return fileStem(c) == deviceName; });
    if (firstSlot && named != candidates.end()) {
        record.file = *named;
        record.foundBy = "name";
    } else if (candidates.size() == 1) {
        record.file = candidates.front();
        record.foundBy = "slices";
    }
}

// The loop file of a slot: the patch's own loop where its slices agree, else one found in the slot's folder.
Record slotRecord(const Slot& slot, const Ref& ref, const Path* patchLoop, bool firstSlot,
                  std::string_view deviceName) {
    Record record{slot.slot, slot.slices, std::nullopt, "", "", whereText(ref)};
    if (patchLoop) {
        if (!pathExists(*patchLoop) || isFolder(*patchLoop)) {
            // Keeps the name of a missing loop for the result. The folder search below still runs
            // and may replace it.
            record.name = fileName(*patchLoop);
        } else if (slicesOf(*patchLoop) == record.slices) {
            record.file = *patchLoop;
            record.foundBy = "patch";
        }
    }
    // Runs only when the patch's own loop has not settled the slot, whether it was absent, missing
    // or had another slice count.
    if (!record.file && !ref.url.empty() && isFolder(ref.url)) findInFolder(record, ref, firstSlot, deviceName);
    if (record.file) record.name = fileName(*record.file);
    return record;
}

// The first slot's loop plays; the others are named.
RexLoop loopOf(const std::vector<Record>& records, const std::map<int, int64_t>& small, std::string_view patchName) {
    // `records` must not be empty. `octoRex` returns early when there are no slots.
    const Record& first = records.front();
    RexLoop loop;
    loop.name = !first.name.empty()  ? first.name
                : !patchName.empty() ? "the loop of patch \"" + std::string(patchName) + "\""
                                     : "the loop";
    loop.file = first.file;
    loop.slices = static_cast<int>(first.slices);
    loop.baseKey = 36;
    const int64_t transpose = lookUp(small, 16).value_or(0);
    // The parameter is one byte that holds a signed value: 250 becomes 250 - 256 = -6, and 127
    // stays 127.
    loop.transpose = static_cast<int>(transpose > 127 ? transpose - 256 : transpose);
    loop.whereText = first.where;
    loop.foundBy = first.foundBy;
    for (size_t i = 1; i < records.size(); ++i) {
        // Slots count from 0 in the data and from 1 in the text.
        loop.others.push_back("slot " + std::to_string(records[i].slot + 1) + ": " +
                              (records[i].name.empty() ? "a loop" : records[i].name) + " (" +
                              std::to_string(records[i].slices) + " slices)");
    }
    return loop;
}

}  // namespace

std::optional<RexLoop> octoRex(ByteView patch, const std::map<int, int64_t>& small, std::string_view deviceName,
                               std::string_view patchName) {
    const std::vector<Slot> slots = octoSlots(patch);
    if (slots.empty()) return std::nullopt;
    const std::vector<Ref> refs = octoRefs(patch);
    const std::vector<Path> loopFiles = patchLoopFiles(patchFile(patch));
    std::vector<Record> records;
    for (size_t i = 0; i < slots.size(); ++i) {
        const int64_t slot = slots[i].slot;
        // References go by slot number, loop files by position in the sorted list. With slots 0
        // and 2 loaded, the second record takes `refs[2]` but `loopFiles[1]`. A slot beyond the
        // references gets an empty one.
        const Ref ref = slot < std::ssize(refs) ? refs[slot] : Ref{};
        records.push_back(
            slotRecord(slots[i], ref, i < loopFiles.size() ? &loopFiles[i] : nullptr, i == 0, deviceName));
    }
    return loopOf(records, small, patchName);
}

}  // namespace trell::Rex2
