// The run of the workstation: the second start refused with its message and exit code 0, the
// creation and freeing orders, the guard released before the modules go, and a failing start
// shown by the top-level handler.
#include "common/TessalineBlackStyle.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/FileProblems.h"
#include "common/platform/MessageSink.h"
#include "common/platform/SingleInstance.h"
#include "common/texts/MessageTable.h"
#include "tests/core/AlwaysOpenSites.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/WorkstationApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tess {
namespace {

using FakeSites = test::AlwaysOpenSites;

class StartupTest : public ::testing::Test {
protected:
    WorkstationApplication::Parts Parts() {
        WorkstationApplication::Parts parts;
        parts.createSiteOpener = [](QObject&) { return std::make_unique<FakeSites>(); };
        // The real live-update window lives in the link library; a hidden stand-in keeps its
        // place in the order of creation.
        parts.createLiveUpdateWindow = [](QObject&) { return std::make_unique<QWidget>(); };
        return parts;
    }
    QApplication& App() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

    RecordingMessageSink sink_;
    QStringList steps_;
};

TEST_F(StartupTest, ASecondStartShowsItsMessageCreatesNothingAndEndsWithZero) {
    SingleInstance running(WorkstationApplication::InstanceName);
    ASSERT_TRUE(running.Acquire());
    WorkstationApplication second(App(), sink_, Parts());
    second.SetObserver([this](const QString& step) { steps_ << step; });
    EXPECT_EQ(second.Run(), 0);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(176)});
    EXPECT_EQ(sink_.Texts().first(), QStringLiteral("Tessaline est déjà en cours d'exécution."));
    EXPECT_TRUE(steps_.isEmpty()) << steps_.join(", ").toStdString();
    EXPECT_EQ(second.Home(), nullptr);
}

// An account outside the suite's group meets every shared file refused before it is refused a
// folder of its own for the instance lock: the box of the refused start says both, its own
// reason first, and no more once those problems are over.
TEST_F(StartupTest, AStartRefusedForWantOfAFolderAlsoShowsTheSharedFilesRefusedMeanwhile) {
    const QString folder = QStringLiteral(
        "Aucun dossier d'exécution sûr pour ce compte : /nonexistent : impossible à créer");
    const QString settings = QStringLiteral(
        "Fichier de réglages illisible : /etc/tessaline/registry.ini : Permission denied");
    const QString log =
        QStringLiteral("Journal non écrit : /var/lib/tessaline/Tessaline.log : Permission denied");
    FileProblems::Tell(QStringLiteral("startup-test settings"), settings);
    FileProblems::Tell(QStringLiteral("startup-test log"), log);
    const QStringList lines = WorkstationApplication::StartRefusal(folder).split('\n');
    EXPECT_EQ(lines.value(0), folder);
    EXPECT_EQ(lines.count(settings), 1);
    EXPECT_LT(lines.indexOf(settings), lines.indexOf(log));
    FileProblems::Over(QStringLiteral("startup-test settings"));
    FileProblems::Over(QStringLiteral("startup-test log"));
    const QString over = WorkstationApplication::StartRefusal(folder);
    EXPECT_FALSE(over.contains(settings) || over.contains(log)) << over.toStdString();
}

TEST_F(StartupTest, ModulesAreCreatedInOrderAndFreedInReverseAfterTheGuardIsReleased) {
    bool freeToStartDuringFree = false;
    {
        WorkstationApplication run(App(), sink_, Parts());
        run.SetSplashDuration(0);
        run.SetObserver([&](const QString& step) {
            steps_ << step;
            if (step == QLatin1String("free frmAccueil")) {
                SingleInstance next(WorkstationApplication::InstanceName);
                freeToStartDuringFree = next.Acquire();
            }
        });
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(frmAccueil, run.Home());
        EXPECT_TRUE(run.Home()->isVisible());
        EXPECT_NE(qobject_cast<TessalineBlackStyle*>(QApplication::style()), nullptr);
        run.Finish();
    }
    EXPECT_EQ(steps_, (QStringList{"show TFormSplash", "free TFormSplash", "create dmSite",
                                   "create dmApplication", "create frmAccueil",
                                   "create Form_Maj_Auto_Centrales", "free frmMessages",
                                   "free Form_Maj_Auto_Centrales", "free frmAccueil",
                                   "free dmApplication", "free dmSite"}));
    EXPECT_TRUE(freeToStartDuringFree);
    EXPECT_EQ(frmAccueil, nullptr);
}

TEST_F(StartupTest, AFailingModuleShowsTheApplicationErrorWithItsChainAndEndsWithZero) {
    WorkstationApplication::Parts parts = Parts();
    parts.createApplicationModule = [](MessageSink&) -> std::unique_ptr<TdmApplication> {
        try {
            throw TessalineError(QStringLiteral("fichier introuvable"));
        } catch (...) {
            RethrowNested(QStringLiteral("TdmApplication::Create"));
        }
    };
    WorkstationApplication run(App(), sink_, std::move(parts));
    run.SetSplashDuration(0);
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(sink_.Texts().size(), 2);
    EXPECT_EQ(sink_.Texts().at(0),
              MessageTable::Infos(7) + "TdmApplication::Create\nfichier introuvable\n");
    EXPECT_EQ(sink_.Texts().at(1), QStringLiteral("TdmApplication::Create"));
    SingleInstance next(WorkstationApplication::InstanceName);
    EXPECT_TRUE(next.Acquire()) << "the guard is released after a failed start";
}

} // namespace
} // namespace tess
