// Which Firebird login the service's account takes: its own login file when that holds both a
// user and a password, else the machine settings' as they were read.
#include "common/ServiceDatabaseLogin.h"

#include "common/PasswordCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tess {
namespace {

class ServiceDatabaseLoginTest : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(ServiceDatabaseLogin::File()); }

    static void WriteFile(const QByteArray& text) {
        QDir().mkpath(QFileInfo(ServiceDatabaseLogin::File()).absolutePath());
        QFile file(ServiceDatabaseLogin::File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static unsigned Mode() {
        struct stat st {};
        if (::stat(QFile::encodeName(ServiceDatabaseLogin::File()).constData(), &st) != 0)
            return 0;
        return st.st_mode & 07777;
    }
};

TEST_F(ServiceDatabaseLoginTest, TheServicesLoginOnlyWhenItsFileHoldsAUserAndAPassword) {
    struct Case {
        const char* name;
        const char* file; // nullptr: no file
        bool taken;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"no file", nullptr, false, "TESSALINE", "machine"},
        {"user and password",
         "[Software\\KORVAL\\TESSALINE\\Database]\r\nDatabaseUser=SVC\r\n"
         "DatabasePass=own\r\n",
         true, "SVC", "own"},
        {"user alone", "[Software\\KORVAL\\TESSALINE\\Database]\r\nDatabaseUser=SVC\r\n", false,
         "TESSALINE", "machine"},
        {"password alone", "[Software\\KORVAL\\TESSALINE\\Database]\r\nDatabasePass=own\r\n", false,
         "TESSALINE", "machine"},
        {"an empty user",
         "[Software\\KORVAL\\TESSALINE\\Database]\r\nDatabaseUser=\r\n"
         "DatabasePass=own\r\n",
         false, "TESSALINE", "machine"},
        {"another key",
         "[Software\\KORVAL\\TESSALINE\\Other]\r\nDatabaseUser=SVC\r\n"
         "DatabasePass=own\r\n",
         false, "TESSALINE", "machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ServiceDatabaseLogin::File());
        if (c.file)
            WriteFile(c.file);
        QString user = QStringLiteral("TESSALINE");
        QString password = QStringLiteral("machine");
        EXPECT_EQ(ServiceDatabaseLogin::Read(user, password), c.taken);
        EXPECT_EQ(user, QString::fromLatin1(c.user));
        EXPECT_EQ(password, QString::fromLatin1(c.password));
    }
}

// Written enciphered as the machine settings keep their password, and readable by its writer
// alone: the group of the suite's accounts, which reads the machine settings, reads none of it.
TEST_F(ServiceDatabaseLoginTest, WrittenEncipheredAndReadableByItsWriterAlone) {
    ASSERT_TRUE(ServiceDatabaseLogin::Write(QStringLiteral("TESSALINE_SERVICE"),
                                            QStringLiteral("s3cret'Pw")));
    EXPECT_EQ(Mode(), 0600);
    QFile file(ServiceDatabaseLogin::File());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));

    QString user;
    QString password;
    ASSERT_TRUE(ServiceDatabaseLogin::Read(user, password));
    EXPECT_EQ(user, QStringLiteral("TESSALINE_SERVICE"));
    EXPECT_EQ(PasswordCipher().Decrypt(password), QStringLiteral("s3cret'Pw"));

    // Written again over a file another writer left open to the group: its writer's again.
    ASSERT_TRUE(QFile::setPermissions(ServiceDatabaseLogin::File(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(
        ServiceDatabaseLogin::Write(QStringLiteral("TESSALINE_SERVICE"), QStringLiteral("other")));
    EXPECT_EQ(Mode(), 0600);
}

} // namespace
} // namespace tess
