/*
 * Runs copy, cut, paste and delete on the current selection and records each for undo. A command
 * saves what it needs, lets the selection do the work, updates the clipboard or the owner, and
 * adds its undo record as the last step, so that an exception on the way leaves no record. The
 * records own copies of selections and share payloads; to undo or redo they have the owner restore
 * a saved selection and then work on the current one. Clipboard traffic goes through one
 * replaceable pair of functions.
 */
#include "selectioncommands.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <memory>

#include "tclipboard.h"
#include "texception.h"
#include "tmessage.h"
#include "tselection.h"
#include "tundo.h"

namespace {

ClipboardAccess &access() {
  // The default functions ask for the toolkit's clipboard at each call, not when this object is
  // made.
  static ClipboardAccess a{[] { return TClipboard::instance()->getData(); },
                           [](const TDataP &d) { TClipboard::instance()->setData(d); }};
  return a;
}

// A copy of a selection with the owner and commands of the original.
TSelection *saveSelection(const TSelection *s) {
  TSelection *copy = s->clone();
  // The owner must be set on the copy, because restore refuses a selection without one and the
  // undo would then do nothing.
  copy->init(s->getOwner(), s->getCommands());
  return copy;
}

// False means that nothing was restored; the records then return before they touch any content,
// since the current selection could be an unrelated one.
bool restore(TSelection *saved) {
  return saved && saved->getOwner() && saved->getOwner()->restoreSelection(saved);
}

void ownerChanged() {
  TSelection *s = TSelection::getCurrent();
  if (s && s->getOwner()) s->getOwner()->onSelectionChanged();
}

// The size of a record keeping the payloads its command made. The payload
// the clipboard held before is counted by the record that made it; that of
// a paste by the copy or cut that made it.
int recordSize(std::size_t own, std::initializer_list<const TDataP *> made) {
  std::size_t bytes = own;
  for (const TDataP *data : made)
    if (*data) bytes += (*data)->getMemorySize();
  // Clamped before the conversion, so that a huge payload gives INT_MAX and not a negative size. A
  // null payload adds nothing.
  return int(std::min<std::size_t>(bytes, INT_MAX));
}

// Copying changes no content, so undo and redo only exchange the clipboard's payload and need no
// saved selection.
class CopyUndo final : public TUndo {
public:
  CopyUndo(const TDataP &old, const TDataP &data) : m_old(old), m_data(data), m_size(recordSize(sizeof *this, {&m_data})) {}
  int getSize() const override { return m_size; }
  void undo() const override { setClipboardData(m_old); }
  void redo() const override { setClipboardData(m_data); }

private:
  TDataP m_old, m_data;
  // Declared after the payloads on purpose: members are initialised in the order of declaration,
  // and recordSize reads the payload through the member's address. The other records depend on the
  // same order.
  int m_size;
};

// Keeps the cut content itself: undo does not depend on what the clipboard
// holds by then.
class CutUndo final : public TUndo {
public:
  CutUndo(TSelection *saved, const TDataP &old, const TDataP &cut)
      : m_saved(saved), m_old(old), m_cut(cut), m_size(recordSize(sizeof *this, {&m_cut})) {}
  int getSize() const override { return m_size; }
  void undo() const override {
    if (!restore(m_saved.get())) return;
    // Works on the current selection, which the owner has just restored, and leaves m_saved as it
    // is for the next undo or redo.
    TSelection::getCurrent()->restoreContent(m_cut, true);
    setClipboardData(m_old);
    ownerChanged();
  }
  void redo() const override {
    if (!restore(m_saved.get())) return;
    // The clipboard gets what the repeated cut answers, while m_cut remains the payload of the
    // first cut.
    setClipboardData(TSelection::getCurrent()->cutAgain(m_cut));
    ownerChanged();
  }

private:
  std::unique_ptr<TSelection> m_saved;
  TDataP m_old, m_cut;
  int m_size;
};

// Keeps the pasted payload: redo pastes it again whatever the clipboard
// holds by then, knowing what the first paste answered.
class PasteUndo final : public TUndo {
public:
  PasteUndo(TSelection *saved, TSelection *target, const TDataP &replaced, const TDataP &pasted)
      : m_saved(saved), m_target(target), m_replaced(replaced), m_pasted(pasted),
        m_size(recordSize(sizeof *this, {&m_replaced})) {}
  int getSize() const override { return m_size; }
  void undo() const override {
    if (!restore(m_target.get())) return;
    // Undo runs in two stages: the selection as the paste left it is cut away, then the earlier
    // selection is restored and receives the content that the paste had replaced, if there was
    // any. The payload this cut answers is dropped, so the clipboard does not change.
    TSelection::getCurrent()->cut();
    if (!restore(m_saved.get())) return;
    if (m_replaced) TSelection::getCurrent()->restoreContent(m_replaced, true);
    ownerChanged();
  }
  void redo() const override {
    if (!restore(m_saved.get())) return;
    TSelection::getCurrent()->pasteAgain(m_pasted, m_replaced);
    ownerChanged();
  }

private:
  std::unique_ptr<TSelection> m_saved, m_target;
  TDataP m_replaced, m_pasted;
  int m_size;
};

// Like CutUndo but without the clipboard, which deleting does not touch.
class ClearUndo final : public TUndo {
public:
  ClearUndo(TSelection *saved, const TDataP &data)
      : m_saved(saved), m_data(data), m_size(recordSize(sizeof *this, {&m_data})) {}
  int getSize() const override { return m_size; }
  void undo() const override {
    if (!restore(m_saved.get())) return;
    TSelection::getCurrent()->restoreContent(m_data, false);
    ownerChanged();
  }
  void redo() const override {
    if (!restore(m_saved.get())) return;
    TSelection::getCurrent()->deleteAgain(m_data);
    ownerChanged();
  }

private:
  std::unique_ptr<TSelection> m_saved;
  TDataP m_data;
  int m_size;
};

// Runs the work and turns any exception into an error message, so that none leaves a command. A
// TException fills its text into the first message; anything else shows the plain one.
template <class F>
void guarded(const char *withText, const char *plain, F work) {
  try {
    work();
  } catch (const TException &e) {
    TMessage::error(withText, TMessage::ArgList(e.getMessage()));
  } catch (...) {
    TMessage::error(plain);
  }
}

// Takes the selection the command worked on, whereas ownerChanged asks for the current one after a
// restore.
void notifyOwnerOf(TSelection *s) {
  if (s->getOwner()) s->getOwner()->onSelectionChanged();
}

}  // namespace

TDataP getClipboardData() { return access().get(); }
void setClipboardData(const TDataP &data) { access().set(data); }
void setClipboardAccess(const ClipboardAccess &a) { access() = a; }

// The member pointer names a virtual function, so this one binding reaches the execute of the
// derived command.
void SelectionCommand::enable() { m_command.setAction(new TCommandAction<SelectionCommand>(this, &SelectionCommand::execute)); }

void CopyCommand::execute() {
  TSelection *s = TSelection::getCurrent();
  if (!s) return;
  guarded("E_CanNotCopy_%1", "E_CanNotCopy", [s] {
    // Read before the new payload replaces it, as undo has to put it back.
    TDataP old = getClipboardData();
    TDataP data = s->copy();
    setClipboardData(data);
    TUndoManager::manager()->add(new CopyUndo(old, data));
  });
}

void CutCommand::execute() {
  TSelection *s = TSelection::getCurrent();
  if (!s) return;
  guarded("E_CanNotCut_%1", "E_CanNotCut", [s] {
    // Copied before the cut, which may alter the selection that undo must restore.
    std::unique_ptr<TSelection> saved(saveSelection(s));
    TDataP old = getClipboardData();
    TDataP data = s->cut();
    notifyOwnerOf(s);
    // A refused cut keeps the user's clipboard and adds no step.
    if (!data) return;
    setClipboardData(data);
    TUndoManager::manager()->add(new CutUndo(saved.release(), old, data));
  });
}

void PasteCommand::execute() {
  TSelection *s = TSelection::getCurrent();
  if (!s) return;
  guarded("E_CanNotPaste_%1", "E_CanNotPaste", [s] {
    TDataP data = getClipboardData();
    // Caught by guarded, so an empty clipboard shows this text in the paste error and adds no
    // step.
    if (!data) throw TException("Nothing to paste");
    std::unique_ptr<TSelection> target(s->cloneWithOwner(data));
    // The paste runs on target and may change it, so its state is copied first: saved is the
    // selection before the paste, target the one after it.
    std::unique_ptr<TSelection> saved(saveSelection(target.get()));
    TDataP replaced = target->paste(data);
    if (target->getOwner()) {
      // Hands the selection left by the paste to the owner before the owner is told of the change.
      target->getOwner()->restoreSelection(target.get());
      target->getOwner()->onSelectionChanged();
    }
    TUndoManager::manager()->add(new PasteUndo(saved.release(), target.release(), replaced, data));
  });
}

void DeleteCommand::execute() {
  TSelection *s = TSelection::getCurrent();
  if (!s) return;
  guarded("E_CanNotDelete_%1", "E_CanNotDelete", [s] {
    std::unique_ptr<TSelection> saved(saveSelection(s));
    TDataP data = s->deleteContent();
    notifyOwnerOf(s);
    // A refused delete, like a refused cut, adds no step.
    if (!data) return;
    TUndoManager::manager()->add(new ClearUndo(saved.release(), data));
  });
}
