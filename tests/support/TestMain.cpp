// Entry point of every test program: a headless application object, and an environment that
// keeps the tests away from the machine's own settings, registry and Firebird lock folder.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/TitledWindowRegistry.h"
#include "common/texts/TextLanguage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A test that reads Spanish settings sets the process's text language; the next test of the
// same program starts in French again, as it would when run alone.
class FrenchAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        tess::TextLanguage::SetOffset(tess::TextLanguage::FrenchOffset);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch(QDir::tempPath() + "/tessaline-test-XXXXXX");
    const QString base = scratch.path();
    QDir().mkpath(base + "/registry");
    // The test program's own lock folder, which the programs it starts inherit; only its owner
    // may write it, or the programs refuse it whatever the umask.
    QDir().mkpath(base + "/firebird-lock");
    QFile::setPermissions(base + "/firebird-lock",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(base + "/public");
    qputenv("TESSALINE_REGISTRY_DIR", QFile::encodeName(base + "/registry"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(base + "/firebird-lock"));
    qputenv("FIREBIRD_TMP", QFile::encodeName(base + "/firebird-lock"));
    qputenv("PUBLIC", QFile::encodeName(base + "/public"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/runtime"));
    QDir().mkpath(base + "/runtime");
    QFile::setPermissions(base + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tess::FirebirdEnvironment::Prepare();

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrenchAfterEachTest);
    const int result = RUN_ALL_TESTS();
    // A real workstation started by a test starts the notification program, which outlives it
    // by design: it goes with the test, as the workstation itself ends it (it registered in
    // this test's own runtime folder).
    tess::TitledWindowRegistry::EndOwners(QStringLiteral("Tessaline serveur centralisation"),
                                          {QStringLiteral("NotificationTessaline")}, 3000);
    return result;
}
