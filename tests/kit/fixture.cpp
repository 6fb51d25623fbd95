/*
 * Forwards the kit tests' database helpers to one file-local constant, so that all callers share
 * its state.
 */
#include "fixture.h"

namespace kittest {

namespace {
const testsupport::AreaDemo kDemo{"est026-kit", 200};
}

Demo& demo() { return kDemo.demo(); }
void exec(const std::string& sql) { kDemo.exec(sql); }
std::string scalar(const std::string& sql) { return kDemo.scalar(sql); }
int count(const std::string& table) { return kDemo.count(table); }

} // namespace kittest
