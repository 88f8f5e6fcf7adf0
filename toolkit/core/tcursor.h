#pragma once
// Cursors by id: 0 the default arrow, 1 arrow, 2 hand, 3 wait, 4 forbidden
// (stock, not redefinable), 5 "the window's own cursor", 6 to 99 defined by
// the program from cursor files.
#include <string>

class TFilePath;

class TCursor {
public:
  explicit TCursor(unsigned long handle) : m_handle(handle) {}
  unsigned long getHandle() const { return m_handle; }

private:
  unsigned long m_handle;
};

class TCursorFactory {
public:
  static constexpr unsigned tableSize = 100;

  // Fills the stock entries once.
  static void init();
  // The entry, or null (also for ids outside the table).
  static TCursor *getCursor(unsigned id);
  // Loads a cursor file into an entry. Throws TException for ids below 5 and
  // ids outside the table, TImageException (the path and "Can't load cursor
  // file ") when the file cannot be loaded;
  // the table is then unchanged.
  static void defineCursor(unsigned id, const TFilePath &path);
  // The entry becomes the cursor of another id (empty when that is
  // undefined). Throws TException for ids below 5 and outside the table.
  static void defineCursorAs(unsigned id, unsigned existingId);
  // A new cursor for the file, or null.
  static TCursor *loadCursorFromFile(const TFilePath &path);
};

class TMouse {
public:
  enum CursorMode { Normal = 0, Busy = 1 };
  static constexpr unsigned noCursor = ~0u;

  static TMouse theMouse;

  // Remembers the id and shows its cursor (not for 5, nor in busy mode).
  void setCursor(unsigned id);
  // Busy shows the wait cursor; normal shows the current id's cursor again.
  void setCursorMode(CursorMode mode);
  unsigned getCursorId() const { return m_cursorId; }
  CursorMode getCursorMode() const { return m_mode; }

private:
  unsigned m_cursorId = noCursor;
  CursorMode m_mode = Normal;
};
