// The program's entry point: everything starts in the toolkit, which calls
// back into the main shell.
#include <csignal>

#include "appmainshell.h"
#include "tenv.h"
#include "texception.h"
#include "twidgetimp.h"
#include "wsglcontext.h"

namespace {

// The root-folder variable. When it cannot be built, the toolkit's start-up
// shows why (root folder missing or unreadable) and ends.
void makeRootFolderVariable() {
  try {
    static TEnv::RootSystemVar root(TFilePath("SOFTWARE\\Corvane\\The Kov\\2.2 Kelm\\KovRoot"));
  } catch (const TException &) {
  }
}

}  // namespace

int main() {
  // A write past the file size limit fails (EFBIG) and is told like a full
  // disk, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // A write to a display or pipe whose other end has closed fails (EPIPE)
  // and is told, instead of ending the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  // The GL driver, which the viewers need before the window shows, loads on
  // a thread of its own from when the first viewer is made.
  ws::loadGLDriverAhead();
  makeRootFolderVariable();
  static TAppMainshell shell;
  static char emptyCommandLine[] = "";
  return TWidgetImp::QeskWinMain(nullptr, nullptr, emptyCommandLine, 1);
}
