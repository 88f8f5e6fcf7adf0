#pragma once
// What the undo records of the sheet and its pegbars need of the
// application's current state: the sheet they act on (the current one, not
// the one they were made on) and the pegbar edit modes. The current-state
// object installs the hooks; without them the records act on nothing.
class TXsheet;

struct UndoXsheetHooks {
  TXsheet *(*currentXsheet)() = nullptr;
  bool (*isSplineMode)() = nullptr;
  void (*leavePegbarModes)() = nullptr;
};

void setUndoXsheetHooks(const UndoXsheetHooks &hooks);
const UndoXsheetHooks &getUndoXsheetHooks();
// The hooked current sheet, or null.
TXsheet *getUndoXsheet();
