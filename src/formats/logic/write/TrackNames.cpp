#include "formats/logic/write/TrackNames.h"

#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/TrackSynth.h"

namespace trell::Logic {
namespace {

constexpr char32_t aliasMark = 0x7F;
constexpr size_t aliasStem = 56;

uint32_t ref(const LXRecord& record) { return RecordView(record.raw).headerRef(); }

}  // namespace

bool isReservedName(std::string_view name) {
    return name == "Preview" || name == "Click" || name == "Stereo Out" || name == "Master";
}

Aliases aliasTrackNames(NamedTracks& instruments, NamedTracks& audio) {
    Aliases aliases;
    std::set<std::string> used;
    int64_t counter = 0;
    for (NamedTracks* list : {&instruments, &audio}) {
        for (auto& [track, name] : *list) {
            ++counter;
            const std::string shortName = pyPrefix(name, trackNameLength);
            if (!used.contains(shortName) && !isReservedName(shortName)) {
                used.insert(shortName);
                continue;
            }
            std::string alias = pyPrefix(name, aliasStem);
            alias += static_cast<char>(aliasMark);
            alias += std::to_string(counter);
            aliases[alias] = shortName;
            name = alias;
        }
    }
    return aliases;
}

void renameTracks(LogicProjectData& data, const std::vector<std::string>& instruments,
                  const std::vector<std::string>& audio) {
    std::map<uint32_t, std::shared_ptr<LXRecord>> objects;
    for (const auto& record : data.records)
        if (record->tag == Tag::object) objects[ref(*record)] = record;
    std::set<uint32_t> rowWords;
    for (const auto& record : data.records) {
        if (LogicSynth::isArrangeRow(*record)) {
            const uint32_t word = RecordView(record->raw).get(Row::objectWord);
            if (word != Row::notATrack) rowWords.insert(word);
        }
    }
    std::vector<std::shared_ptr<LXRecord>> instrumentObjects, audioObjects;
    for (const auto& [key, object] : objects) {
        if (LogicSynth::isInstrumentIvne(data, *object)) {
            instrumentObjects.push_back(object);
        } else if (rowWords.contains(key)) {
            audioObjects.push_back(object);
        }
    }
    const auto name = [](const std::vector<std::shared_ptr<LXRecord>>& targets, const std::vector<std::string>& names) {
        for (size_t k = 0; k < std::min(targets.size(), names.size()); ++k) {
            targets[k]->raw = LogicSynth::setIvneName(targets[k]->raw, pyPrefix(names[k], trackNameLength));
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
        const auto found = aliases.find(LogicSynth::ivneName(record->raw));
        if (found != aliases.end()) record->raw = LogicSynth::setIvneName(record->raw, found->second);
    }
}

void setMidiRegionLengths(LogicProjectData& data, const std::vector<int64_t>& lengths) {
    std::map<uint32_t, std::shared_ptr<LXRecord>> sequences;
    for (const auto& record : data.records)
        if (record->tag == Tag::sequence) sequences[ref(*record)] = record;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] == 0) continue;
        const auto found = sequences.find(LogicSynth::midiRegionRef(int64_t(i)));
        if (found == sequences.end()) continue;
        Bytes& raw = found->second->raw;
        const int64_t p = paddedLength(RecordView(raw).get(Sequence::nameLength));
        lxPut32(raw, Sequence::regionLength.offset + p, lengths[i]);
    }
}

void setProjectEnd(LogicProjectData& data, int64_t endTick) {
    for (const auto& record : data.records) {
        if (record->tag == Tag::song && std::ssize(record->raw) >= Song::songEnd.offset + 4) {
            lxPut32(record->raw, Song::songEnd.offset, endTick + Events::songStart);
            return;
        }
    }
}

std::optional<std::string> dropDonorTrack(LogicProjectData& data, bool instrument) {
    std::shared_ptr<LXRecord> donor;
    std::vector<uint32_t> rowWords;
    for (const auto& record : data.records)
        if (LogicSynth::isArrangeRow(*record)) rowWords.push_back(RecordView(record->raw).get(Row::objectWord));
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ranges::find(rowWords, ref(*record)) == rowWords.end()) continue;
        if (LogicSynth::isInstrumentIvne(data, *record) == instrument) {
            donor = record;
            break;
        }
    }
    if (!donor) return std::nullopt;
    const uint32_t word = ref(*donor);
    if (const auto strip = LogicSynth::ocuaForIvne(data, *donor)) {
        std::fill_n(strip->raw.begin() + ChannelStrip::stripUuid, ChannelStrip::uuidSize, 0);
    }
    std::erase_if(data.records, [&](const auto& record) {
        if (record == donor) return true;
        if (record->tag != Tag::row || std::ssize(record->raw) != Row::writtenSize) return false;
        const RecordView row(record->raw);
        return (row.headerRef() == Row::mainArrange && row.get(Row::objectWord) == word) ||
               (row.headerRef() == Row::trackList && row.get(Row::objectNumber) == (word >> 16));
    });
    return LogicSynth::ivneName(donor->raw);
}

}  // namespace trell::Logic
