// Work that leaves the main thread and comes back.
#pragma once

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace tavrin {

// Runs `work`, which must not throw, in the pool, and then gives its result to `done` on the owner's thread.
// If the owner has gone by then, the result is dropped.
template <class Work, class Done>
void inBackground(QObject* owner, Work work, Done done, QThreadPool* pool = QThreadPool::globalInstance()) {
    const auto result = std::make_shared<std::optional<std::invoke_result_t<Work>>>();
    const auto promise = std::make_shared<QPromise<void>>();
    auto* watcher = new QFutureWatcher<void>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [=] {
        watcher->deleteLater();
        if (*result) done(std::move(**result));
    });
    promise->start();
    watcher->setFuture(promise->future());
    pool->start([=] {
        result->emplace(work());
        promise->finish();
    });
}

}  // namespace tavrin
