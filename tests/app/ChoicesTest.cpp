/*
 * Tests the models behind the choice of effects and instruments. A model is filled by restore,
 * changed by the choose methods and written back by save. Saving splits the choices: those for a
 * known source device go to the queue, by target, and serve other songs too, while those for a
 * single effect or track go to the job under its id. Later models restore from both places.
 */
#include "app/AppFixtures.h"
#include "app/core/InstrumentChoices.h"

namespace trellan {
namespace {

using trell::InstMap::SourceKind;
using trell::InstMap::Status;

// Makes an effect as a plan lists it, with live.Delay as its default. An empty source stands for a
// device known by its name alone. "drop" comes last among the options so that a test can take it
// away with pop_back.
FXEntry effect(std::string id, std::string track, std::string source, std::string name) {
    FXEntry entry{.id = std::move(id), .track = std::move(track), .source = std::move(source), .name = std::move(name)};
    entry.defaultKey = "live.Delay";
    for (const char* key : {"live.Delay", "live.Echo", "drop"}) entry.options.push_back({.key = key});
    return entry;
}

// Makes an instrument with the same three options whatever its kind. Here too "drop" is last, for
// pop_back.
InstEntry instrument(std::string id, std::string source, SourceKind kind) {
    InstEntry entry{.id = std::move(id), .track = "T" + id, .source = std::move(source), .sourceKind = kind};
    entry.status = Status::converted;
    entry.options = {{"keep", "Simpler", "converted"}, {"live.Drift", "Drift", ""}, {"drop", "Leave empty", ""}};
    return entry;
}

class Choosing : public AppTest {
protected:
    Queue queue;
    JobPtr job = std::make_shared<Job>(folder / "Song.als", DAWFormat::ableton);
};

// Effects group by source device, or by name where the source is empty. The device's choice is
// stored in the queue, but a name says too little to hold for other songs, so that group's choice
// is written to the job, effect by effect.
TEST_F(Choosing, EffectsRememberSourceDevicesAndKeepNamedGroupsForTheSong) {
    // This song has no live.Reverb. Its stored choice must come through both the save and the
    // return to defaults below.
    queue.setFxDevices(DAWFormat::logic, {{"live.Reverb", "logic.Space"}});
    EffectsModel model(job, queue, DAWFormat::logic);
    model.restore({effect("1.1", "Keys", "live.Delay", "Delay"), effect("2.1", "Bass", "live.Delay", "Delay"),
                   effect("2.2", "Bass", "", "Wobble"), effect("3.1", "Drums", "", "Wobble")});
    const auto groups = model.groups();
    ASSERT_THAT(groups, SizeIs(2));
    EXPECT_EQ(groups[0].key, "live.Delay");
    EXPECT_EQ(groups[1].key, "name:Wobble");

    model.chooseForGroup("live.Delay", "live.Echo");
    model.chooseForEffect(*groups[0].entries[1], "drop");
    model.chooseForGroup("name:Wobble", "drop");
    EXPECT_EQ(model.chosen(*groups[0].entries[0]), "live.Echo");
    // Choosing what the group already has removes the effect's own choice, so it follows the group
    // again. The next line sets the own choice once more for the save.
    model.chooseForEffect(*groups[0].entries[1], "live.Echo");  // as above: the group's again
    model.chooseForEffect(*groups[0].entries[1], "drop");
    model.save();
    EXPECT_EQ(queue.fxDevices(DAWFormat::logic),
              (Choices{{"live.Delay", "live.Echo"}, {"live.Reverb", "logic.Space"}}));
    // 2.1 has its own choice, and 2.2 and 3.1 get theirs from the Wobble group. 1.1 is absent
    // because it follows the choice for live.Delay in the queue.
    EXPECT_EQ(job->fxEffects, (Choices{{"2.1", "drop"}, {"2.2", "drop"}, {"3.1", "drop"}}));

    EffectsModel again(job, queue, DAWFormat::logic);
    again.restore({effect("1.1", "Keys", "live.Delay", "Delay"), effect("2.1", "Bass", "live.Delay", "Delay")});
    EXPECT_EQ(again.device, (Choices{{"live.Delay", "live.Echo"}}));
    EXPECT_EQ(again.effect, (Choices{{"2.1", "drop"}}));
    again.useDefaults();
    again.save();
    EXPECT_EQ(queue.fxDevices(DAWFormat::logic), (Choices{{"live.Reverb", "logic.Space"}}));

    EffectsModel otherTarget(job, queue, DAWFormat::ableton);
    otherTarget.restore({effect("2.1", "Bass", "live.Delay", "Delay")});
    EXPECT_THAT(otherTarget.effect, IsEmpty());
}

// A sampler says nothing about which sound it plays, so the group's choice is written to the job
// for tracks 1 and 2. The Audio Unit is a device that other songs can share, so its choice goes to
// the queue.
TEST_F(Choosing, InstrumentsKeepSamplerGroupsForTheSongAlone) {
    InstrumentsModel model(job, queue, DAWFormat::ableton);
    model.restore({instrument("1", "sampler", SourceKind::sampler), instrument("2", "sampler", SourceKind::sampler),
                   instrument("3", "au:aumu:Alch:appl", SourceKind::au), instrument("4", "", SourceKind::empty)},
                  {{"au:aumu:Pad1:Acme", "Pad One", "Acme", trell::PluginFormat::au}});
    // The second group is given an installed plug-in, which comes from the list passed to restore
    // and not from the entry's own options.
    model.chooseForGroup("sampler", "live.Drift");
    model.chooseForGroup("au:aumu:Alch:appl", "au:aumu:Pad1:Acme");
    model.chooseForTrack(model.entries->at(3), "live.Drift");
    EXPECT_EQ(model.label("au:aumu:Pad1:Acme", model.entries->at(2)), "Pad One");
    EXPECT_EQ(model.label("keep", model.entries->at(0)), "Simpler (default)");
    EXPECT_EQ(model.note(model.entries->at(3), "live.Drift"), "Drift is added at its default sound.");
    model.save();
    EXPECT_EQ(queue.instDevices(DAWFormat::ableton), (Choices{{"au:aumu:Alch:appl", "au:aumu:Pad1:Acme"}}));
    EXPECT_EQ(job->instTracks, (Choices{{"1", "live.Drift"}, {"2", "live.Drift"}, {"4", "live.Drift"}}));
    EXPECT_EQ(queue.instGrade(*job, DAWFormat::ableton), std::nullopt);
}

// Choices are stored by position, so they must move when an effect ahead of them goes away. The
// two Delays on Keys are alike in all but position, so their order is what tells them apart.
TEST_F(Choosing, EffectChoicesFollowTheirEffectsToNewPositions) {
    EffectsModel model(job, queue, DAWFormat::logic);
    model.restore({effect("1.2", "Keys", "live.Delay", "Delay"), effect("1.3", "Keys", "live.Delay", "Delay"),
                   effect("2.1", "Bass", "", "Wobble"), effect("master.1", "Master", "live.Delay", "Delay")});
    model.chooseForEffect(model.entries->at(1), "live.Echo");
    model.chooseForEffect(model.entries->at(2), "drop");
    model.chooseForEffect(model.entries->at(3), "live.Echo");
    model.save();

    // The plug-in that stood first on Keys is left out now, as an option asks.
    job->fxRenumber = true;
    // The Delays move from 1.2 and 1.3 to 1.1 and 1.2, so the choice made for 1.3 is now found
    // under 1.2. Bass and Master keep their positions. The flag is cleared afterwards, as a second
    // pass would move the choices again.
    renumberEffects(*job, {effect("1.1", "Keys", "live.Delay", "Delay"), effect("1.2", "Keys", "live.Delay", "Delay"),
                           effect("2.1", "Bass", "", "Wobble"), effect("master.1", "Master", "live.Delay", "Delay")});
    EXPECT_EQ(job->fxEffects, (Choices{{"1.2", "live.Echo"}, {"2.1", "drop"}, {"master.1", "live.Echo"}}));
    EXPECT_FALSE(job->fxRenumber);
}

// A stored choice that the plan does not offer is set aside as lapsed: it has no effect now, but
// save writes it back, so it is there should the plan offer it again.
TEST_F(Choosing, KeepOwnChoicesThatThePlanNoLongerOffers) {
    job->fxEffects = {{"1.1", "drop"}};
    // The job's own choices belong to one target, which has to match the model's for restore to
    // take them up.
    job->fxTarget = DAWFormat::logic;
    FXEntry narrower = effect("1.1", "Keys", "live.Delay", "Delay");
    narrower.options.pop_back();
    EffectsModel effects(job, queue, DAWFormat::logic);
    effects.restore({narrower});
    EXPECT_THAT(effects.effect, IsEmpty());
    EXPECT_EQ(effects.lapsed, (Choices{{"1.1", "drop"}}));
    effects.save();
    EXPECT_EQ(job->fxEffects, (Choices{{"1.1", "drop"}}));

    job->instTracks = {{"1", "drop"}, {"2", "drop"}};
    job->instTarget = DAWFormat::ableton;
    InstEntry empty = instrument("1", "", SourceKind::empty);
    empty.options.pop_back();
    InstrumentsModel instruments(job, queue, DAWFormat::ableton);
    instruments.restore({empty, instrument("2", "sampler", SourceKind::sampler)}, {});
    EXPECT_EQ(instruments.lapsed, (Choices{{"1", "drop"}}));
    // The same choice lapses for track 1, which lost the option, and stays in force for track 2,
    // which still has it.
    EXPECT_EQ(instruments.track, (Choices{{"2", "drop"}}));
    instruments.save();
    EXPECT_EQ(job->instTracks, (Choices{{"1", "drop"}, {"2", "drop"}}));
    // A choice of the user's own replaces it.
    instruments.chooseForTrack(instruments.entries->at(0), "live.Drift");
    instruments.save();
    EXPECT_EQ(job->instTracks, (Choices{{"1", "live.Drift"}, {"2", "drop"}}));
}

}  // namespace
}  // namespace trellan
