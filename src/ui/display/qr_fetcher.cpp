/*
 * Passes QR download requests from the user interface thread to one worker thread. fetch numbers
 * each request, puts it in the single waiting slot under the mutex and stops the download in
 * progress. run takes the waiting job, downloads it under a stop token of its own, and queues
 * delivered back to the object's thread. delivered lets a result reach finished only when its
 * number is still awaited_, and cancel zeroes awaited_ so that nothing matches.
 */
#include "ui/display/qr_fetcher.h"

#include <QMetaObject>

namespace vendaro::ui {

QrFetcher::QrFetcher(QObject* parent)
    : QObject(parent), worker_([this](std::stop_token stop) { run(std::move(stop)); }) {}

QrFetcher::~QrFetcher() {
    {
        std::lock_guard lock(mutex_);
        // Under the mutex because run replaces running_ while holding it; the worker's own stop
        // then ends the wait in run.
        running_.request_stop();
    }
    worker_.request_stop();
    worker_.join();
}

void QrFetcher::fetch(QrDownloadRequest request) {
    // Example: two quick fetches get numbers 1 and 2, so awaited_ is 2 and the result of 1 is
    // dropped in delivered.
    awaited_ = ++issued_;
    {
        std::lock_guard lock(mutex_);
        waiting_ = Job{awaited_, std::move(request)};
        running_.request_stop();
    }
    wake_.notify_one();
}

void QrFetcher::cancel() {
    awaited_ = 0;
    std::lock_guard lock(mutex_);
    waiting_.reset();
    running_.request_stop();
}

void QrFetcher::run(std::stop_token workerStop) {
    for (;;) {
        Job job;
        std::stop_token stop;
        {
            std::unique_lock lock(mutex_);
            // Returns false only when the worker is asked to stop while no job waits.
            if (!wake_.wait(lock, workerStop, [this] { return waiting_.has_value(); }))
                return;
            job = std::move(*waiting_);
            waiting_.reset();
            // A fresh source each time, because the previous one may already have had its stop
            // requested.
            running_ = std::stop_source();
            stop = running_.get_token();
        }
        // One download at a time: each starts by removing the picture, so the file ends with
        // the newest request's picture or none, never an older one's.
        const Outcome<> result = DownloadQrPicture(job.request, stop);
        const QString problem = result ? QString() : QString::fromStdString(result.message());
        QMetaObject::invokeMethod(
            this, [this, number = job.number, ok = result.ok(), problem] { delivered(number, ok, problem); },
            Qt::QueuedConnection);
    }
}

void QrFetcher::delivered(std::uint64_t number, bool ok, const QString& problem) {
    if (number != awaited_)
        return;
    awaited_ = 0;
    emit finished(ok, problem);
}

}  // namespace vendaro::ui
