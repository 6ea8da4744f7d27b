// The headers nearly every test and benchmark includes, parsed once per build (see
// korvo_finish_targets): the program's common headers and GoogleTest. QTest stays out: it
// reads the test folder's own macro (QT_TESTCASE_BUILDDIR), so no two folders could share it.
#pragma once

#include "Headers.h"

#include <gtest/gtest.h>
