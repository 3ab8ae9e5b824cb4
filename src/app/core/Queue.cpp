/*
 * Holds the song list and the settings shared by its songs, and mirrors those settings in
 * QSettings. Stored values are checked on loading, and an unusable one gives way to a default;
 * after that a setter updates its member, writes the setting and emits signals. Changes that make
 * plans stale raise a generation count before planning starts again. Added paths are expanded into
 * songs, and those not listed yet become jobs and are analysed.
 */
#include "app/core/Queue.h"

#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/core/SongFolders.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/LiveCatalogue.h"
#include "pipeline/Detection.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"

namespace trellan {
namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

// A settings file keeps a boolean as the text "true" or "false".
std::optional<bool> storedBoolean(const QVariant& stored) {
    // A value set earlier in this process can still come back as a bool; one read from the file is
    // text. Any other text, such as "1" or "True", counts as not stored, and load() keeps the
    // default.
    if (stored.typeId() == QMetaType::Bool) return stored.toBool();
    if (stored.typeId() != QMetaType::QString) return std::nullopt;
    if (stored.toString() == "true") return true;
    if (stored.toString() == "false") return false;
    return std::nullopt;
}

std::optional<DAWFormat> storedTarget(const QString& text) {
    const auto format = trell::fromRawValue<DAWFormat>(text.toStdString());
    if (format && trell::contains(trell::DAWFormats::targets(), *format)) return format;
    return std::nullopt;
}

// Target raw value to source key to choice key. Any other shape gives nothing.
std::map<std::string, Choices> choiceStore(const QVariant& stored) {
    std::map<std::string, Choices> store;
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    const QVariantMap targets = stored.toMap();
    for (auto target = targets.begin(); target != targets.end(); ++target) {
        // One entry of the wrong shape discards the whole store, with the targets read before it.
        if (target.value().typeId() != QMetaType::QVariantMap) return {};
        const QVariantMap devices = target.value().toMap();
        Choices& choices = store[target.key().toStdString()];
        for (auto device = devices.begin(); device != devices.end(); ++device) {
            if (device.value().typeId() != QMetaType::QString) return {};
            choices[device.key().toStdString()] = device.value().toString().toStdString();
        }
    }
    return store;
}

QVariantMap storable(const std::map<std::string, Choices>& store) {
    QVariantMap targets;
    for (const auto& [target, devices] : store) {
        QVariantMap entries;
        for (const auto& [source, choice] : devices)
            entries[QString::fromStdString(source)] = QString::fromStdString(choice);
        targets[QString::fromStdString(target)] = entries;
    }
    return targets;
}

}  // namespace

Queue& Queue::shared() {
    // Never deleted, so the destructor does not run for it: finishWork() has to be called before
    // the process ends.
    static Queue* queue = new Queue;  // lives as long as the process
    return *queue;
}

// Both names decide where QSettings keeps its data; changing one leaves the stored options behind.
Queue::Queue() : settings_("Tavrin", "Trellan") {
    analysisPool_.setMaxThreadCount(1);
    analysisPool_.setObjectName("Trellan.analysis");
    conversionPool_.setMaxThreadCount(1);
    load();
}

Queue::~Queue() { finishWork(); }

void Queue::finishWork() {
    // Clearing comes first, or the wait would sit through the queued analyses too. A running one
    // is not interrupted, and the conversion pool is not cleared, so work handed to it runs to its
    // end.
    analysisPool_.clear();
    analysisPool_.waitForDone();
    conversionPool_.waitForDone();
}

bool Queue::hasPlans(DAWFormat target) {
    return trell::contains(effectTargets, target) || trell::contains(instrumentTargets, target);
}

void Queue::announce() {
    if (std::exchange(announcing_, true)) return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a call from a slot schedules another round. Until
        // then further calls return at once: three in one pass of the event loop give one
        // changed().
        announcing_ = false;
        Q_EMIT changed();
    });
}

void Queue::load() {
    target_ = storedTarget(settings_.value("target").toString()).value_or(DAWFormat::dawproject);
    folder_ = savedFolder();
    // Needs folder_ from the line above: a stored choice of the folder holds only while that
    // folder exists.
    location_ =
        folder_ && settings_.value("location").toString() == QString::fromUtf8(trell::rawValue(SaveLocation::folder))
            ? SaveLocation::folder
            : SaveLocation::nextToOriginal;
    for (const OptionKey& option : optionKeys) {
        if (const auto stored = storedBoolean(settings_.value(key(option.name)))) options_.*option.member = *stored;
    }
    // Both names get an entry even when nothing is stored; remembered() and remember() use at(),
    // which throws for a missing one.
    for (const char* name : {"fxDevices", "instDevices"}) choiceStores_[name] = choiceStore(settings_.value(name));
}

// The folder is kept as the system's bytes, which a text of an earlier version is in UTF-8 alike.
std::optional<Path> Queue::savedFolder() const {
    const QByteArray stored = settings_.value("folder").toByteArray();
    if (stored.isEmpty() || !trell::isFolder(stored.toStdString())) return std::nullopt;
    return Path(stored.toStdString());
}

void Queue::setTarget(DAWFormat target) {
    target_ = target;
    settings_.setValue("target", QString::fromStdString(trell::rawValue(target)));
    Q_EMIT changed();
    Q_EMIT rowsChanged();
    for (const JobPtr& job : jobs_) plan(job, target);
}

void Queue::setLocation(SaveLocation location) {
    location_ = location;
    settings_.setValue("location", QString::fromUtf8(trell::rawValue(location)));
    Q_EMIT changed();
}

void Queue::setFolder(std::optional<Path> folder) {
    folder_ = std::move(folder);
    if (folder_) {
        const QByteArray bytes = QByteArray::fromStdString(folder_->native());
        // A name in UTF-8 stays a readable text in the settings; any other is kept as its bytes.
        if (trell::isValidUTF8(folder_->native())) {
            settings_.setValue("folder", QString::fromUtf8(bytes));
        } else {
            settings_.setValue("folder", bytes);
        }
    } else {
        settings_.remove("folder");
    }
    Q_EMIT changed();
}

void Queue::setOption(bool Options::*member, bool on) {
    // Works on a copy, because setOptions() compares the new options with options_: changed in
    // place, they would look equal and no plan would be renewed.
    Options next = options_;
    next.*member = on;
    setOptions(next);
}

void Queue::setOptions(const Options& next) {
    const Options before = std::exchange(options_, next);
    storeOptions();
    if (before.liveSuiteDevices != next.liveSuiteDevices) applyLiveSuite();
    Q_EMIT changed();
    if (before.replaceMissing != next.replaceMissing) {
        // Leaving missing plug-ins out or not moves effects to other positions, and the job's own effect choices name
        // positions: the next plan finds them again. Tracks stay where they are.
        for (const JobPtr& job : jobs_) job->fxRenumber = !job->fxEffects.empty();
    }
    if (before.replaceMissing != next.replaceMissing || before.liveSuiteDevices != next.liveSuiteDevices) {
        // Raised before planning again: a plan begun at count 4 that ends when the count is 5 can
        // be told from a current one.
        ++planGeneration_;
        Q_EMIT plansRenewed();
        replanAll();
    }
}

void Queue::restoreDefaultOptions() { setOptions(Options{}); }

void Queue::storeOptions() {
    for (const OptionKey& option : optionKeys) settings_.setValue(key(option.name), options_.*option.member);
}

void Queue::applyLiveSuite() const {
    // Off clears the override rather than storing false, which leaves the decision to StockFX. The
    // value is shared by the whole process.
    trell::StockFX::liveSuiteOverride.store(options_.liveSuiteDevices ? std::optional(true) : std::nullopt);
}

void Queue::add(const std::vector<Path>& paths) {
    std::vector<Path> songs;
    for (const Path& path : paths) trell::append(songs, collect(path));
    for (const Path& song : songs) {
        // jobs_ grows during the loop, so this also catches repeats within one call: a folder
        // dropped together with a song from inside it yields that song twice, and the second is
        // skipped.
        if (std::ranges::any_of(jobs_, [&](const JobPtr& job) { return job->source == song; })) continue;
        const auto format = trell::DAWFormats::detect(song);
        if (!format) continue;
        auto job = std::make_shared<Job>(song, *format);
        jobs_.push_back(job);
        Q_EMIT jobAdded(job);
        analyse(job);
    }
    Q_EMIT changed();
}

// The slash is taken off so that a song given once as "Song/" and once as "Song" is the same path
// for the duplicate check in add().
std::vector<Path> Queue::collect(const Path& path) { return SongFolders::songsIn(trell::withoutTrailingSlash(path)); }

void Queue::clear() {
    std::erase_if(jobs_, [](const JobPtr& job) { return !job->state.is(State::converting); });
    Q_EMIT jobsRemoved();
    Q_EMIT changed();
}

Choices Queue::remembered(const char* name, DAWFormat target) const {
    const auto& store = choiceStores_.at(name);
    const auto found = store.find(trell::rawValue(target));
    return found == store.end() ? Choices() : found->second;
}

void Queue::remember(const char* name, DAWFormat target, const Choices& devices) {
    auto& store = choiceStores_.at(name);
    // No choices and no entry read the same in remembered(), so an empty set is not kept.
    if (devices.empty()) {
        store.erase(trell::rawValue(target));
    } else {
        store[trell::rawValue(target)] = devices;
    }
    settings_.setValue(name, storable(store));
    Q_EMIT changed();
    Q_EMIT rowsChanged();
}

Choices Queue::fxDevices(DAWFormat target) const { return remembered("fxDevices", target); }
void Queue::setFxDevices(DAWFormat target, const Choices& devices) { remember("fxDevices", target, devices); }
Choices Queue::instDevices(DAWFormat target) const { return remembered("instDevices", target); }
void Queue::setInstDevices(DAWFormat target, const Choices& devices) { remember("instDevices", target, devices); }

}  // namespace trellan
