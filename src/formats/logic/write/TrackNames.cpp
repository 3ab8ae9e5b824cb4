/*
 * Keeps track names unique while records are looked up by name, then corrects names, region
 * lengths, the song's end and the seed's leftover track in records that exist already.
 * aliasTrackNames changes the names in its lists and returns the map that restoreTrackNames needs
 * to put the written names back, so lookups by name between the two must use the alias. What has
 * no matching record is skipped.
 */
#include "formats/logic/write/TrackNames.h"

#include <fmt/format.h>

#include "base/Text.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ArrangeRows.h"
#include "formats/logic/write/AutomationHolders.h"
#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/Stacks.h"
#include "platform/Unicode.h"

namespace trell::Logic {

std::string writtenTrackName(std::string_view name) { return Unicode::prefix(name, trackNameLength); }

void warnCutTrackNames(Project& song) {
    for (const TrackPtr& track : song.allTracks()) {
        if (Unicode::characterCount(track->name) <= trackNameLength) continue;
        song.warnings.push_back(
            fmt::format("track '{}' written with the first {} characters of its name", track->name, trackNameLength));
    }
}

bool isReservedName(std::string_view name) { return std::ranges::find(reservedNames, name) != reservedNames.end(); }

// The stem and the mark take 57 scalars, which leaves room for six digits within the 63 by which
// stripsByTrackName is looked up. An alias is also far shorter than trackNameLength, so
// writtenTrackName leaves it whole.
std::string aliasOf(std::string_view name, int64_t number) {
    constexpr size_t stem = 56;
    return scalarPrefix(name, stem) + aliasMark + std::to_string(number);
}

std::string freeAlias(std::string_view name, int64_t number, const std::set<std::string>& taken,
                      const std::vector<std::string>& marked) {
    for (;; ++number) {
        const std::string alias = aliasOf(name, number);
        // An alias is refused even as part of a marked name: one ending in the mark and 1 would
        // also be found inside a name that goes on to 12, and replacing it there would spoil that
        // name.
        if (!taken.contains(alias) &&
            std::ranges::none_of(marked, [&](const std::string& each) { return containsText(each, alias); }))
            return alias;
    }
}

std::vector<std::string> markedNames(const Project& song) {
    std::vector<std::string> marked;
    for (const TrackPtr& track : song.allTracks())
        if (containsText(track->name, std::string_view(&aliasMark, 1))) marked.push_back(track->name);
    return marked;
}

Aliases aliasTrackNames(NamedTracks& instruments, NamedTracks& audio, const std::vector<std::string>& marked) {
    Aliases aliases;
    std::set<std::string> used;  // the names kept and the aliases given
    int64_t counter = 0;
    // Instruments are named first, so an audio track that shares its name with an instrument is
    // the one to get the alias.
    for (NamedTracks* list : {&instruments, &audio}) {
        for (auto& [track, name] : *list) {
            // Tracks that keep their name are counted too: of two instruments called Bass, the
            // second gets Bass, the mark and 2.
            ++counter;
            // The cut names are compared, because two names that differ only after character 255
            // would be the same in the records.
            const std::string shortName = writtenTrackName(name);
            if (!used.contains(shortName) && !isReservedName(shortName)) {
                used.insert(shortName);
                continue;
            }
            const std::string alias = freeAlias(name, counter, used, marked);
            used.insert(alias);
            aliases[alias] = shortName;
            name = alias;
        }
    }
    return aliases;
}

void renameTracks(LogicProjectData& data, const std::vector<std::string>& instruments,
                  const std::vector<std::string>& audio) {
    // The map's order decides which object gets which name: the k-th name goes to the k-th object
    // of its kind by ascending header reference, not by place in the file.
    std::map<uint32_t, std::shared_ptr<LXRecord>> objects;
    for (const auto& record : data.records)
        if (record->tag == Tag::object) objects[headerRef(*record)] = record;
    std::set<uint32_t> rowWords;
    for (const auto& record : data.records) {
        if (LogicSynth::isArrangeRow(*record)) {
            const uint32_t word = RecordView(record->raw).get(Row::objectWord);
            if (word != Row::notATrack) rowWords.insert(word);
        }
    }
    const LogicSynth::ObjectIndex index(data);
    std::vector<std::shared_ptr<LXRecord>> instrumentObjects, audioObjects;
    for (const auto& [key, object] : objects) {
        if (index.isInstrument(*object)) {
            instrumentObjects.push_back(object);
        } else if (rowWords.contains(key)) {
            // An object that is not an instrument takes an audio name only if an arrange row
            // points to it; the others keep theirs.
            audioObjects.push_back(object);
        }
    }
    const auto name = [](const std::vector<std::shared_ptr<LXRecord>>& targets, const std::vector<std::string>& names) {
        // Surplus names or objects are left as they are.
        for (size_t k = 0; k < std::min(targets.size(), names.size()); ++k) {
            targets[k]->raw = LogicSynth::withObjectName(targets[k]->raw, writtenTrackName(names[k]));
            targets[k]->raw[Object::nameSetFlag.offset] |= 1;
        }
    };
    name(instrumentObjects, instruments);
    name(audioObjects, audio);
}

void restoreTrackNames(LogicProjectData& data, const Aliases& aliases) {
    if (aliases.empty()) return;
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) < Object::name) continue;
        const auto found = aliases.find(LogicSynth::objectName(record->raw));
        if (found != aliases.end()) record->raw = LogicSynth::withObjectName(record->raw, found->second);
    }
}

void setMidiRegionLengths(LogicProjectData& data, const std::vector<int64_t>& lengths) {
    std::map<uint32_t, std::shared_ptr<LXRecord>> sequences;
    for (const auto& record : data.records)
        if (record->tag == Tag::sequence) sequences[headerRef(*record)] = record;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] == 0) continue;
        const auto found = sequences.find(LogicSynth::midiRegionRef(int64_t(i)));
        if (found == sequences.end()) continue;
        Bytes& raw = found->second->raw;
        // The length field lies after the stored name, so it moves by the padded name length.
        const int64_t p = paddedLength(RecordView(raw).get(Sequence::nameLength));
        lxPut32(raw, Sequence::regionLength.offset + p, lengths[i]);
    }
}

void setProjectEnd(LogicProjectData& data, int64_t endTick) {
    // The end is rounded up to a whole bar before the spare bar is added: content up to tick 3840
    // gives 7680, and one tick more gives 11520.
    constexpr int64_t bar = 3840, secondCopy = 1120;
    for (const auto& record : data.records) {
        // The size test covers all four bytes of the second copy, 1120 to 1123; a shorter song
        // record is passed over.
        if (record->tag != Tag::song || std::ssize(record->raw) <= secondCopy + 3) continue;
        // One bar more than the content needs; the end only grows.
        const int64_t end = (endTick + bar - 1) / bar * bar + bar;
        // The stored end includes Events::songStart, so that is taken off to compare and added
        // again to write both copies.
        if (int64_t{RecordView(record->raw).get(Song::songEnd)} - Events::songStart >= end) return;
        lxPut32(record->raw, Song::songEnd.offset, end + Events::songStart);
        lxPut32(record->raw, secondCopy, end + Events::songStart);
        return;
    }
}

namespace {

// A strip without its track: no identifier, and the marks of a blank strip of its kind (or of none).
void freeStrip(const LogicProjectData& data, LXRecord& strip) {
    std::shared_ptr<LXRecord> twin;
    for (const auto& record : data.records) {
        if (record.get() == &strip || !LogicSynth::isFullStrip(*record)) continue;
        const StripView view(record->raw);
        if (view.kind() == StripView(strip.raw).kind() &&
            std::ranges::all_of(view.uuid(), [](uint8_t b) { return b == 0; })) {
            twin = record;
            break;
        }
    }
    std::fill_n(strip.raw.begin() + StripView(strip.raw).uuidOffset(), ChannelStrip::uuidSize, 0);
    // Each pair is an offset and the value it gets when no blank strip of this kind is there to
    // copy from.
    const std::array<std::pair<int64_t, uint8_t>, 5> freed{{{60, 0}, {61, 0}, {117, 8}, {130, 0xFF}, {131, 0xFF}}};
    for (const auto& [offset, blank] : freed) strip.raw[offset] = twin ? twin->raw[offset] : blank;
}

// The song's two track counters, one track fewer.
void lowerTrackCounters(LogicProjectData& data) {
    for (const auto& record : data.records) {
        if (record->tag != Tag::song) continue;
        for (const int64_t counter : {246, 250}) {
            const uint16_t value = RecordView(record->raw).get(Field<uint16_t>{counter});
            // A counter at 0 stays there, as one less would not fit an unsigned 16-bit field.
            if (value > 0) lxPut16(record->raw, counter, value - 1);
        }
        return;
    }
}

}  // namespace

std::optional<std::string> dropDonorTrack(LogicProjectData& data, bool instrument) {
    std::vector<std::shared_ptr<LXRecord>> rows;
    for (const auto& record : data.records)
        if (LogicSynth::isArrangeRow(*record)) rows.push_back(record);
    std::map<uint32_t, std::shared_ptr<LXRecord>> objects;
    for (const auto& record : data.records)
        if (record->tag == Tag::object) objects.emplace(headerRef(*record), record);
    const auto counted = [](const LXRecord& row) { return row.raw[Row::rowType.offset] != Row::masterType; };
    const LogicSynth::ObjectIndex index(data);
    std::vector<std::pair<size_t, std::shared_ptr<LXRecord>>> candidates;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (!counted(*rows[k])) continue;
        const auto object = objects.find(RecordView(rows[k]->raw).get(Row::objectWord));
        if (object != objects.end() && index.isInstrument(*object->second) == instrument) {
            candidates.emplace_back(k, object->second);
        }
    }
    // Nothing has been changed up to here, so a project with no track of this kind, or with
    // several, comes back as it was.
    if (candidates.size() != 1) return std::nullopt;
    const auto [k, donor] = candidates.front();
    const auto strip = LogicSynth::linkedStrip(data, *donor);
    const std::string name = LogicSynth::objectName(donor->raw);

    // Each later row takes its successor's content; the events that named them follow.
    std::vector<uint16_t> codes;
    // Ranks and contents are copied before the shift, which overwrites the rows they are read
    // from.
    for (const auto& row : rows) codes.push_back(RecordView(row->raw).get(Row::rowRank));
    std::vector<Bytes> contents;
    for (const auto& row : rows) contents.emplace_back(row->raw.begin() + RecordHeader::size, row->raw.end());
    // Headers stay where they are and only the bytes after them move up: with rows A, B, C and the
    // donor at B, the second record ends up holding C's content.
    for (size_t i = k; i + 1 < rows.size(); ++i) {
        rows[i]->raw.resize(RecordHeader::size);
        rows[i]->raw.insert(rows[i]->raw.end(), contents[i + 1].begin(), contents[i + 1].end());
    }
    std::map<int64_t, int64_t> moved;
    // Events name a row by its rank plus one. With ranks 0, 1, 2 and the donor at 1, events on 3
    // move to 2; the donor's own number gets no entry.
    for (size_t l = k + 1; l < rows.size(); ++l) moved[codes[l] + 1] = codes[l - 1] + 1;
    // The automation folders' rows are set again once the tracks are final.
    LogicExtras::moveEventRows(data, moved, LogicAutomation::rootFolderEvents(data));
    // After the shift the last record is the spare one, so it is removed in place of the donor's.
    // If the donor was last, nothing moved and this is its own row.
    const std::shared_ptr<LXRecord> last = rows.back();
    // Track-list rows refer to an object by its number, the upper 16 bits of its header reference.
    const uint32_t donorNumber = headerRef(*donor) >> 16;
    const auto donorListRow = [&](const LXRecord& record) {
        return record.tag == Tag::row && std::ssize(record.raw) >= Row::objectNumber.offset + 4 &&
               headerRef(record) == Row::trackList && RecordView(record.raw).get(Row::objectNumber) == donorNumber;
    };
    std::erase_if(data.records,
                  [&](const auto& record) { return record == last || record == donor || donorListRow(*record); });
    // Ranking has to follow the removal, so that the dropped track-list row leaves no gap.
    LogicSynth::rankTrackList(data);

    if (strip) freeStrip(data, *strip);
    lowerTrackCounters(data);
    // The removed record is still in this list and must not count towards the height. The other
    // rows already hold their shifted contents, so their types are the final ones.
    rows.pop_back();
    LogicSynth::arrangeHeight(data.records,
                              std::ranges::count_if(rows, [&](const auto& row) { return counted(*row); }));
    return name;
}

}  // namespace trell::Logic
