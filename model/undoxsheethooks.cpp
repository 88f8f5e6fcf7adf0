/*
 * Keeps one set of hooks for the whole process, created empty on first use, so the current sheet
 * is null until hooks are installed.
 */
#include "undoxsheethooks.h"

namespace {
UndoXsheetHooks &hooks() {
  static UndoXsheetHooks h;
  return h;
}
}  // namespace

void setUndoXsheetHooks(const UndoXsheetHooks &h) { hooks() = h; }
const UndoXsheetHooks &getUndoXsheetHooks() { return hooks(); }
TXsheet *getUndoXsheet() { return hooks().currentXsheet ? hooks().currentXsheet() : nullptr; }
