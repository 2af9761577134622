#include "tests/centralisation/ServiceFixture.h"

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/IniFile.h"
#include "common/platform/Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace tess::test {

namespace {

// Installed once per test program by the installation script, then copied for each test.
QString InstalledApplicationDatabase() {
    static QTemporaryDir dir;
    static const bool installed = [] {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral(TESSALINE_SOURCE_DIR "/install/install-application-database.sh"),
             dir.path(), FirebirdEnvironment::Root()});
        process.waitForFinished(60000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }();
    EXPECT_TRUE(installed) << "the installation script failed";
    return dir.filePath("Tessaline.fdb");
}

} // namespace

CommandClient::CommandClient(quint16 port, const QHostAddress& from) {
    if (!from.isNull())
        socket_.bind(from);
    socket_.connectToHost(QHostAddress::LocalHost, port);
    socket_.waitForConnected(3000);
}

QByteArray CommandClient::Ask(const QByteArray& bytes, int expected, int ms) {
    QByteArray answer;
    socket_.write(bytes);
    WaitFor(
        [&] {
            answer += socket_.readAll();
            return answer.size() >= expected;
        },
        ms);
    return answer;
}

QByteArray CommandClient::SendAndListen(const QByteArray& bytes, int ms) {
    socket_.write(bytes);
    socket_.flush();
    QTest::qWait(ms);
    return socket_.readAll();
}

bool CommandClient::WaitClosed(int ms) {
    return WaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
}

QByteArray PollController(quint16 port) {
    QTcpSocket controller;
    controller.connectToHost(QHostAddress::LocalHost, port);
    if (!controller.waitForConnected(3000))
        return "not connected";
    controller.write("POLLING");
    QByteArray answer;
    WaitFor(
        [&] {
            answer += controller.readAll();
            return answer.size() >= 8 || controller.state() == QAbstractSocket::UnconnectedState;
        },
        3000);
    return answer;
}

void ServiceFixture::SetUp() {
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
    const QString application = InstalledApplicationDatabase();
    ASSERT_TRUE(QFile::copy(application, site_.Location() + "Tessaline.fdb"));
    QFile::setPermissions(site_.Location() + "Tessaline.fdb", QFile::ReadOwner | QFile::WriteOwner);

    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
    QString password = QString::fromLatin1(TempSiteDatabase::Password);
    PasswordCipher().EncryptPassword(password);
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseUser",
                         TempSiteDatabase::User);
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass", password);

    // The workstation writes the folder without its last separator.
    WriteIni(site_.Location().chopped(1), site_.FileName());

    parameters_.dataFolder = DataFolder();
    parameters_.languageFile = languageFolder_.filePath("Tessaline.ini");
    parameters_.commandAddress = QHostAddress::LocalHost;
    parameters_.commandPort = 0;
    parameters_.controllerAddress = QHostAddress::LocalHost;
    // The controllers of the tests come from any loopback address; the peer check's tests turn
    // it back on.
    parameters_.checkControllerPeers = false;
    parameters_.startDelayMs = 100;
    parameters_.restartDelayMs = 50;
    parameters_.silenceTickMs = 50;
    parameters_.connectionEventMs = 10;
    parameters_.reattachMs = 100;
    parameters_.lockTimeoutSeconds = 1;
}

void ServiceFixture::TearDown() {
    service_.reset();
    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
}

void ServiceFixture::AddConnexion(const QString& monitServ, const QString& monitCent,
                                  const QString& monitPort) {
    ASSERT_TRUE(site_.Exec("INSERT INTO CONNEXION (MONIT_SERV, MONIT_CENT, MONIT_PORT) "
                           "VALUES (?, ?, ?)",
                           {monitServ, monitCent, monitPort}))
        << site_.LastError().toStdString();
}

void ServiceFixture::WriteIni(const QString& path, const QString& site) {
    IniFile ini(DataFolder() + "Tessaline.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Centralisation", "DatabasePath", path);
    ini.WriteString("Centralisation", "DatabaseSite", site);
    ASSERT_TRUE(ini.Save());
}

void ServiceFixture::WriteLanguage(const QString& code) {
    IniFile ini(parameters_.languageFile);
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Centralisation", "StrLangue", code);
    ASSERT_TRUE(ini.Save());
}

TService_Tessaline& ServiceFixture::MakeService(bool start) {
    service_ = std::make_unique<TService_Tessaline>(parameters_);
    QObject::connect(service_.get(), &TService_Tessaline::StartSequenceEnded, service_.get(),
                     [this](bool) { ++sequences_; });
    EXPECT_TRUE(service_->CommandPort().IsListening());
    if (start)
        service_->ServiceStart();
    return *service_;
}

bool ServiceFixture::WaitForSequences(int count, int ms) {
    return WaitFor([&] { return sequences_ >= count; }, ms);
}

bool ServiceFixture::ApplicationExec(const QStringList& statements) {
    QSqlDatabase db = site_.NewConnection();
    db.setDatabaseName(site_.Location() + "Tessaline.fdb");
    if (!db.open()) {
        applicationError_ = db.lastError().text();
        return false;
    }
    bool done = true;
    for (const QString& sql : statements) {
        QSqlQuery query(db);
        done = query.exec(sql);
        if (!done) {
            applicationError_ = sql + ": " + query.lastError().text();
            break;
        }
    }
    db.close();
    return done;
}

QStringList ServiceFixture::LogTexts() const {
    return LogTextsOf(DataFolder());
}

QStringList ServiceFixture::LogTextsOf(const QString& dataFolder) {
    QFile file(dataFolder + "Tessaline.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    for (const QString& line : lines)
        texts << line.section('\t', 1);
    return texts;
}

bool ServiceFixture::WaitForLog(const QString& text, int ms) const {
    return WaitFor([&] { return LogTexts().contains(text); }, ms);
}

int ServiceFixture::CountLog(const QString& text) const {
    return static_cast<int>(LogTexts().count(text));
}

QStringList ServiceFixture::LogStartingWith(const QString& head) const {
    QStringList found;
    for (const QString& text : LogTexts())
        if (text.startsWith(head))
            found << text;
    return found;
}

} // namespace tess::test
