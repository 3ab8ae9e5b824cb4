// Answers that are worked out once for each key, and that threads share.
#pragma once

#include <map>
#include <mutex>

namespace trell {

template <class Key, class Value>
class SharedCache {
public:
    // A second thread waits for the first one's answer. Nothing is ever replaced, so the reference lasts as long as
    // the cache. `make` must not ask this same cache.
    template <class Make>
    const Value& get(const Key& key, Make make) {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        return found != values_.end() ? found->second : values_.emplace(key, make()).first->second;
    }

private:
    std::mutex mutex_;
    std::map<Key, Value> values_;
};

}  // namespace trell
