/*
 * Goes through the song's tracks and deals with REX2 loops in two places: loop player instruments
 * and, for targets other than Live, audio clips whose file is a loop. What the target cannot play
 * is taken off the track, and a to-do entry tells the user where the loop was copied and how to
 * put it back. One Preparation serves the whole song, so its record of copied files and claimed
 * names holds across tracks.
 */
#include "passes/RexPreparation.h"

#include <fmt/format.h>

#include "audio/Rex2.h"
#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "files/Safety.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::Rex2 {
namespace {

// Starts in lower case and has no full stop, because it is set after a colon or inside brackets in
// the texts below.
constexpr std::string_view phrase = "the notes play slice 1 on C1 and each key up the next slice";

// The callers have dealt with Live and Reason before they ask, which leaves Logic and DAWproject
// to tell apart.
std::string noRex(DAWFormat target) {
    return target == DAWFormat::logic ? "Logic Pro reads REX2 files only with Reason Studios' REX Shared Library "
                                        "installed (without it, Logic's "
                                        "import makes noise of the file)"
                                      : "DAWproject has no REX2 player, so the loop is not in the file";
}

// Gives "+3" or "-3". Zero would come out as "+0", so the callers leave out the transposition when
// it is 0.
std::string signedText(int value) { return value < 0 ? std::to_string(value) : "+" + std::to_string(value); }

// Goes by the extension alone, in either case. Whether the content is a loop is left to
// readsAsLoop, which reads the file.
bool isRexFile(const Path& file) { return contains(rexExts, lowerExtension(file)); }

// Only a file that reads as a loop is copied beside the output: a song must not get any other file copied there by
// naming it like a loop.
bool readsAsLoop(const Path& file) { return isRegularFile(file) && Rex2::readFile(file).has_value(); }

class Preparation {
public:
    Preparation(Project& song, DAWFormat target, const Path& output) : song_(song), target_(target), output_(output) {}

    void run() {
        for (const TrackPtr& track : song_.allTracks()) {
            // A copy of the list, because loopPlayer may erase the plug-in from the channel's own
            // while this loop runs. It also keeps an erased plug-in alive until its turn is over.
            const std::vector<PluginPtr> plugins = track->channel->plugins;
            for (const PluginPtr& plugin : plugins) {
                if (plugin->rex && plugin->role == PluginRole::instrument) loopPlayer(*track, plugin);
            }
            // For Live the audio clips stay on their tracks as they are.
            if (target_ != DAWFormat::ableton) audioClips(*track);
        }
    }

private:
    bool live() const { return target_ == DAWFormat::ableton; }
    bool reason() const { return target_ == DAWFormat::reason; }

    void todo(const Track& track, std::string kind, std::string what, std::string problem, std::string action) {
        Todo::add(song_, Todo{.track = track.name,
                              .kind = std::move(kind),
                              .what = std::move(what),
                              .problem = std::move(problem),
                              .action = std::move(action)});
    }

    void remove(Track& track, const PluginPtr& plugin) { std::erase(track.channel->plugins, plugin); }

    // A copy of the loop in "<output> Samples/<track>", made once for each source file.
    Path copy(const Path& source, const std::string& trackName) {
        // The record goes by source file alone. A loop used on two tracks lies in the folder of
        // the track met first, which is why texts take the folder from the returned path and not
        // from the track's name.
        if (const Path* made = findValue(copied_, source.string())) return *made;
        // For an output "Song" beside the source and a track "Drums" this is "Song Samples/Drums".
        // Both names are cut to a length and made fit for a file system.
        const Path folder =
            output_.parent_path() / (safeFileName(fileStem(output_), 80) + " Samples") / safeFileName(trackName, 60);
        createFolders(folder);
        const std::string stem = safeFileName(fileStem(source), 80);
        const std::string extension = lowerExtension(source).empty() ? "" : "." + lowerExtension(source);
        // Two different sources can share a stem on one track, so the name is claimed before the
        // file is written.
        const Path safe = Safety::newOutput(names_.claimFile(folder, stem, extension));
        copyToNewFile(source, safe);
        // Entered after the copy has been made, so a copy that fails leaves no path to a file that
        // is not there.
        copied_.emplace(source.string(), safe);
        return safe;
    }

    // The last two folders of the path, such as "Song Samples/Drums", as the user sees them beside
    // the output.
    static std::string rel(const Path& copy) {
        return fileName(copy.parent_path().parent_path()) + "/" + fileName(copy.parent_path());
    }

    // Sorts a player by whether its loop can be read and what the target can do with it. For Live
    // with a readable loop no branch applies: the plug-in stays and nothing is copied here.
    void loopPlayer(Track& track, const PluginPtr& plugin) {
        RexLoop loop = *plugin->rex;
        // From here on a file that does not read as a loop is treated like one that was not found.
        // `loop` is a local copy, so the song's own record keeps its path.
        if (loop.file && !readsAsLoop(*loop.file)) loop.file.reset();
        const std::string what = "REX2 loop " + loop.name;
        if (!loop.file) {
            missingLoop(track, plugin, loop, what);
        } else if (reason()) {
            emptyLoopPlayer(track, loop, what);
        } else if (!live()) {
            loopWithoutPlayer(track, plugin, loop, what);
        }
        // Comes last and for each case, after the entry that says where the loop went. It takes
        // the loop and not the plug-in, which may be off the track by now.
        loopNotes(track, loop, what);
    }

    void missingLoop(Track& track, const PluginPtr& plugin, const RexLoop& loop, const std::string& what) {
        std::string problem = "not found on this Mac" + (loop.whereText.empty() ? "" : " (" + loop.whereText + ")");
        // A count below 1 means that the number of slices is not known, so the sentence about it
        // is left out.
        if (loop.slices >= 1) {
            problem += fmt::format(": the source names only its folder and slice count ({} slices)", loop.slices);
        }
        std::string action;
        if (live()) {
            action = "Find the loop, drop it on a Simpler on this track and set the Simpler to Slice mode: " +
                     std::string(phrase) + ".";
        } else if (reason()) {
            problem += "; the Dr. Octo Rex on this track is empty";
            action =
                "Load the loop into the Dr. Octo Rex: the notes play slice 1 on C1 and each key up the next slice.";
        } else {
            action = noRex(target_) +
                     ": find the loop, export it as audio from Reason or Live and load its slices into a sampler on "
                     "this track (" +
                     std::string(phrase) + ").";
        }
        todo(track, "instrument", what, problem, action);
        // Reason keeps its player, empty, for the user to load. Elsewhere the player without a
        // loop is taken off and the notes remain.
        if (!reason()) remove(track, plugin);
    }

    // Reason's loop player is written empty: the user drags the copied loop onto it.
    void emptyLoopPlayer(const Track& track, const RexLoop& loop, const std::string& what) {
        // Copied before the text is put together, since the claimed name may differ from the
        // source's and the text must quote the real one.
        const Path copied = copy(*loop.file, track.name);
        std::string action = "Drag '" + fileName(copied) + "' (in '" + rel(copied) +
                             "' beside the song) from the Finder onto the Dr. Octo Rex: " + std::string(phrase) + ".";
        if (loop.transpose != 0) action += " Then set its Global Transpose to " + signedText(loop.transpose) + ".";
        todo(track, "instrument", what,
             "the Dr. Octo Rex on this track is empty: Reason keeps a loop's file in an encoded part of the song, "
             "which the converter does not write; its other settings (panel, per-slice edits) are the device's "
             "defaults",
             action);
    }

    // Logic and DAWproject have no loop player: the notes stay, and the loop is copied for the user to slice.
    void loopWithoutPlayer(Track& track, const PluginPtr& plugin, const RexLoop& loop, const std::string& what) {
        const Path copied = copy(*loop.file, track.name);
        // The notes stay on the track; only the instrument goes.
        remove(track, plugin);
        const std::string logicOrExport =
            target_ == DAWFormat::logic
                ? "If Reason Studios' REX Shared Library is installed, Logic can import it (File > Import > Audio "
                  "File); else export"
                : "Export";
        todo(track, "instrument", what, noRex(target_) + ": the track has its notes but no instrument",
             "The loop is copied beside the output ('" + rel(copied) + "/" + fileName(copied) + "'). " + logicOrExport +
                 " it as audio from Reason or Live and slice it into a sampler on this track: " + std::string(phrase) +
                 (loop.transpose == 0 ? "." : ", transposed " + signedText(loop.transpose) + " semitones."));
    }

    // What every target says of a loop player besides where its loop went.
    void loopNotes(const Track& track, const RexLoop& loop, const std::string& what) {
        if (live() && loop.file && loop.foundBy != "live") {
            todo(track, "instrument", what,
                 "plays in a Simpler in Slice mode: the Dr. Octo Rex's panel settings (level, envelope, filter), "
                 "per-slice edits and slot settings are not carried; the Simpler has its own defaults",
                 "Compare it with the source song and set the Simpler's level and sound by hand.");
        }
        // The player's further loops are named whether or not the first one was found.
        if (!loop.others.empty()) {
            todo(
                track, "instrument", what,
                "the player's other loops are not carried (one loop per track; the first loaded slot is used, the slot "
                "the song selects is not read): " +
                    join(loop.others, "; "),
                "Put each loop the song switches to on a track of its own, with the notes of its part.");
        }
        // A file chosen by likeness may be the wrong one, so the user is asked to check it. A loop
        // without a readable file has nothing to check.
        if (loop.file && (loop.foundBy == "name" || loop.foundBy == "slices")) {
            todo(track, "instrument", what,
                 std::string("the source does not name the loop's file: it was picked in the loop's folder by ") +
                     (loop.foundBy == "name" ? "its name and slice count" : "its slice count"),
                 "Check that it is the loop the song uses.");
        }
        // The upper end of the playable keys follows from the slice count, so without one the
        // notes cannot be judged.
        if (loop.slices >= 1) outsideNotes(track, loop, what);
    }

    // Slices lie on consecutive keys from baseKey up. With a base key of 36 and 8 slices, keys 36
    // to 43 play, 35 counts as below and 44 as above.
    void outsideNotes(const Track& track, const RexLoop& loop, const std::string& what) {
        int64_t below = 0;
        int64_t above = 0;
        for (const MidiClipPtr& clip : track.midiClips) {
            for (const Note& note : clip->notes) {
                if (note.key < loop.baseKey) ++below;
                if (note.key >= loop.baseKey + loop.slices) ++above;
            }
        }
        // For Logic and DAWproject the player has been taken off the track, so there are no slices
        // for a note to miss.
        if (below + above < 1 || !(live() || reason())) return;
        std::string problem = fmt::format("{} notes outside the loop's {} slices (C1 up)", below + above, loop.slices);
        if (below >= 1) problem += fmt::format(": {} below C1", below);
        if (above >= 1) problem += fmt::format(", {} above the last slice", above);
        todo(track, "instrument", what, problem + " play no slice",
             "Check them against the source (on the Dr. Octo Rex the keys below C1 may switch loop slots).");
    }

    // A clip's index, or -1 - its slot, and the clip.
    struct Entry {
        // The sign tells the two kinds apart without a second field: slot 0 becomes -1 and slot 3
        // becomes -4, and -1 - (-4) gives 3 again. Counting from -1 keeps slot 0 distinct from
        // clip index 0.
        int64_t tag;
        AudioClipPtr clip;
    };

    // Works in four steps: gather the loop clips, group them by file, take them off the track,
    // then write one to-do entry per file. The entries hold the clips by shared pointer, so their
    // start times can still be read after the removal.
    void audioClips(Track& track) {
        std::vector<Entry> entries;
        for (size_t i = 0; i < track.audioClips.size(); ++i) {
            if (isRexFile(track.audioClips[i]->file)) entries.push_back({static_cast<int64_t>(i), track.audioClips[i]});
        }
        for (const auto& [slot, clip] : track.slots) {
            if (clip.audio() && isRexFile(clip.audio()->file)) entries.push_back({-1 - slot, clip.audio()});
        }
        if (entries.empty()) return;
        // A vector of pairs and not a map, so that the to-do entries come in the order the files
        // were met.
        std::vector<std::pair<std::string, std::vector<Entry>>> groups;
        for (const Entry& entry : entries) {
            const std::string path = entry.clip->file.string();
            auto group = std::ranges::find(groups, path, &std::pair<std::string, std::vector<Entry>>::first);
            // insert may move the vector's storage, so the iterator is taken anew from its result.
            if (group == groups.end()) group = groups.insert(groups.end(), {path, {}});
            group->second.push_back(entry);
        }
        // Compares the clips themselves and not the stored indices, which would shift as clips are
        // erased. After this the tags of timeline clips serve by their sign alone.
        std::erase_if(track.audioClips, [&](const AudioClipPtr& clip) {
            return std::ranges::any_of(entries, [&](const Entry& e) { return e.tag >= 0 && e.clip == clip; });
        });
        // The slots are erased in a loop of their own, since erasing while walking track.slots
        // would invalidate the iterator in use.
        for (const Entry& entry : entries) {
            if (entry.tag < 0) track.slots.erase(static_cast<int>(-1 - entry.tag));
        }
        for (const auto& [path, members] : groups) loopClipsTodo(track, Path(path), members);
    }

    // " (at bar 1, 5, 9)": the bars where the timeline clips start, the first eight of them.
    std::string barText(const std::vector<Entry>& members) const {
        const MeterPoint meter = song_.meter.empty() ? MeterPoint{0, 4, 4} : song_.meter.front();
        // Beats are quarter notes: 6/8 gives 6 * 4 / 8 = 3 beats to a bar. A meter with a zero in
        // it would divide by zero or give bars without length, so 4 is used.
        const double beatsPerBar = meter.num > 0 && meter.den > 0 ? meter.num * 4.0 / meter.den : 4;
        // A set puts the bars in order and names a bar once even if several clips start in it.
        // Clips from slots have no place on the timeline and add none.
        std::set<int64_t> bars;
        for (const Entry& entry : members) {
            // In 4/4 a start of 8 gives 8 / 4 + 1 = bar 3. The small addend keeps a start stored
            // as 7.9999999999 in bar 3 as well, where it would otherwise fall into bar 2.
            if (entry.tag >= 0) bars.insert(toInteger<int64_t>(entry.clip->start / beatsPerBar + 1e-9, "a bar") + 1);
        }
        if (bars.empty()) return "";
        std::vector<std::string> shown;
        for (const int64_t bar : bars) {
            if (shown.size() == 8) break;
            shown.push_back(std::to_string(bar));
        }
        return " (at bar " + join(shown, ", ") + (bars.size() > 8 ? " \u2026" : "") + ")";
    }

    void loopClipsTodo(const Track& track, const Path& source, const std::vector<Entry>& members) {
        // The clips are off the track by now whether or not the file reads. Without a copy the
        // entry asks the user to find the loop.
        const std::optional<Path> copied = readsAsLoop(source) ? std::optional(copy(source, track.name)) : std::nullopt;
        const std::string problem = fmt::format(
            "a REX2 loop: {} audio clip{}{} left out, {}", members.size(), members.size() == 1 ? "" : "s",
            barText(members), reason() ? "Reason's audio tracks take a REX2 file only by import" : noRex(target_));
        std::string action;
        if (!copied) {
            action = "Find the loop and put it back on the track.";
        } else if (reason()) {
            action = "Drag '" + fileName(*copied) + "' (in '" + rel(*copied) +
                     "' beside the song) onto this audio track at each of those bars: Reason renders it into a "
                     "recording.";
        } else {
            action = "The loop is copied beside the output ('" + rel(*copied) + "/" + fileName(*copied) +
                     "'): export it as audio from Reason or Live and put it back at those bars.";
        }
        todo(track, "audio", fileName(source), problem, action);
    }

    Project& song_;
    DAWFormat target_;
    Path output_;
    // Source path to copied path, for the whole song.
    std::map<std::string, Path> copied_;
    UniqueNames names_;
};

}  // namespace

void prepare(Project& song, const WriterHolds& target, const Path& output) {
    // A MIDI file holds no audio, so no loop either.
    if (target.notesOnly) return;
    Preparation(song, target.format, output).run();
}

}  // namespace trell::Rex2
