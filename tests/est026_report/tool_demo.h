// The demo ERP database the tool's tests run on (one per test program).
#pragma once

#include "demo_database.h"

namespace {

inline testsupport::SharedDemo& demo()
{
    testsupport::DemoSetup setup;
    setup.folderPrefix = EST026_REPORT_TMP;
    setup.boxes = 1500;
    return testsupport::sharedDemo(setup);
}

} // namespace
