// A time limit for one test whose fault would make a wait endless: the test
// program ends with a failure instead of holding the whole suite.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// For the scope of the object: when it has not gone within `seconds`, the
// program says which test did not end and exits with status 1.
class TimeLimit {
public:
    explicit TimeLimit(int seconds)
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "the test";
        watch_ = std::thread([this, seconds, test = std::move(test)] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return ended_; })) return;
            std::fprintf(stderr, "FAILED: %s did not end within %d s\n", test.c_str(), seconds);
            std::fflush(stderr);
            std::_Exit(1);
        });
    }
    ~TimeLimit()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        wake_.notify_all();
        watch_.join();
    }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ended_ = false;
    std::thread watch_;
};

} // namespace testsupport
