#pragma once

#include <QString>

namespace tess::test {

// Tessaline.fdb as the project's installation script makes it: made once per test program (see
// DatabaseTemplates) and returned as the template's path, to be copied for each test. Empty,
// with the script's output in `error`, when the installation failed.
QString ApplicationDatabaseTemplate(QString& error);

} // namespace tess::test
