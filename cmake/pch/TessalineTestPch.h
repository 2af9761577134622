// The test programs' precompiled header: the project's common headers, GoogleTest, QTest and
// the printer that shows Qt strings as text in failure messages (every test file needs it
// before GoogleTest prints a value, so it comes in with the header rather than per file).
#pragma once

#include "cmake/pch/TessalinePch.h"
#include "tests/support/QStringPrinter.h"

#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
