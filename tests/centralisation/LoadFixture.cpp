/*
 * Puts ten resending controllers on a running service, then counts what they leave in the log and
 * the event table. A test starts the service between SetUp and StartControllers, because the
 * controllers find their port through service_. The counters that MixedFrame writes are what the
 * row counts select on.
 */
#include "tests/centralisation/LoadFixture.h"

#include <algorithm>

namespace tess::test {

void LoadFixture::SetUp() {
    ForwardingFixture::SetUp();
    if (HasFatalFailure())
        return;
    // Numbers 1 to 3 are not inserted here, so the base SetUp has to supply them.
    for (int n = 4; n <= Controllers; ++n)
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, "
                               "CENT_COD_SITE) VALUES (?, ?, 7777)",
                               {n, QStringLiteral("Centrale %1").arg(n)}));
    // Silence lets a connection go after 30 ticks of 50 ms.
    parameters_.silenceTickMs = 50;
}

void LoadFixture::TearDown() {
    // The controllers hold a callable that reads service_, so they go before the base takes its
    // own state down.
    load_.clear();
    ForwardingFixture::TearDown();
}

QByteArray LoadFixture::MixedFrame(int n, int i) {
    // Starting at 1 keeps each frame within the row counts, which skip counter 0; i = 65535 would
    // wrap to 0.
    const quint16 counter = quint16(i + 1);
    // For i = 7 the remainder is 2, giving code 320 with counter 8, the one code of the five that
    // ForwardableRows leaves out.
    switch (i % 5) {
    case 0:
        return ControllerFrame(n, 110, 0, 0, 5, 0, counter);
    case 1:
        return ControllerFrame(n, 105, 0, 12, 5, 7, counter);
    case 2:
        return ControllerFrame(n, 320, 2, 1, n, 0, counter);
    case 3:
        return ControllerFrame(n, 313, 2, 3, n, 0, counter);
    default:
        return ControllerFrame(n, 102, 0, 12, 6, 0, counter);
    }
}

void LoadFixture::StartControllers(const ResendingController::Options& options,
                                   ResendingController::FrameOf frame) {
    // A callable rather than a number, so that a port changed by a reopening can be read again; 0
    // means closed.
    const auto port = [this] {
        return service_->ControllerServer().IsOpen() ? service_->ControllerServer().Port()
                                                     : quint16(0);
    };
    for (int n = 1; n <= Controllers; ++n)
        load_.push_back(std::make_unique<ResendingController>(n, port, frame, options, 1000u + n));
    for (auto& controller : load_)
        controller->Start();
}

QStringList LoadFixture::OtherLogLines(qsizetype from) const {
    QStringList lines;
    const QStringList usual = {service_->Log().Text(202), service_->Log().Text(208),
                               service_->Log().Text(218)};
    // Matching by prefix also drops usual lines that carry details after their fixed text.
    for (const QString& text : LogTexts().mid(from))
        if (std::none_of(usual.begin(), usual.end(),
                         [&](const QString& head) { return text.startsWith(head); }))
            lines << text;
    return lines;
}

int LoadFixture::TotalAcknowledged() const {
    int total = 0;
    for (const auto& controller : load_)
        total += controller->Acknowledged();
    return total;
}

bool LoadFixture::AllDone() const {
    // Also true while load_ is empty, so it means something only after StartControllers.
    return std::all_of(load_.begin(), load_.end(), [](const auto& c) { return c->Done(); });
}

int LoadFixture::FrameRows() {
    return site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0").toInt();
}

int LoadFixture::DistinctFrameRows() {
    // Fewer pairs here than FrameRows counts means that some event was stored twice.
    return site_
        .Scalar("SELECT COUNT(*) FROM (SELECT DISTINCT EVEN_JXR, EVEN_CPT_CENT FROM "
                "T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0)")
        .toInt();
}

int LoadFixture::ForwardableRows() {
    // Connection events 317 and 318 count here, though FrameRows omits them.
    return site_
        .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE "
                "(EVEN_NUMERO = 1 AND EVEN_NUM_ACTION BETWEEN 1 AND 23) OR "
                "(EVEN_NUMERO = 3 AND (EVEN_NUM_ACTION BETWEEN 5 AND 18 OR "
                "EVEN_NUM_ACTION BETWEEN 25 AND 28))")
        .toInt();
}

} // namespace tess::test
