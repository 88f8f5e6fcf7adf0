// The program's entry point: everything starts in the toolkit.
#include "twidgetimp.h"

int main() {
  static char emptyCommandLine[] = "";
  return TWidgetImp::QeskWinMain(nullptr, nullptr, emptyCommandLine, 1);
}
