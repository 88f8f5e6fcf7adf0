/*
 * Ends the program by posting a quit message, with or without the atExit hook, and switches
 * context-help mode on and off.
 */
#include "tmainshell.h"

#include "tcursor.h"
#include "wscursor.h"
#include "wswindow.h"

TMainshell *TMainshell::theShell = nullptr;

namespace {
bool g_contextHelpMode = false;
}

TMainshell::TMainshell(const std::string &name) : TWidget(nullptr, name) { theShell = this; }

void TMainshell::closeWithoutQuestion() { ws::postQuitMessage(0); }

void TMainshell::close() {
  atExit();
  ws::postQuitMessage(0);
}

void TMainshell::contextHelp() {
  // The mode flag and the two cursor settings change together; endContextHelp has to undo all
  // three.
  g_contextHelpMode = true;
  ws::setClassCursor(ws::stockCursor(ws::CursorHelp));
  ws::setCursor(ws::stockCursor(ws::CursorHelp));
}

bool TMainshell::isContextHelpMode() { return g_contextHelpMode; }

void TMainshell::endContextHelp() {
  g_contextHelpMode = false;
  ws::setClassCursor(ws::stockCursor(ws::CursorArrow));
  ws::setCursor(ws::stockCursor(ws::CursorArrow));
}
