#pragma once

#include "common/platform/MessageSink.h"
#include "tests/access/AccessFixture.h"
#include "tests/commands/CommandControllers.h"
#include "tests/core/AlwaysOpenSites.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/commands/CommandContext.h"
#include "workstation/commands/CommandWindowBase.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/Session.h"

#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tess::test {

// Bytes written as numbers.
QByteArray Bytes(std::initializer_list<int> values);

// A command window on a real site database opened by the site module (its second connection,
// as `dmSite.IBDatabase1`), a real application database for the journal, the session and up to
// three simulated controllers on loopback. The workstation's clock and the language offset are
// the test's.
class CommandWindowFixture : public OpenSiteFixture {
protected:
    static constexpr int WaitMs = 15000;

    void SetUp() override;
    void TearDown() override;

    // The session's operator: operator 1 holds every right; any other is of the rights type of
    // his own (4) and holds `rights` on `key` only.
    void LogIn(qint32 id, qint32 sectorMask, const QString& key = QString(), qint32 rights = 0);
    // Controller `number` reached on simulator `simulator` (0 to 2), and the CONNEXION row that
    // makes every listed controller a target.
    void AddController(int number, const QString& label, int simulator);
    void LinkOn(const QString& letters = QStringLiteral("OOOOOOOOOO"));
    void AddReader(int numLect, const QString& label, const QString& valid = QStringLiteral("O"),
                   qint64 sectors = 1);

    // A window made by the test, its end messages counted.
    template <typename Window> std::unique_ptr<Window> Open() {
        auto window = std::make_unique<Window>(nullptr, session_.get(), context_);
        window->installEventFilter(&ends_);
        return window;
    }
    // Waits for the next end message of a dispatch (and its handling); false when none came.
    bool WaitForEnd();
    // Waits long enough to see that no dispatch ran.
    bool NothingSent();

    // A one-letter column read back without the driver's padding.
    QString Letter(const QString& sql, const QVariantList& values = {}) {
        return Scalar(sql, values).toString().trimmed();
    }
    // The journal rows of an action (language offset included), and their parameters.
    QStringList JournalParameters(int action);

    // The grid row of entity `number`, -1 when none; selecting it as a click would.
    static int RowOf(const CommandWindowBase& window, int number);
    static void Select(CommandWindowBase& window, int number);
    static QString Status(const CommandWindowBase& window);
    static QColor StatusColour(const CommandWindowBase& window);
    static QString Cell(const CommandWindowBase& window, int row, int column);

    ApplicationDatabase app_;
    RecordingMessageSink sink_;
    CommandControllers controllers_;
    AlwaysOpenSites sites_;
    std::unique_ptr<Session> session_;
    CommandContext context_;
    EndMessageCounter ends_;
    int endsSeen_ = 0;
    int languageOffset_ = 0;
    QDateTime now_{QDate(2024, 3, 5), QTime(10, 20, 30)};
};

} // namespace tess::test
