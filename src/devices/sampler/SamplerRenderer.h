// The run that writes a song's sampler tracks as audio, shared by the files that make its timeline clips, its
// launcher clips and its report. For the sampler-audio code alone.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "devices/sampler/SamplerAudio.h"
#include "files/FileNames.h"

namespace trell::SamplerAudio {

inline constexpr double sameTime = 1e-9;
inline constexpr double shortestClip = 0.001;
inline constexpr size_t baseLength = 60;

inline const std::string panNote = "the zones' own pan (the first zone's is used)";
inline const std::string voiceNote = "the sampler's voice limit (each overlapping note plays as its own voice)";

inline int64_t framesOf(double seconds, int rate) { return clampToInteger<int64_t>(std::floor(seconds * rate + 0.5)); }

inline bool tooLarge(double frames, int64_t channels) {
    return !(frames * static_cast<double>(channels) <= static_cast<double>(Limits::renderedSamples));
}

inline std::vector<Trigger> soundingOf(const MidiClipPtr& clip) { return sounding({clip}); }

// Adds frames 0 to count - 1 of the sound at `at`, fading out over the last `fade` of its `n` frames. What would fall
// outside the mix is left out.
void addInto(Channels& mix, const Channels& sound, int64_t at, int64_t count, int64_t n, int64_t fade);

// The beats of the notes, in order.
std::vector<double> beatsOf(const std::vector<Trigger>& triggers);

// Each voice's frame budget: the longest that any of its notes needs.
std::map<VoiceSound, int64_t> voiceTable(const std::vector<PlanEntry>& plan, int rate);

// One sound of the timeline as its own clip.
struct ClipItem {
    double beat;
    double start;    // seconds on the song's timeline
    double seconds;  // of sound
    double fadeOut;  // seconds
    VoiceSound v;
};

// Where a sound goes in the file of the sounds it overlaps.
struct Placement {
    int64_t offset;  // frames from the mix's start
    int64_t frames;
    int64_t fadeFrames;
    VoiceSound v;
};

struct Mix {
    std::vector<ClipItem> items;
    int64_t total = 0;
    std::vector<Placement> placements;
    Channels mix;            // made when the first of its voices is rendered, and let go once it is written
    int number = 0;          // of the "voices" file, among the track's mixes
    int64_t voicesLeft = 0;  // distinct voices still to be added
    std::optional<Path> file;
};

struct SlotPlan {
    int scene;
    MidiClipPtr clip;
    double seconds;
    double leadIn;  // seconds of a looping clip that play once, before its loop; 0 where it loops whole
    std::vector<PlanEntry> entries;

    double loopSeconds() const { return seconds - leadIn; }
};

// Where a sound goes in a launcher clip's file.
struct SlotItem {
    double start;  // seconds from the clip's start
    int64_t frames;
    int64_t fadeFrames;
    VoiceSound v;
    bool leadIn;  // it plays once, before the clip's loop
};

// What a launcher clip's file holds, worked out before its sounds are rendered: the clip once, then passes of its loop
// until one holds nothing of the lead-in and what rings on past the clip's end; the file loops that last one.
struct SlotLayout {
    const SlotPlan* plan;
    std::vector<SlotItem> items;
    int64_t loopPasses = 0;
    int64_t fileFrames;
    double played;  // seconds
};

// One call: the names it has used and what it tells the user.
class Renderer {
public:
    Renderer(const Project& song, const TempoMap& tempo, const Path& work, RoughNotes* roughOf, int64_t budget)
        : song_(song),
          tempo_(tempo),
          folder_(work / "sampler_audio"),
          roughOf_(roughOf),
          budgetLeft_(budget),
          budget_(budget) {}

    Rendered run() {
        const std::vector<TrackPtr> tracks = song_.allTracks();
        findPadGroups(tracks);
        for (size_t i = 0; i < tracks.size(); ++i) renderTrack(tracks[i], static_cast<int64_t>(i));
        summarise();
        return std::move(result_);
    }

private:
    // What one sampler track plays, and how.
    struct Voice {
        const Track& track;
        const Track* group;
        SamplerPtr instrument;
        Zones zones;
        int rate = 0;
        int bits = 24;
        int64_t channels = 1;
        Notes notes;
        std::string base;
        int64_t position = 0;
        int64_t failedWrites = 0;
        std::string writeError;
        int64_t tooLong = 0;
        int64_t overBudget = 0;        // notes left out because the conversion's audio would pass its limit
        double overBudgetSeconds = 0;  // of the sound they would have had
    };

    const Track* groupOf(const Track& track) const {
        const auto found = padGroups_.find(track.serial());
        return found == padGroups_.end() ? nullptr : found->second;
    }

    void findPadGroups(const std::vector<TrackPtr>& tracks);

    // The sample's header read, its frames left in the file.
    std::shared_ptr<SampleFrames> opened(const Path& file);
    // The zones, with the frames that the voice plays of their samples decoded where what the conversion holds
    // decoded leaves room.
    const Zones& decodedFor(const Voice& voice, const VoiceSound& v, int64_t budget);

    // The other pads of the choke group, whose notes cut this pad's sound.
    std::vector<const Track*> chokePartners(const Track& pad, const Track* group) const;

    std::vector<Trigger> timelineTriggers(const Track& track, const Track* group) const;

    void renderTrack(const TrackPtr& track, int64_t position);

    // The notes that some zone plays, in the order of the plan.
    static std::vector<Trigger> heard(const Voice& voice, std::vector<Trigger> triggers);

    bool readZones(Voice& voice);

    void keepNotes(const Voice& voice);

    TrackPtr audioTrack(const Track& source, const Sampler& instrument) const;

    // Whether a file of so many frames still fits what the conversion may render. What does not is counted as left
    // out, with its notes and the seconds of sound they would have had.
    bool spend(Voice& voice, int64_t frames, int64_t notes, double seconds);

    // A file is named after the sample that its sounds play, such as the slice of a sliced instrument, and after the
    // instrument's own sample when they play several.
    std::string baseOf(const Voice& voice, const std::set<VoiceSound>& sounds) const;

    // "<base> <what>.wav"; where that is taken, the track's position after the base, numbered from 2 after that.
    std::optional<Path> claim(const Voice& voice, const std::string& base, std::string_view what);

    // A WAV file named after its sounds and `what` they are ("n60 v100", "voices1", "slot2").
    std::optional<Path> writeRendering(Voice& voice, const std::set<VoiceSound>& sounds, std::string_view what,
                                       const Channels& data);

    // Overlapping sounds share one clip, and each other sound has a clip of its own.
    void timelineClips(Voice& voice, const std::vector<PlanEntry>& plan, Track& audio);

    // Before anything is rendered: the files that fit the conversion's limit, in the order of the song. A voice's file
    // counts once, however many notes play it.
    void allot(Voice& voice, std::vector<Mix>& groups, const std::map<VoiceSound, int64_t>& frames);

    std::map<VoiceSound, int64_t> framesToRender(Voice& voice, const std::map<VoiceSound, int64_t>& table) const;

    std::vector<ClipItem> clipItems(Voice& voice, const std::vector<PlanEntry>& plan,
                                    const std::map<VoiceSound, int64_t>& frames) const;

    static std::vector<Mix> overlapGroups(const std::vector<ClipItem>& items);

    // Where each sound of a group of several goes in its mix.
    void placeMixes(Voice& voice, std::vector<Mix>& groups, const std::map<VoiceSound, int64_t>& frames);

    // Renders each voice once, writes the single ones and adds the others into their mixes.
    std::map<VoiceSound, Path> renderVoices(Voice& voice, const std::map<VoiceSound, int64_t>& table,
                                            const std::set<VoiceSound>& singles, const std::set<VoiceSound>& mixed,
                                            std::vector<Mix>& groups);

    void addClips(const std::vector<Mix>& groups, const std::map<VoiceSound, Path>& files, int rate, Track& audio);

    // A plan for each launcher clip that sounds, cut where the choke partners play in the same scene.
    std::vector<SlotPlan> slotPlansOf(Voice& voice, const PlanInput& input,
                                      const std::vector<std::pair<int, MidiClipPtr>>& slots,
                                      const std::vector<const Track*>& partners) const;

    // Each launcher clip becomes one WAV of its length with its notes mixed in.
    void launcherClips(Voice& voice, const std::vector<SlotPlan>& plans, Track& audio);

    std::vector<SlotItem> slotItems(Voice& voice, const SlotPlan& plan,
                                    const std::map<VoiceSound, int64_t>& frames) const;

    // Sounds that run past the clip's end play once; a looping clip holds them in the passes of its loop after it, as
    // it holds a lead-in's that ring on into its loop. None for a clip whose file would be too long, or would pass
    // what the conversion may render.
    std::optional<SlotLayout> slotLayout(Voice& voice, const SlotPlan& plan,
                                         const std::map<VoiceSound, int64_t>& frames);

    AudioClipPtr slotClip(Voice& voice, const SlotLayout& layout, const std::map<VoiceSound, Channels>& renderings);

    void reportTrackFailures(const Voice& voice);

    void summarise();

    const Project& song_;
    const TempoMap& tempo_;
    Path folder_;
    RoughNotes* roughOf_;
    int64_t budgetLeft_;  // samples, all channels together, of the files still to be written
    int64_t budget_;
    Rendered result_;

    std::map<Serial, const Track*> padGroups_;
    std::map<Path, std::shared_ptr<SampleFrames>>
        samples_;  // opened once for the call; null for one that does not read
    int64_t decodedLeft_ = Limits::decodedSampleAudioBytes;
    UniqueNames names_;
    Notes allNotes_;
    std::vector<std::string> rendered_, renderedPads_, silent_, partlyReadable_, unreadable_;
    int64_t launcherClips_ = 0;
    int64_t loopedTwice_ = 0;
    int64_t playOnce_ = 0;
};

}  // namespace trell::SamplerAudio
