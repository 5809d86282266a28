#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace mirvale {

// Work too long for the GUI thread (encoding a photo, say): `work` runs on
// the shared thread pool and `done` gets its result on the GUI thread, once,
// always after run() has returned. Callers that may be gone by then guard
// `done` themselves.
//
// A watcher hands the result over rather than a continuation attached with
// QFuture::then(context, ...): this Qt runs such a continuation a second
// time, with its captures already moved away, when the work ends just as the
// continuation is attached, and the second run crashes the GUI thread.
class BackgroundWork {
public:
    template <typename Work, typename Done>
    static void run(Work work, Done done) {
        using Result = std::invoke_result_t<Work>;
        auto* watcher = new QFutureWatcher<Result>;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, done = std::move(done)]() mutable {
                             Result result = watcher->result();
                             watcher->deleteLater();
                             done(std::move(result));
                         });
        watcher->setFuture(QtConcurrent::run(std::move(work)));
    }
};

}  // namespace mirvale
