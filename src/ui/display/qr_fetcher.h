#pragma once
// Runs the QR picture downloads of the customer display on a worker thread of its own, one at a
// time, and hands each result back to the user interface thread by a queued call. Only the
// newest request counts: a newer one stops the running download, replaces one still waiting, and
// the result of any older request is dropped.
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/display/qr_service.h"

namespace vendaro::ui {

class QrFetcher : public QObject {
    Q_OBJECT
  public:
    explicit QrFetcher(QObject* parent = nullptr);
    // Stops a running download and waits for the worker.
    ~QrFetcher() override;

    void fetch(QrDownloadRequest request);
    // Forgets every request made so far (their results are dropped).
    void cancel();
    // A request whose result has not arrived yet.
    bool busy() const { return awaited_ != 0; }

  signals:
    // The newest request ended: ok means its picture is in the request's file.
    void finished(bool ok, const QString& problem);

  private:
    struct Job {
        std::uint64_t number = 0;
        QrDownloadRequest request;
    };
    void run(std::stop_token workerStop);
    void delivered(std::uint64_t number, bool ok, const QString& problem);

    std::uint64_t issued_ = 0;   // user interface thread only
    std::uint64_t awaited_ = 0;  // the request whose result counts; 0 when none
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> waiting_;
    std::stop_source running_;  // of the download in progress
    std::jthread worker_;       // last: started when everything above exists
};

}  // namespace vendaro::ui
