/*
 * Words the warnings for MIDI data that was cut short or states a wrong length. Both functions
 * build text from what the reader recorded and change nothing else. overrunText describes a single
 * overrun by how it ended, while cutMessagesText sums up a whole list of cut messages.
 */
#include "formats/midi/Damage.h"

#include <fmt/core.h>

#include <ranges>
#include <utility>

#include "base/Collections.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {

std::string overrunText(const Overrun& overrun) {
    const bool past = overrun.stated > overrun.left;
    std::string text = fmt::format("track chunk {}: a {} at beat {:g} states {} bytes", overrun.chunk, overrun.what,
                                   overrun.beat, overrun.stated);
    // Both openings lead into the same endings: 200 bytes stated with 50 left gives the "more
    // than" form, and 20 stated with 50 left gives "but".
    text += past ? fmt::format(", more than the {} left in the track: ", overrun.left) : ", but ";
    switch (overrun.ending) {
        case Overrun::Ending::lost: return text + "they are lost with it, and whatever events they held";
        case Overrun::Ending::atEndByte:
            return text +
                   (past ? "it ends at its end byte" : fmt::format("its end byte comes after {}", overrun.data)) +
                   ", and the events after it are read";
        // Leaves the switch for the text below, which tells whether the next event follows the
        // data at once or after skipped bytes.
        case Overrun::Ending::atEvents: break;
    }
    text += fmt::format("it ends after its {} data {}", overrun.data, agreeing(overrun.data, "byte", "bytes"));
    if (overrun.skipped == 0) return text + ", where the next event begins, and the events after it are read";
    return fmt::format("{}; the {} after {} read as no event and are lost, and the events after them are read", text,
                       counted(overrun.skipped, "byte"), agreeing(overrun.data, "it", "them"));
}

std::string cutMessagesText(const std::vector<CutMessage>& cuts) {
    constexpr std::pair<uint8_t, std::string_view> names[] = {
        {Status::noteOff, "note-off"},
        {Status::noteOn, "note-on"},
        {Status::keyPressure, "key pressure message"},
        {Status::controlChange, "control change"},
        {Status::programChange, "program change"},
        {Status::channelPressure, "channel pressure message"},
        {Status::pitchBend, "pitch bend"},
    };
    // Keeps the warning short: of seven cuts, five are described and the rest become "and 2 more".
    constexpr size_t named = 5;
    std::vector<std::string> which;
    for (const CutMessage& cut : cuts | std::views::take(named)) {
        which.push_back(
            fmt::format("a {} at beat {:g} in track chunk {}", *lookUp(names, cut.type), cut.beat, cut.chunk));
    }
    if (cuts.size() > named) which.push_back(fmt::format("and {} more", cuts.size() - named));
    const auto count = std::ssize(cuts);
    return fmt::format("{} cut short by the event after {} left out, and the events after {} read: {}",
                       counted(count, "MIDI message"), agreeing(count, "it", "them"), agreeing(count, "it", "them"),
                       join(which, ", "));
}

}  // namespace trell::MIDIFile
