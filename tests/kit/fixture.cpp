#include "fixture.h"

namespace kittest {

Demo& demo()
{
    testsupport::DemoSetup setup;
    setup.folderPrefix = "est026-kit";
    setup.boxes = 200;
    return testsupport::sharedDemo(setup);
}

void exec(const std::string& sql)
{
    demo();
    testsupport::exec(sql);
}

std::string scalar(const std::string& sql)
{
    demo();
    return testsupport::scalar(sql);
}

int count(const std::string& table)
{
    demo();
    return testsupport::count(table);
}

} // namespace kittest
