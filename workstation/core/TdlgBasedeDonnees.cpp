/*
 * Shows fixed connection choices and lets the operator try the connection. The constructor reads
 * the server prefix and the data folder once and keeps them with the user name and the enciphered
 * password it is given. A click on the test button deciphers a copy of the password, runs the test
 * with the composed database name and reports the outcome through the message sink, which must
 * outlive the dialog.
 */
#include "workstation/core/TdlgBasedeDonnees.h"

#include "common/DatabaseMachineSettings.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/DataFolder.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/DatabaseConnectionTest.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tess {

namespace {

// The layout makes the page the parent of both buttons, so they exclude each other within their
// own page and do not affect the other tab. Disabling the page disables both with it.
QWidget* Page(QRadioButton* first, QRadioButton* second) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    first->setChecked(true);
    // Shown for information only: the choices are fixed by the machine's settings.
    page->setEnabled(false);
    return page;
}

} // namespace

QString TdlgBasedeDonnees::TestDatabaseString() const {
    return DatabaseMachineSettings::DatabaseName(serverPrefix_, DataFolder(),
                                                 QStringLiteral("Tessaline.fdb"));
}

TdlgBasedeDonnees::TdlgBasedeDonnees(QWidget* owner, const QString& userName,
                                     const QString& encipheredPassword, MessageSink& messages)
    : QDialog(owner), userName_(userName), encipheredPassword_(encipheredPassword),
      messages_(messages) {
    setWindowTitle(QStringLiteral("Base de données"));
    setProperty("HelpContext", HelpContext);
    // This replaces the full set of window flags, so buttons not listed here, such as minimise and
    // maximise, are not requested.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The two parts are joined as they are, so DataFolder() has to end with a separator.
    applicationDatabasePath_ = DataFolder() + QStringLiteral("Tessaline.fdb");
    // Read only here: a change in the registry shows when the dialog is next constructed.
    serverPrefix_ = Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey,
                                         QStringLiteral("DatabaseLocal"));

    rbCheminDefaut =
        new QRadioButton(QStringLiteral("Logiciel en local (base de données installée sur le PC)"));
    rbCheminPerso = new QRadioButton(
        QStringLiteral("Logiciel en réseau (base de données installée sur un autre PC)"));
    rbUserDefaut = new QRadioButton(QStringLiteral("Par défaut"));
    rbUserPerso = new QRadioButton(QStringLiteral("Personnalisé"));
    pages = new QTabWidget(this);
    pages->addTab(Page(rbCheminDefaut, rbCheminPerso), QStringLiteral("Mode de fonctionnement"));
    pages->addTab(Page(rbUserDefaut, rbUserPerso), QStringLiteral("Identification"));
    pages->setCurrentIndex(0);

    btnTest = new QPushButton(QStringLiteral("Tester la connexion"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    connect(btnTest, &QPushButton::clicked, this, &TdlgBasedeDonnees::btnTestClick);
    // Closing is the only other action and ends in reject; a successful test leaves the dialog
    // open.
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addStretch();
    buttons->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
}

void TdlgBasedeDonnees::btnTestClick() {
    // Deciphering works in place, so it is done on a copy. The member stays enciphered and the
    // test can be run again.
    QString password = encipheredPassword_;
    PasswordCipher().DecryptPassword(password,
                                     [this](const QString& message) { messages_.Error(message); });
    const auto result = DatabaseConnectionTest::Run(TestDatabaseString(), userName_, password);
    // Comes before the messages, so the clear text does not stay in this variable while a message
    // waits for the operator.
    password.fill(QChar(0));
    // A failure shows text 44, a colon, and the driver's own message on the next line.
    if (result.ok)
        messages_.Information(MessageTable::Textes(45));
    else
        messages_.Error(MessageTable::Textes(44) + QStringLiteral(":\n") + result.driverMessage);
}

} // namespace tess
