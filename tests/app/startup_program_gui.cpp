// What the running program loads while it starts: the movie module, and
// FFmpeg with it, waits for the export pane's first use.
#include <gtest/gtest.h>

#include "programtest.h"

namespace {

using namespace programtest;

bool mapped(pid_t pid, const std::string &library) {
  return readFile("/proc/" + std::to_string(pid) + "/maps").find(library) != std::string::npos;
}

TEST(ProgramStart, LoadsTheMovieModuleOnlyWhenTheExportPaneShows) {
  Program p("startup-movie");
  ASSERT_NE(p.d, nullptr);
  Window w = p.startFocused();
  ASSERT_NE(w, 0u) << "no main window";
  ASSERT_TRUE(p.roomShown(w, 3));
  EXPECT_FALSE(mapped(p.pid, "libkovmovie.so"));
  EXPECT_FALSE(mapped(p.pid, "libavcodec"));
  // The compositing room holds the export pane, whose format menu lists
  // the movie types the module writes.
  ASSERT_TRUE(p.showRoom(w, 1));
  EXPECT_TRUE(p.waitUntil([&] { return mapped(p.pid, "libkovmovie.so"); }));
}

}  // namespace
