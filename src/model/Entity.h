// What the reference objects of the model have in common: they are shared, not copied, and have an identity.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace trell {

// The key for a map by identity. Unlike an address, it is never used twice.
enum class Serial : uint64_t {};

class Entity {
public:
    Serial serial() const { return serial_; }
    Entity& operator=(const Entity&) = delete;

protected:
    Entity() = default;
    // For the named copy functions: a copy is another object.
    Entity(const Entity&) {}
    ~Entity() = default;

private:
    static inline std::atomic<uint64_t> made{0};
    Serial serial_{++made};
};

struct AudioClip;
struct Automation;
struct Channel;
struct Groove;
struct MidiClip;
struct Plugin;
struct Project;
struct Sampler;
struct SampleZone;
struct Todo;
struct Track;

using AudioClipPtr = std::shared_ptr<AudioClip>;
using AutomationPtr = std::shared_ptr<Automation>;
using ChannelPtr = std::shared_ptr<Channel>;
using GroovePtr = std::shared_ptr<Groove>;
using MidiClipPtr = std::shared_ptr<MidiClip>;
using PluginPtr = std::shared_ptr<Plugin>;
using SamplerPtr = std::shared_ptr<Sampler>;
using SampleZonePtr = std::shared_ptr<SampleZone>;
using TodoPtr = std::shared_ptr<Todo>;
using TrackPtr = std::shared_ptr<Track>;

}  // namespace trell
