/*
 * Adds instrument and audio tracks to the records of a Logic project. Each new track gets an
 * object placed after the newest one, a free channel strip stamped with the object's identifier,
 * and a row in the arrange; the first of a kind may be built from templates, the others are clones
 * of the track before. Additions holds new records back and keeps its own index of them, so its
 * finish has to run before anything reads the project again. Naming follows that, since the
 * numbers in the names come from the finished set of objects. The last two functions read the
 * arrange back as track positions.
 */
#include "formats/logic/write/TrackSynth.h"

#include <fmt/format.h>

#include <optional>

#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/SynthRecords.h"

namespace trell::Logic::LogicSynth {
namespace {

constexpr int64_t layoutStep = 66;
// The upper 16 bits of a reference are the object number: 0x540000 is followed by 0x580000, whose
// number is 0x58.
constexpr uint32_t objectRefStep = 0x40000;  // from one channel object's reference to the next
// References of the three objects whose layout moves on with each added instrument, in
// linkChurnBus.
const std::array<uint32_t, 3> instBusChans{0x4C0000, 0x500000, 0x540000};

// Objects and counters.

struct Counters {
    int64_t slot;
    uint32_t old, fresh;
};

// Runs once for each added track, as every call moves the song on by one object. With slot 5 and
// newest object 0x540000 it returns 5, 0x540000 and 0x580000, and the two slot words become
// 0x60000 and 0x60001. checkTrackRoom tests beforehand that the sum stays within 32 bits.
Counters bumpCounters(LogicProjectData& data) {
    Bytes& song = songOf(data).raw;
    const int64_t slot = lxGet16(song, Song::nextSlot.offset);
    const uint32_t old = lxGet32(song, Song::lastObjectRef.offset);
    const uint32_t fresh = old + objectRefStep;
    lxPut32(song, Song::lastObjectRef.offset, fresh);
    lxPut32(song, Song::slotWordA.offset, (slot + 1) * 0x10000);
    lxPut32(song, Song::slotWordB.offset, (slot + 1) * 0x10000 + 1);
    return {slot, old, fresh};
}

void setObjectUuid(Bytes& object, const Bytes& id) {
    // The identifier lies behind the name, so its place moves with the padded length of the name.
    const int64_t at = Object::objectUuid + paddedNameLength(object);
    // An object that ends too early is filled up with zeros, and its stored payload length has to
    // follow the new size.
    if (at + 16 > std::ssize(object)) object.resize(at + 16, 0), setPayloadLength(object);
    std::ranges::copy(id, object.begin() + at);
}

// A copy of the source object as the new newest object.
Bytes cloneObject(const Bytes& source, uint32_t fresh, const Bytes& id) {
    Bytes object = source;
    lxPut32(object, RecordHeader::headerRef.offset, fresh);
    lxPut32(object, Object::objectNumber.offset, fresh >> 16);
    // Only one byte is raised here, and it wraps: 200 becomes 10. moveLayouts works on the full 16
    // bits.
    object[Object::layoutOffset.offset] = static_cast<uint8_t>(object[Object::layoutOffset.offset] + layoutStep);
    setObjectUuid(object, id);
    // The clone takes over as the last object; retireSource clears the same flag on the object it
    // was copied from.
    object[Object::lastObjectFlag.offset] = 1;
    return object;
}

void retireSource(LXRecord& source, bool instrument) {
    source.raw[Object::lastObjectFlag.offset] = 0;
    if (instrument)
        source.raw[Object::nameSetFlag.offset] = static_cast<uint8_t>(source.raw[Object::nameSetFlag.offset] + 2);
}

// Points the object at the first listed strip of the given kind and number. An object that is too
// short or is no channel comes back unchanged, and so does one for which no such strip is found.
Bytes objectToStrip(Bytes object, const Records& records, uint8_t kind, uint16_t number) {
    const uint16_t objectKind = lxGet16(object, Object::objectKind.offset);
    const int64_t at = Object::stripRef.offset + paddedNameLength(object);
    if (std::ssize(object) <= 196 || (objectKind != ObjectKind::channel && objectKind != ObjectKind::otherChannel) ||
        at + 2 > std::ssize(object)) {
        return object;
    }
    for (const auto& record : records) {
        if (is(*record, Tag::strip) && isListed(*record) && size(*record) > 48 &&
            record->raw[ChannelStrip::stripKind.offset] == kind &&
            lxGet16(record->raw, ChannelStrip::stripNumber.offset) == number) {
            lxPut16(object, at, lxGet16(record->raw, ChannelStrip::stripKey.offset) + 1);
            break;
        }
    }
    return object;
}

// The object names the strip it drives by the strip's key + 1, as every object of a real project does; a clone
// would name its source's strip.
void linkToStrip(LXRecord& object, const LXRecord& strip) {
    const int64_t at = Object::stripRef.offset + paddedNameLength(object.raw);
    // An object that ends before this field is left without a link.
    if (at + 2 <= std::ssize(object.raw))
        lxPut16(object.raw, at, lxGet16(strip.raw, ChannelStrip::stripKey.offset) + 1);
}

// Tracks of one kind added one after another. What each looks up is found once: the objects, the strips and their
// identifiers, the free strips, the rows; and what each adds is held apart until `finish` places it all, so that a
// track costs the same however many came before it. Adding a track from the templates changes strips and slots, after
// which the free strips and the identifiers are found again.
class Additions {
public:
    explicit Additions(LogicProjectData& data) : data_(data), index_(data), rows_(data, pending_) { findFreeStrips(); }

    uint32_t activateInstrument(LogicIdGen& ids, bool drummer);
    uint32_t heavyActivateInstrument(LogicIdGen& ids, const LogicInfra::Inst& templates);
    uint32_t lightActivateAudio(LogicIdGen& ids, bool stereo);
    uint32_t heavyActivateAudio(LogicIdGen& ids, const LogicInfra::Audio& templates, bool stereo);
    void finish();

private:
    void insertObject(const LXRecord& source, Bytes bytes);
    void findFreeStrips();
    void findAgain();
    void moveLayouts();
    std::shared_ptr<LXRecord> freeInstrumentStrip();
    std::shared_ptr<LXRecord> freeAudioStrip(int64_t slot);
    void stampStrip(const std::shared_ptr<LXRecord>& strip, const Bytes& id);
    void linkChurnBus();
    void addAudioChannel(const Counters& counters, const Bytes& objectId, bool stereo);
    void addRowsAndState(const Counters& counters, const Bytes& rowId, bool instrument, bool drummer);

    LogicProjectData& data_;
    // Has to stay above rows_, which is constructed with it; members are built in the order of
    // their declaration.
    PendingInserts pending_;
    ObjectIndex index_;
    NewRows rows_;
    std::shared_ptr<LXRecord> object_;     // the one added last
    Records freeInstruments_, freeAudio_;  // in record order; the next instrument strip is the first still free
    size_t nextInstrument_ = 0;
    // The audio channels of the arrange as the next audio track finds them. Each audio track moves the layout of
    // every object before it that is not one of them; the tracks that found the same channels but for the audio
    // tracks added since are a band, and every band moves the objects at the end.
    struct Band {
        std::set<uint32_t> chans;
        std::vector<uint32_t> refs;  // of its tracks, rising
    };
    // Set by both ways of adding an audio track before addRowsAndState reads it; adding
    // instruments leaves it empty.
    std::optional<std::set<uint32_t>> audioChans_;  // none until found
    // True at the start and after a track built from templates; the next audio track then opens a
    // band with a copy of the channels it found.
    bool newBand_ = true;
    std::vector<Band> bands_;
    std::set<uint32_t> addedAudio_;
};

void Additions::findFreeStrips() {
    freeInstruments_.clear();
    freeAudio_.clear();
    nextInstrument_ = 0;
    for (const auto& record : data_.records) {
        // Strips in use are left out here. Those stamped later stay in the lists and are passed
        // over when a strip is picked.
        if (!isFreeStrip(*record)) continue;
        (hasInstrumentMark(record->raw) ? freeInstruments_ : freeAudio_).push_back(record);
    }
}

// The templates changed strips and slots: the held records go to their places and all is found again.
void Additions::findAgain() {
    // Comes first, because the strips and the index are read from the project's records and would
    // miss everything still held back.
    pending_.place(data_.records);
    findFreeStrips();
    index_ = ObjectIndex(data_);
}

std::shared_ptr<LXRecord> Additions::freeInstrumentStrip() {
    // The position stays on the strip that is returned. A caller has to stamp it, which is what
    // makes the next call move on.
    while (nextInstrument_ < freeInstruments_.size() && !isFreeStrip(*freeInstruments_[nextInstrument_]))
        ++nextInstrument_;
    if (nextInstrument_ == freeInstruments_.size())
        throw ConversionError("no free instrument strip (template exhausted)", "LogicWriterSynth-480");
    return freeInstruments_[nextInstrument_];
}

// The free audio strip reserved for the slot, else an unreserved one, else any.
std::shared_ptr<LXRecord> Additions::freeAudioStrip(int64_t slot) {
    // Drops the strips stamped since the last call, so that neither pass nor the fallback can hand
    // one out twice.
    std::erase_if(freeAudio_, [](const auto& strip) { return !isFreeStrip(*strip); });
    for (const auto& strip : freeAudio_)
        if (strip->raw[ChannelStrip::slotNumber.offset] == slot) return strip;
    for (const auto& strip : freeAudio_)
        if (strip->raw[ChannelStrip::slotNumber.offset] == 0xFF) return strip;
    // Running out is no error for audio, unlike for instruments: the result is null, and
    // addAudioChannel then skips the strip.
    return freeAudio_.empty() ? nullptr : freeAudio_.front();
}

void Additions::stampStrip(const std::shared_ptr<LXRecord>& strip, const Bytes& id) {
    stamp(*strip, id);
    // The index keeps the strips' identifiers, so it has to hear of each stamp.
    index_.stamped(strip);
}

void Additions::insertObject(const LXRecord& source, Bytes bytes) {
    const auto object = newRecord(Tag::object, std::move(bytes));
    pending_.after(&source, object);
    // The object is not among the project's records yet, but the next track looks for its source
    // by reference and finds it through the index.
    index_.add(object);
    object_ = object;
}

void Additions::linkChurnBus() {
    // A project that lacks one of these objects is passed over without an error. The byte wraps as
    // it does in a clone.
    for (const uint32_t word : instBusChans)
        if (const auto object = index_.object(word)) {
            object->raw[Object::layoutOffset.offset] =
                static_cast<uint8_t>(object->raw[Object::layoutOffset.offset] + layoutStep);
        }
}

void Additions::addRowsAndState(const Counters& counters, const Bytes& rowId, bool instrument, bool drummer) {
    const uint32_t fresh = counters.fresh >> 16;
    // Tells for an object number whether it is an earlier channel of the same kind as the new
    // track; shifting it up by 16 bits gives the reference back. The new object is ruled out by
    // its number, because it can already be found in the index.
    rows_.add(counters.slot, counters.fresh, rowId, [&](uint32_t number) {
        if (number == fresh) return false;
        if (!instrument) return audioChans_->contains(number << 16);
        const auto object = index_.object(number << 16);
        return object && index_.isInstrument(*object);
    });
    if (drummer) rows_.addDrummerState(rowId);
}

uint32_t Additions::activateInstrument(LogicIdGen& ids, bool drummer) {
    const Counters counters = bumpCounters(data_);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    const auto source = index_.object(counters.old);
    // The clone takes its kind from the newest object, so instruments have to be added before any
    // audio track makes that one an audio channel.
    if (!source || !index_.isInstrument(*source)) {
        throw ConversionError("cur_max is not an instrument channel (add instruments in a block)",
                              "LogicWriterSynth-523");
    }
    insertObject(*source, cloneObject(source->raw, counters.fresh, objectId));
    // After the cloning: the clone needs the name flag as it was before the source's is raised by
    // 2.
    retireSource(*source, true);
    linkChurnBus();
    const auto strip = freeInstrumentStrip();
    stampStrip(strip, objectId);
    linkToStrip(*object_, *strip);
    addRowsAndState(counters, rowId, true, drummer);
    return counters.fresh;
}

// Builds the object from a template, so the newest object only has to exist, of whatever kind, and
// serves as the place to insert after. The project's strips and slots grow on the way, and what
// was looked up before each growth is looked up again.
uint32_t Additions::heavyActivateInstrument(LogicIdGen& ids, const LogicInfra::Inst& templates) {
    const Counters counters = bumpCounters(data_);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    // A first link to instrument strip 1; linkToStrip replaces it once a free strip has been
    // chosen.
    Bytes bytes = objectToStrip(templates.newIvne, data_.records, StripKind::instrument, 1);
    setObjectUuid(bytes, objectId);
    const auto source = index_.object(counters.old);
    if (!source) throw ConversionError("no source ivnE at cur_max", "LogicWriterSynth-505");
    retireSource(*source, true);
    insertObject(*source, std::move(bytes));
    linkChurnBus();
    growStrip241(data_, templates.strip241);
    // The strip below must be picked from the grown records, not from the lists made before them.
    findAgain();
    const auto strip = freeInstrumentStrip();
    stampStrip(strip, objectId);
    linkToStrip(*object_, *strip);
    insertSlotsAndTrio(data_, templates.ucuaV1, templates.trio);
    // The rows ask the index which objects are instruments, so it is rebuilt after the slots went
    // in.
    findAgain();
    addRowsAndState(counters, rowId, true, true);
    return counters.fresh;
}

void Additions::addAudioChannel(const Counters& counters, const Bytes& objectId, bool stereo) {
    if (const auto strip = freeAudioStrip(counters.slot)) {
        stampStrip(strip, objectId);
        strip->raw = setStripStereo(strip->raw, stereo);
        linkToStrip(*object_, *strip);
    }
    // Tracks share a band as long as the channels they found differ only by audio tracks added
    // since. The copy is made before the new channel joins audioChans_.
    if (newBand_) bands_.push_back({*audioChans_, {}}), newBand_ = false;
    // References rise from track to track, which keeps the list sorted for the binary search in
    // moveLayouts.
    bands_.back().refs.push_back(counters.fresh);
    addedAudio_.insert(counters.fresh);
}

uint32_t Additions::lightActivateAudio(LogicIdGen& ids, bool stereo) {
    // Read from the project once. Rows added since are held back and would be missing there, so
    // each track adds itself to the set at the end.
    if (!audioChans_) audioChans_ = index_.audioChans(trackRowWords(data_));
    const Counters counters = bumpCounters(data_);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    const auto source = index_.object(counters.old);
    // The opposite of the check for instruments: the source has to be an audio channel, since the
    // clone takes its kind.
    if (!source || index_.isInstrument(*source)) {
        throw ConversionError("cur_max is not an audio channel (add audio tracks in a block)", "LogicWriterSynth-603");
    }
    insertObject(*source, cloneObject(source->raw, counters.fresh, objectId));
    retireSource(*source, false);
    addAudioChannel(counters, objectId, stereo);
    addRowsAndState(counters, rowId, false, true);
    // After the rows are added, as the set stands for the channels that came before this track.
    audioChans_->insert(counters.fresh);
    return counters.fresh;
}

uint32_t Additions::heavyActivateAudio(LogicIdGen& ids, const LogicInfra::Audio& templates, bool stereo) {
    // Read anew on each call and before the project changes, since both the rows and the band need
    // the channels as this track finds them.
    audioChans_ = index_.audioChans(trackRowWords(data_));
    const Counters counters = bumpCounters(data_);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    Bytes bytes = templates.newIvne;
    lxPut32(bytes, RecordHeader::headerRef.offset, counters.fresh);
    lxPut32(bytes, Object::objectNumber.offset, counters.fresh >> 16);
    setObjectUuid(bytes, objectId);
    const auto source = index_.object(counters.old);
    if (!source) throw ConversionError("no source ivnE at cur_max", "LogicWriterSynth-584");
    retireSource(*source, false);
    insertObject(*source, std::move(bytes));
    addAudioChannel(counters, objectId, stereo);
    growStrip241(data_, templates.strip241);
    insertSlotsAndTrio(data_, templates.ucua, templates.trio);
    findAgain();
    addRowsAndState(counters, rowId, false, true);
    // The strips the templates changed may link other objects than before: the next track finds the channels anew.
    pending_.place(data_.records);
    audioChans_ = index_.audioChans(trackRowWords(data_));
    newBand_ = true;
    return counters.fresh;
}

// To be called once, after the last track. Placing comes first because moveLayouts goes through
// the project's records; a second call would move the layouts again, as the bands are kept.
void Additions::finish() {
    pending_.place(data_.records);
    rows_.finish();
    moveLayouts();
}

// Each audio track moved by a layout step every object from Preview on that came before it and was not one of the
// audio channels it found; an added audio track is one of them for every later track.
void Additions::moveLayouts() {
    if (bands_.empty()) return;
    for (const auto& record : data_.records) {
        if (!is(*record, Tag::object)) continue;
        const uint32_t word = headerRef(*record);
        if (word < Object::previewRef || addedAudio_.contains(word)) continue;
        int64_t steps = 0;
        for (const Band& band : bands_) {
            if (band.chans.contains(word)) continue;
            // Counts the band's tracks with a higher reference, those that were added after this
            // object. For a band of three tracks, an object older than all of them moves 3 steps,
            // 198 in layout, and one newer than the last does not move.
            steps += std::ssize(band.refs) - (std::ranges::upper_bound(band.refs, word) - band.refs.begin());
        }
        if (steps > 0) {
            // All steps are added at once on 16 bits and wrap beyond 0xFFFF.
            lxPut16(record->raw, Object::layoutOffset.offset,
                    (lxGet16(record->raw, Object::layoutOffset.offset) + layoutStep * steps) & 0xFFFF);
        }
    }
}

// The number in a name is the object's place, from 1, among all references of its kind in rising
// order. With 0x540000 and 0x580000 in `all`, the object 0x580000 becomes "Inst 2"; a reference
// that is not in `all` gets 0.
void nameObjects(const ObjectIndex& index, const std::vector<uint32_t>& fresh, std::vector<uint32_t> all,
                 std::string_view prefix) {
    std::ranges::sort(all);
    for (const uint32_t word : fresh) {
        const auto found = std::ranges::lower_bound(all, word);
        const int64_t position = found == all.end() || *found != word ? 0 : (found - all.begin()) + 1;
        if (const auto object = index.object(word)) {
            object->raw = withObjectName(object->raw, fmt::format("{} {}", prefix, position));
        }
    }
}

std::vector<uint32_t> synthesizeInstrumentTracks(LogicProjectData& data, int64_t count,
                                                 const LogicInfra::Inst& templates, LogicIdGen& ids) {
    const int64_t existing = instrumentTrackCount(data);
    std::vector<uint32_t> fresh;
    Additions additions(data);
    for (int64_t i = 0; i < count; ++i) {
        // With at most one instrument in the project, the first new one is built from the
        // templates, which also add the strips and slots that the clones after it use.
        fresh.push_back(i == 0 && existing <= 1 ? additions.heavyActivateInstrument(ids, templates)
                                                : additions.activateInstrument(ids, true));
    }
    additions.finish();
    const int64_t total = count + existing;
    if (total > 1) {
        // The slot templates go by the number of instruments in the end: one present and one added
        // make 2 and take the first list, one present and two added make 3 and take the second.
        const std::vector<Bytes>& list = total == 2 ? templates.ucuaV1 : templates.ucuaV2;
        size_t next = 0;
        for (auto& record : data.records) {
            if (next == list.size()) break;
            // Shorter slots are skipped and use up no template, so the templates go in order to
            // the slots of at least 289 bytes until one side runs out.
            if (!is(*record, Tag::slot) || size(*record) < 289) continue;
            // A listed slot keeps its strip key in the new record, or its strip would lose it.
            const std::optional<uint16_t> key =
                isListed(*record) ? std::optional<uint16_t>(lxGet16(record->raw, Slot::stripKey.offset)) : std::nullopt;
            record = newRecord(Tag::slot, rekey(list[next++], key));
        }
    }
    // Built after the slots were replaced, so that it reads the records as they now are.
    const ObjectIndex index(data);
    std::vector<uint32_t> instruments;
    for (const auto& record : data.records)
        if (is(*record, Tag::object) && index.isInstrument(*record)) instruments.push_back(headerRef(*record));
    nameObjects(index, fresh, instruments, "Inst");
    return fresh;
}

void nameAudioChans(LogicProjectData& data, const std::vector<uint32_t>& fresh) {
    const std::vector<uint32_t> rowWords = trackRowWords(data);
    const std::set<uint32_t> words(rowWords.begin(), rowWords.end());
    const ObjectIndex index(data);
    std::vector<uint32_t> audio;
    for (const auto& record : data.records) {
        // Only objects with a row in the arrange count, so other channels that are no instruments
        // do not shift the numbers. The new rows must be in place by then.
        if (is(*record, Tag::object) && words.contains(headerRef(*record)) && !index.isInstrument(*record)) {
            audio.push_back(headerRef(*record));
        }
    }
    nameObjects(index, fresh, audio, "Audio");
}

}  // namespace

void checkTrackRoom(LogicProjectData& data, int64_t added, int64_t written) {
    const int64_t newest = lxGet32(songOf(data).raw, Song::lastObjectRef.offset);
    // With the newest reference at 0xFFF00000, 0xFFFFF is left, which holds 3 steps of 0x40000.
    // The sum is made in 64 bits, so it cannot overflow.
    const int64_t room = (int64_t{UINT32_MAX} - newest) / objectRefStep;
    if (added <= room) return;
    throw ConversionError::refusal(
        fmt::format("too many tracks for one Logic project (the limit is {})", room + written - added));
}

void synthesizeAVTracks(LogicProjectData& data, int64_t instruments, int64_t audio, const LogicInfra& infra,
                        LogicIdGen& ids) {
    // Instruments go first, as each clone needs an instrument as the newest object.
    if (instruments > 0) synthesizeInstrumentTracks(data, instruments, infra.inst, ids);
    if (audio <= 0) return;
    std::vector<uint32_t> fresh;
    Additions additions(data);
    // With more than one audio channel in the mixer a clone will do. Otherwise the first track
    // comes from the templates, and it is then the audio channel that the next ones are cloned
    // from.
    fresh.push_back(mixerAudioChans(data).size() > 1 ? additions.lightActivateAudio(ids, true)
                                                     : additions.heavyActivateAudio(ids, infra.audio, true));
    for (int64_t i = 1; i < audio; ++i) fresh.push_back(additions.lightActivateAudio(ids, true));
    additions.finish();
    nameAudioChans(data, fresh);
}

std::map<int64_t, int64_t> audioTrackArrangePositions(const LogicProjectData& data) {
    const ObjectIndex index(data);
    std::map<uint32_t, int64_t> rowOf;
    int64_t number = 0;
    // Rows count from 1, and the map sorts them by reference. If a reference had two rows, the
    // later one would stay.
    for (const uint32_t word : trackRowWords(data)) rowOf[word] = ++number;
    std::vector<uint32_t> audio;
    for (const auto& [word, row] : rowOf) {
        const auto object = index.object(word);
        if (!object) throw ConversionError("no ivnE for arrange channel", "LogicWriterSynth-656");
        if (!index.isInstrument(*object)) audio.push_back(word);
    }
    std::map<int64_t, int64_t> positions;
    // Audio tracks are numbered by reference, not by row: if 0x600000 is in row 2 and 0x5C0000 in
    // row 3, audio track 1 is in row 3 and track 2 in row 2.
    for (size_t k = 0; k < audio.size(); ++k) positions[int64_t(k) + 1] = rowOf[audio[k]];
    return positions;
}

// Unlike the audio tracks, instruments are numbered in the order of their rows. Rows holding
// instrument, audio, instrument give 1 in row 1 and 2 in row 3, each with its reference.
std::map<int64_t, std::pair<int64_t, uint32_t>> instrumentArrangePositions(const LogicProjectData& data) {
    const ObjectIndex index(data);
    std::map<int64_t, std::pair<int64_t, uint32_t>> positions;
    int64_t row = 0;
    for (const uint32_t word : trackRowWords(data)) {
        // Counted before the checks, so that rows of audio tracks, or of references without an
        // object, still take up a number.
        ++row;
        const auto object = index.object(word);
        if (object && index.isInstrument(*object)) positions[std::ssize(positions) + 1] = {row, word};
    }
    return positions;
}

}  // namespace trell::Logic::LogicSynth
