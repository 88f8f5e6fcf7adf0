/*
 * Keeps a table of cursors by id and shows the one the mouse asks for. The stock entries are
 * filled in on first use; others come from files or as aliases of existing ids. TMouse remembers
 * the requested id apart from the mode, so a request made while Busy takes effect once that mode
 * ends.
 */
#include "tcursor.h"

#include <string>

#include "texception.h"
#include "tfilepath.h"
#include "timageexception.h"
#include "wscursor.h"

TMouse TMouse::theMouse;

namespace {

TCursor *g_table[TCursorFactory::tableSize] = {};
bool g_initialised = false;

void checkDefinable(unsigned id) {
  if (id < 5)
    throw TException("defineCursor exception: trying overriding stock cursor index " +
                     std::to_string(id));
  if (id >= TCursorFactory::tableSize)
    throw TException("defineCursor exception: cursor index out of range " + std::to_string(id));
}

// What shows the cursor of an id: the default arrow for 0 and for ids
// without a cursor when `fallBack`, else null.
TCursor *cursorToShow(unsigned id, bool fallBack) {
  TCursor *cursor = TCursorFactory::getCursor(id);
  if (id == 0 || (!cursor && fallBack)) cursor = TCursorFactory::getCursor(1);
  return cursor;
}

}  // namespace

void TCursorFactory::init() {
  if (g_initialised) return;
  g_initialised = true;
  TCursor *arrow = new TCursor(ws::stockCursor(ws::CursorArrow));
  g_table[1] = arrow;
  g_table[2] = new TCursor(ws::stockCursor(ws::CursorHand));
  g_table[3] = new TCursor(ws::stockCursor(ws::CursorWait));
  g_table[4] = new TCursor(ws::stockCursor(ws::CursorForbidden));
}

TCursor *TCursorFactory::getCursor(unsigned id) {
  init();
  return id < tableSize ? g_table[id] : nullptr;
}

void TCursorFactory::defineCursor(unsigned id, const TFilePath &path) {
  init();
  checkDefinable(id);
  TCursor *cursor = loadCursorFromFile(path);
  // Thrown before the table is written, so a failed load keeps the id's earlier cursor.
  if (!cursor) throw TImageException(path, "Can't load cursor file ");
  g_table[id] = cursor;
}

void TCursorFactory::defineCursorAs(unsigned id, unsigned existingId) {
  init();
  checkDefinable(id);
  // Copies the pointer, so both ids share one cursor. Redefining existingId later leaves this id
  // as it is, and an existingId without a cursor empties it.
  g_table[id] = existingId < tableSize ? g_table[existingId] : nullptr;
}

TCursor *TCursorFactory::loadCursorFromFile(const TFilePath &path) {
  ws::CursorHandle handle = ws::loadCursorFile(path.getString());
  return handle ? new TCursor(handle) : nullptr;
}

void TMouse::setCursor(unsigned id) {
  if (id == m_cursorId) return;
  // Recorded before the tests below, so setCursorMode can use the id later even when nothing is
  // shown now.
  m_cursorId = id;
  if (id == 5 || m_mode == Busy) return;
  if (id >= TCursorFactory::tableSize) return;
  if (TCursor *cursor = cursorToShow(id, false)) ws::setCursor(cursor->getHandle());
}

void TMouse::setCursorMode(CursorMode mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  if (mode == Busy) {
    ws::setCursor(TCursorFactory::getCursor(3)->getHandle());
    return;
  }
  // If id 7 was requested during Busy, its cursor appears here, or the arrow when 7 has none.
  TCursor *cursor = m_cursorId < TCursorFactory::tableSize ? cursorToShow(m_cursorId, true)
                                                           : TCursorFactory::getCursor(1);
  ws::setCursor(cursor->getHandle());
}
