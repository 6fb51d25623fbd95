#include "fixture.h"
#include <QtTest>
#include <gtest/gtest.h>
TEST(Panel, Shot)
{
    auto w = rwtest::shownWindow();
    w->grab().save("/tmp/rw_panel.png");
}
