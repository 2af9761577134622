#pragma once

// A test fixture over a real Tessaline.fdb made by the project's installation script, copied
// fresh into the test's data folder, with the module connected through the machine settings.

#include "common/platform/MessageSink.h"
#include "workstation/core/TdmApplication.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

namespace tess::test {

class ApplicationDatabaseTest : public ::testing::Test {
protected:
    static constexpr const char* ProgramPath = "/opt/tessaline/Tessaline";

    void SetUp() override;
    void TearDown() override;

    // Sets this program's interface language ("FR", "ESP"; empty: no value) and connects.
    void Connect(const QString& languageCode = QString());

    // Runs statements on the module's connection, each committed by itself.
    void Sql(const QStringList& statements);
    // The first column of the first row, or -1.
    qint64 Count(const QString& sql);
    // Runs one statement with bound values.
    void Exec(const QString& sql, const QVariantList& values);

    void AddOperator(qint32 id, const QString& name, qint32 groupe,
                     const QVariant& linkedSite = QVariant());
    // ID_SITE of the new row.
    qint32 AddSite(const QString& name, const QString& base);

    RecordingMessageSink sink_;
    std::unique_ptr<TdmApplication> app_;
};

} // namespace tess::test
