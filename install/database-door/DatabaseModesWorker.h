#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tess {

// `DatabaseModes::Restore` on a thread of its own, asked for by the door whenever an engine
// starts or ends and never waited for: the door's thread takes connections and reaps engines
// whatever the data folder holds. Asks coalesce: at most one pass runs and at most one more is
// pending, however many asks came meanwhile (that one pass sees every database made before it
// starts). `passed` comes on the thread the worker belongs to, once a pass has ended.
class DatabaseModesWorker : public QObject {
    Q_OBJECT
public:
    // One pass over a folder: the number of files changed (`DatabaseModes::Restore`); tests
    // give their own.
    using Pass = std::function<int(const QString& folder)>;

    explicit DatabaseModesWorker(QString folder, QObject* parent = nullptr);
    // A pass under way runs to its end first; a pending one is dropped.
    ~DatabaseModesWorker() override;

    // Only before the first `Request`.
    void SetPass(Pass pass) { pass_ = std::move(pass); }
    // Asks for a pass; returns at once.
    void Request();

    // Passes started so far.
    int Started() const;

signals:
    void passed(int changed);

private:
    void Run();

    QString folder_;
    Pass pass_;
    mutable std::mutex mutex_;
    std::condition_variable asked_;
    bool pending_ = false;
    bool stopping_ = false;
    int started_ = 0;
    std::thread thread_;
};

} // namespace tess
