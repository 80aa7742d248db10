/*
 * Checks name_this_thread and this_thread_name against what Linux itself reports. The helpers read
 * the process name from /proc/self/comm and the kernel thread name through pthread_getname_np.
 * report_line captures stderr around report_fatal and keeps only the text before " stopped at ".
 * The tests cover the main thread, whose new name must leave the process name alone, a second
 * thread whose long name is cut to 15 bytes, and a thread named only through pthread_setname_np.
 */
#include "shell/thread_name.hpp"

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <source_location>
#include <string>
#include <thread>

#include "shell/fatal_stop.hpp"

namespace vexlora::shell {
namespace {

std::string process_name() {
  std::ifstream in("/proc/self/comm");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string system_name() {
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

std::string report_line() {
  testing::internal::CaptureStderr();
  report_fatal("message", std::source_location::current());
  const std::string report = testing::internal::GetCapturedStderr();
  return report.substr(0, report.find(" stopped at "));
}

TEST(ThreadName, TheMainThreadIsNamedForReportsAndKeepsTheProcessName) {
  // Only on the main thread does the thread id equal the process id.
  ASSERT_EQ(gettid(), getpid());
  const std::string before = process_name();
  ASSERT_FALSE(before.empty());

  name_this_thread("main");
  ASSERT_NE(this_thread_name(), nullptr);
  EXPECT_STREQ(this_thread_name(), "main");
  EXPECT_EQ(report_line(), "thread 'main' (" + std::to_string(getpid()) + ")");
  // What ps, top and pkill see, and what threads started later inherit.
  EXPECT_EQ(process_name(), before);
  std::string inherited;
  std::thread([&] { inherited = system_name(); }).join();
  // /proc/self/comm ends in a newline that pthread_getname_np does not return, so one is added
  // before comparing.
  EXPECT_EQ(inherited + "\n", before);
}

TEST(ThreadName, OtherThreadsGetTheNameFromTheSystemTooCutTo15Bytes) {
  const char* before = nullptr;
  std::string own, system;
  pid_t tid = 0;
  std::thread([&] {
    before = this_thread_name();
    name_this_thread("context-builder-thread");
    own = this_thread_name() ? this_thread_name() : "(none)";
    system = system_name();
    tid = gettid();
  }).join();
  EXPECT_EQ(before, nullptr);
  // "context-builder-thread" is 22 bytes, and both names keep only its first 15.
  EXPECT_EQ(own, "context-builder");
  EXPECT_EQ(system, "context-builder");
  EXPECT_NE(tid, getpid());
}

TEST(ThreadName, AThreadNeverNamedHereIsReportedUnderItsSystemName) {
  std::string line;
  pid_t tid = 0;
  std::thread([&] {
    pthread_setname_np(pthread_self(), "gtk-worker");
    tid = gettid();
    line = report_line();
  }).join();
  EXPECT_EQ(line, "thread 'gtk-worker' (" + std::to_string(tid) + ")");
}

}  // namespace
}  // namespace vexlora::shell
