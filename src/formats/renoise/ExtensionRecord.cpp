/*
 * Gathers song facts into one nested value with a schema tag. The sequence and the patterns are
 * built as arrays first and then moved into the result, next to plain fields of the song and a
 * summary of counts. The song and the timeline are only read.
 */
#include "formats/renoise/ExtensionRecord.h"

namespace trell::RenoiseReader {

ExtValue buildExt(const Tracker::Song& song, const Tracker::Timeline& timeline) {
    using Object = ExtValue::Object;
    ExtValue::Array sequence;
    for (const Tracker::SequenceEntry& entry : song.sequence) {
        sequence.push_back(Object{{"pattern", entry.pattern},
                                  {"section", ExtValue::opt(entry.section)},
                                  {"muted", ExtValue::arrayOf(entry.muted)}});
    }
    ExtValue::Array patterns;
    for (const Tracker::Pattern& pattern : song.patterns) {
        ExtValue::Array aliases;
        // One number for each track, in track order, so the position in the array tells which
        // track it belongs to.
        for (const Tracker::PatternTrack& part : pattern.tracks) aliases.push_back(part.alias);
        patterns.push_back(Object{{"name", pattern.name}, {"lines", pattern.lines}, {"aliases", std::move(aliases)}});
    }
    // The slots are counted from the timeline and not from the sequence; the other two counts come
    // from the song.
    const Object summary{
        {"slots", timeline.slots.size()}, {"patterns", song.patterns.size()}, {"instruments", song.instruments.size()}};
    return Object{{"schema", "tavrin.renoise/1"},
                  {"doc_version", song.doc},
                  {"lines_per_beat", song.lpb},
                  {"ticks_per_line", song.tpl},
                  {"artist", song.artist},
                  {"comments", ExtValue::arrayOf(song.comments)},
                  {"sequence", std::move(sequence)},
                  {"patterns", std::move(patterns)},
                  {"summary", summary}};
}

}  // namespace trell::RenoiseReader
