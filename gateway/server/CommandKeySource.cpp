/*
 * Tells whether a received key is the stored one, using a copy held in memory. Check first works
 * out which database the key would come from now, then either answers from the copy through
 * Compare or has Read replace it. Read sets the key, its flags, the source and the clock together,
 * so Compare always judges by one consistent reading.
 */
#include "gateway/server/CommandKeySource.h"

#include "common/CentralisationIni.h"
#include "common/CommandKey.h"
#include "common/DatabaseMachineSettings.h"
#include "gateway/server/TFrameExploitation.h"

#include <QStringList>

namespace tess {

CommandKeySource::CommandKeySource(QString dataFolder, int refreshMs)
    : dataFolder_(std::move(dataFolder)), refreshMs_(refreshMs) {}

QString CommandKeySource::CurrentSource() const {
    DatabaseMachineSettings::Stored stored;
    DatabaseMachineSettings::Read(stored);
    QString path;
    QString site;
    ReadCentralisationSite(dataFolder_, path, site);
    return QStringList{stored.serverPrefix, stored.user, path, site}.join(QChar('\n'));
}

CommandKeySource::Result CommandKeySource::Check(const QString& receivedKey) {
    const QString source = CurrentSource();
    const bool sameSource = read_ && source == source_;
    if (sameSource) {
        const Result cached = Compare(receivedKey);
        // With a period of 1000 ms, a mismatch 400 ms after the reading is answered from the copy,
        // and one at 1000 ms reads again. DefaultKey and Unreadable wait likewise.
        if (cached == Result::Match || sinceRead_.elapsed() < refreshMs_)
            return cached;
    }
    Read(source);
    return Compare(receivedKey);
}

void CommandKeySource::Read(const QString& source) {
    // Silent: a failure is told by the refusal's reason; the command itself shows its boxes.
    gateway::TFrameExploitation frame(dataFolder_, nullptr, false, nullptr);
    readable_ = frame.IsSiteOpen();
    key_ = readable_ ? frame.ReadCommandKey() : QString();
    defaultKey_ =
        !key_.isEmpty() && CommandKey::IsDefault(key_, frame.ReadCommandKeyColumnDefault());
    source_ = source;
    read_ = true;
    // Started after the database work, so a slow reading does not use up the period.
    sinceRead_.start();
    ++reads_;
}

CommandKeySource::Result CommandKeySource::Compare(const QString& receivedKey) const {
    if (!readable_)
        return Result::Unreadable;
    // An empty or missing key never matches.
    if (key_.isEmpty() || key_ != receivedKey)
        return Result::Mismatch;
    return defaultKey_ ? Result::DefaultKey : Result::Match;
}

} // namespace tess
