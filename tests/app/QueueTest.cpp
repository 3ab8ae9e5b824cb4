/*
 * Tests the queue without a window: which songs it finds, what it keeps in the settings, how it
 * analyses and plans, and the texts that describe its list. A queue takes up the stored settings
 * when it is made, so tests of them write first and construct afterwards. The fixture clears the
 * settings before its tests, and those that add songs wait for the job's state or plans before
 * they check results.
 */
#include "app/AppFixtures.h"
#include "app/core/EffectChoices.h"
#include "platform/FileSystem.h"

namespace trellan {
namespace {

using Queues = AppTest;

// A folder is searched through its subfolders, and the result is in order of path. A path that is
// itself a song gives just that song, even inside Backup, and a missing path gives an empty list,
// not an error.
TEST_F(Queues, FindSongsInFoldersButNotHiddenOnesOrBackups) {
    const Path songs = folder / "Songs";
    writeMidiSong(songs / "Song.mid");
    writeMidiSong(songs / ".Hidden.mid");
    writeMidiSong(songs / "Backup" / "Old.mid");
    writeMidiSong(songs / "More" / "Other.mid");
    folder.write("Songs/notes.txt", "not a song");
    // A Logic project is a folder but counts as one song, so the search lists it and does not go
    // on to list what is inside.
    folder.write("Songs/Project.logicx/Alternatives/000/ProjectData", "");
    EXPECT_THAT(Queue::collect(songs),
                ElementsAre(songs / "More" / "Other.mid", songs / "Project.logicx", songs / "Song.mid"));
    // Only folders below the opened one are passed over: the opened one may lie in a folder of that name.
    EXPECT_THAT(Queue::collect(songs / "Backup"), ElementsAre(songs / "Backup" / "Old.mid"));
    writeMidiSong(folder / "Backup" / "My Songs" / "Good.mid");
    EXPECT_THAT(Queue::collect(folder / "Backup" / "My Songs"),
                ElementsAre(folder / "Backup" / "My Songs" / "Good.mid"));
    EXPECT_THAT(Queue::collect(songs / "Backup" / "Old.mid"), ElementsAre(songs / "Backup" / "Old.mid"));
    EXPECT_THAT(Queue::collect(folder / "missing"), IsEmpty());
}

TEST_F(Queues, KeepOptionsTargetAndFolderAcrossRestarts) {
    {
        // The block ends this queue's life before the second one is made, so what the second knows
        // must come from the settings.
        Queue queue;
        EXPECT_EQ(queue.target(), DAWFormat::dawproject);
        EXPECT_THAT(queue.changedOptions(), IsEmpty());
        queue.setTarget(DAWFormat::ableton);
        queue.setOption(&Options::writeTodoFile, true);
        queue.setOption(&Options::liveDrumTracks, true);
        queue.setOption(&Options::replaceMissing, false);
        queue.setFolder(folder.path());
        queue.setLocation(SaveLocation::folder);
        queue.setFxDevices(DAWFormat::ableton, {{"live.Echo", "live.Delay"}});
    }
    // As another process reads the file.
    QSettings stored("Tavrin", "Trellan");
    // Writes pending changes to disk, without which the copy could lack them.
    stored.sync();
    std::filesystem::copy_file(stored.fileName().toStdString(), folder / "copy.conf");
    // QSettings objects for the same file share their values in memory within a process. Reading a
    // copy under another name shows what really reached the disk.
    const QSettings copy(QString::fromStdString((folder / "copy.conf").string()), QSettings::IniFormat);
    EXPECT_EQ(copy.value("fxDevices").toMap()["ableton"].toMap()["live.Echo"].toString(), "live.Delay");
    EXPECT_EQ(copy.value("writeTodoFile").toString(), "true");

    Queue queue;
    EXPECT_EQ(queue.target(), DAWFormat::ableton);
    EXPECT_EQ(queue.location(), SaveLocation::folder);
    EXPECT_EQ(queue.folder(), folder.path());
    // The order is the list's own, not the order of the changes: replaceMissing was set last and
    // is named first.
    EXPECT_THAT(queue.changedOptions(), ElementsAre("Missing plug-ins left out", "To Do file", "A track per pad"));
    EXPECT_EQ(queue.fxDevices(DAWFormat::ableton), (Choices{{"live.Echo", "live.Delay"}}));
    EXPECT_THAT(queue.fxDevices(DAWFormat::logic), IsEmpty());

    // Options go back to their defaults, but the target is not one of them and stays.
    queue.restoreDefaultOptions();
    EXPECT_THAT(queue.changedOptions(), IsEmpty());
    EXPECT_EQ(queue.target(), DAWFormat::ableton);
}

TEST_F(Queues, ReadTheSettingsFileAsItIsWritten) {
    const Path file = QSettings("Tavrin", "Trellan").fileName().toStdString();
    // copy_file fails when its destination exists, so an earlier settings file has to go first.
    // The folder is made in case there is none yet.
    std::filesystem::remove(file);
    createFolders(file.parent_path());
    // Values in such a file are read as text, so "true" and "false" have to be recognised as
    // booleans. QSettings finds keys that belong to no group under [General].
    folder.write("written.conf", "[General]\ntarget=logic\nwriteTodoFile=true\npreferVST3=false\nliveDrumTracks=1\n");
    std::filesystem::copy_file(folder / "written.conf", file);
    const Queue queue;
    EXPECT_EQ(queue.target(), DAWFormat::logic);
    EXPECT_TRUE(queue.options().writeTodoFile);
    EXPECT_FALSE(queue.options().preferVST3);
    EXPECT_FALSE(queue.options().liveDrumTracks);  // not a boolean
}

// Stored values that cannot be used give way to defaults one by one, with no error: an unusable
// target becomes DAWproject, a folder that is gone becomes none, "no" leaves preferVST3 on, and a
// text in place of a dictionary gives no choices.
TEST_F(Queues, FallBackFromStoredValuesThatNoLongerHold) {
    QSettings settings("Tavrin", "Trellan");
    settings.setValue("target", "elektron");
    settings.setValue("location", "Chosen folder…");
    settings.setValue("folder", QString::fromStdString((folder / "gone").string()));
    settings.setValue("preferVST3", "no");
    settings.setValue("fxDevices", "not a dictionary");
    settings.sync();
    const Queue queue;
    EXPECT_EQ(queue.target(), DAWFormat::dawproject);
    EXPECT_EQ(queue.location(), SaveLocation::nextToOriginal);
    EXPECT_EQ(queue.folder(), std::nullopt);
    EXPECT_TRUE(queue.options().preferVST3);
    EXPECT_THAT(queue.fxDevices(DAWFormat::logic), IsEmpty());
}

TEST_F(Queues, AnalyseForATargetWithPlansAndTellTheListsState) {
    Queue queue;
    // Long enough that reading both songs, even in a sanitized build on a busy machine, ends within it.
    queue.leastAnalysis = std::chrono::seconds(2);
    EXPECT_EQ(queue.headline(), "0 files ready");
    // Three paths make two jobs, because the song that is given twice is added once. The other
    // file ends right after its first four bytes, so reading it fails.
    queue.add({writeSongWithDelay(folder / "Song.xrns"), folder / "Song.xrns", folder.write("Broken.mid", "MThd")});
    ASSERT_THAT(queue.jobs(), SizeIs(2));
    const Job& song = *queue.jobs()[0];
    const Job& broken = *queue.jobs()[1];
    EXPECT_EQ(queue.headline(), "Analysing 2 of 2 files…");
    // A failure shows without waiting for the least time to pass, which is why the good song is
    // still being analysed at this point.
    waitForState(broken, State::failed);
    EXPECT_TRUE(song.state.is(State::analysing));  // however fast the reading was
    EXPECT_FALSE(broken.failure->code.empty());
    waitForState(song, State::waiting);
    EXPECT_EQ(song.fxCount, 2);
    EXPECT_TRUE(song.fxPlans.contains(DAWFormat::logic));  // in place of DAWproject, which has no plans
    EXPECT_EQ(queue.fxGrade(song, DAWFormat::dawproject), std::nullopt);
    EXPECT_EQ(queue.headline(), "1 file ready · 1 failed");
    EXPECT_TRUE(queue.fxChoices(song, DAWFormat::logic).isNull());

    // A change of target makes plans for songs that were analysed before, without adding them
    // again.
    queue.setTarget(DAWFormat::ableton);
    waitUntil([&] { return song.fxPlans.contains(DAWFormat::ableton); });
    EXPECT_TRUE(queue.fxGrade(song, DAWFormat::ableton).has_value());
}

// Changing an option makes the plans out of date but not what the user chose. The choice stays on
// the job while there is no plan, and applies again when the new one arrives.
TEST_F(Queues, KeepTheSongsChoicesWhenAnOptionChangesThePlan) {
    Queue queue;
    queue.leastAnalysis = {};
    queue.setTarget(DAWFormat::ableton);
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    const JobPtr job = queue.jobs().front();
    waitUntil([&] { return job->fxPlans.contains(DAWFormat::ableton); });
    EffectsModel sheet(job, queue, DAWFormat::ableton);
    sheet.restore(job->fxPlans.at(DAWFormat::ableton));
    sheet.chooseForEffect(sheet.entries->front(), "drop");
    sheet.save();
    const Choices chosen = job->fxEffects;
    ASSERT_THAT(chosen, SizeIs(1));

    // The two changes follow each other without a wait, so the second arrives before the planning
    // set off by the first can be taken up.
    queue.setOption(&Options::replaceMissing, false);
    // A planning that was already going when the option changed is not the one that counts.
    queue.setOption(&Options::replaceMissing, true);
    EXPECT_THAT(job->fxPlans, IsEmpty());
    EXPECT_TRUE(queue.fxChoices(*job, DAWFormat::ableton)["effects"].members().empty());  // until they are found again
    // A plan alone is not enough: the wait also lasts until no planning is left, so that a late
    // result cannot change the job during the checks.
    waitUntil([&] { return job->fxPlans.contains(DAWFormat::ableton) && job->planning.empty(); });
    EXPECT_EQ(job->fxEffects, chosen);
    EXPECT_EQ(queue.fxChoices(*job, DAWFormat::ableton)["effects"][chosen.begin()->first].text(), "drop");
}

// The article goes with the sound of the format's name, so Ableton, Elektron, OctaMED and Impulse
// take "an" and the rest "a".
TEST(QueueTexts, RefuseTheSongsOwnFormatWithTheRightArticle) {
    const std::pair<DAWFormat, const char*> cases[] = {
        {DAWFormat::logic, "Already a Logic Pro file"},
        {DAWFormat::dawproject, "Already a DAWproject file"},
        {DAWFormat::ableton, "Already an Ableton Live file"},
        {DAWFormat::midi, "Already a MIDI file"},
        {DAWFormat::elektron, "Already an Elektron project file"},
        {DAWFormat::reason, "Already a Reason song file"},
        {DAWFormat::med, "Already an OctaMED song file"},
        {DAWFormat::it, "Already an Impulse Tracker module file"},
        {DAWFormat::polyend, "Already a Polyend Tracker project file"},
    };
    for (const auto& [format, text] : cases) EXPECT_EQ(Queue::alreadyText(format), text);
}

TEST(QueueTexts, SummariseTheList) {
    Queue queue;
    const Scratch folder;
    queue.leastAnalysis = {};
    for (const char* name : {"A.mid", "B.mid", "C.mid"}) queue.add({writeMidiSong(folder / name)});
    for (const JobPtr& job : queue.jobs()) waitUntil([&] { return !job->state.is(State::analysing); });
    EXPECT_EQ(queue.headline(), "3 files ready");
    // States are set by hand from here on, as the texts depend on them and not on a real
    // conversion.
    queue.jobs()[0]->setState({State::done});
    queue.jobs()[1]->todo = {{{"kind", "effect"}}};
    // Done with notes counts as converted, so the headline says 2, and the summary names the same
    // song again as one with things to do.
    queue.jobs()[1]->setState({State::doneWithNotes});
    EXPECT_FALSE(queue.finished());
    // Beside "Convert 1 File".
    EXPECT_EQ(queue.headline(), "1 file ready · 2 converted");
    // A failure also ends a job. With none left waiting the list is finished, and the summary
    // counts 2 of 3 as converted.
    queue.jobs()[2]->setState(JobState::failed("no"));
    EXPECT_TRUE(queue.finished());
    EXPECT_EQ(queue.summary(), "2 of 3 converted · 1 with things to do · 1 failed");
}

}  // namespace
}  // namespace trellan
