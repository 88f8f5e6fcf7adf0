#pragma once
// Undo records and the process-wide undo list. Every edit is done first,
// then one record is handed to the list; the steps of one gesture are
// grouped with beginBlock/endBlock. GUI thread only.
#include <memory>

class TUndo {
public:
  virtual ~TUndo() = default;
  // Bytes the record holds, for the list's memory limit.
  virtual int getSize() const = 0;
  virtual void undo() const = 0;
  virtual void redo() const = 0;
  // Does the edit again at the current position; nothing by default.
  virtual void repeat() const {}
  // Called by TUndoManager::add when the record joins the list.
  virtual void onAdd() {}
};

class TUndoManager {
public:
  static TUndoManager *manager();

  // Takes the record (its edit is already done) and drops whatever could be
  // redone. Inside a block the record joins the block. Null is ignored; a
  // record added while a record is being undone or redone is deleted, since
  // the list is in the middle of moving.
  void add(TUndo *undo);

  // Records added between the outermost beginBlock and its endBlock undo and
  // redo as one step (undone in reverse order). Blocks nest; an empty block
  // adds nothing; an endBlock without beginBlock is ignored.
  void beginBlock();
  void endBlock();

  // Undoes or redoes one step; false when there is nothing to undo or redo.
  // Open blocks are ended first. When a record throws, the exception passes
  // on and the step stays where it was.
  bool undo();
  bool redo();

  // Deletes every record (also those of an open block).
  void reset();

  // The list drops its oldest steps while the records hold more than this
  // many bytes (the newest step always stays). 256 MB at start.
  void setMemoryLimit(long long bytes);

private:
  TUndoManager();
  ~TUndoManager();
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
