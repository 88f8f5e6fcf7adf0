// The program's entry point: everything starts in the toolkit.
#include "tmainshell.h"
#include "twidgetimp.h"

namespace {

// The main window until the program's own shell is built: plain, titled
// with the shell's name.
class PlainShell final : public TMainshell {
public:
  PlainShell() : TMainshell("mainshell") {}
  std::string getEnvPrefix() override { return "TheKov"; }
};

}  // namespace

int main() {
  if (!TMainshell::theShell) static PlainShell shell;
  static char emptyCommandLine[] = "";
  return TWidgetImp::QeskWinMain(nullptr, nullptr, emptyCommandLine, 1);
}
