#pragma once
// Selections: what the user selected in one view (cells, keyframes, frames,
// styles, strokes ...). At most one selection is current in the program;
// the generic Copy, Cut, Paste and Delete commands act on it, and while it
// is current the commands of its owner's list are bound. GUI thread only.
#include <vector>

#include "tdata.h"

class TGuiCommandGenericTarget;
class TSelection;

// The command targets a view makes for its selections; the view owns the
// list and its targets.
class SelectionCommandList {
public:
  SelectionCommandList() = default;
  void add(TGuiCommandGenericTarget *target) { m_targets.push_back(target); }
  void enableAll();
  void disableAll();
  // Deletes every target and empties the list.
  void deleteAll();
  int getCount() const { return int(m_targets.size()); }

private:
  std::vector<TGuiCommandGenericTarget *> m_targets;
};

// A view that owns selections.
class TSelectionOwner {
public:
  virtual ~TSelectionOwner() = default;
  // The view redraws its selection.
  virtual void onSelectionChanged() = 0;
  // Makes a saved selection (a copy kept by an undo record) the view's
  // selection again; false when it is not of the view's kind.
  virtual bool restoreSelection(TSelection *saved) = 0;
};

class TSelection {
public:
  TSelection() = default;
  // When the selection is still current, no selection is current afterwards
  // (its commands are not touched).
  virtual ~TSelection();
  TSelection(const TSelection &) = delete;
  TSelection &operator=(const TSelection &) = delete;

  // A new selection of the same kind with the same items (no owner, no
  // commands); the caller owns it.
  virtual TSelection *clone() const = 0;
  // A new selection (the caller owns it) with this owner and command list,
  // of the kind that will hold `data` once pasted here: by default a clone.
  virtual TSelection *cloneWithOwner(const TDataP &data) const;
  virtual void selectNone() = 0;
  // Takes the items of a selection of the same kind and becomes current;
  // false (nothing changed) for another kind.
  virtual bool assign(TSelection *other);
  // The selected content as a payload, none when there is nothing.
  virtual TDataP copy() = 0;
  virtual TDataP cut() = 0;
  virtual TDataP deleteContent() = 0;
  // Pastes the payload at the selection; the content it replaced, none for
  // a payload of another kind.
  virtual TDataP paste(const TDataP &data) = 0;
  // Pastes the payload once more for the redo of a paste whose answer was
  // `replaced`: by default as paste does.
  virtual void pasteAgain(const TDataP &data, const TDataP & /*replaced*/) { paste(data); }
  // Deletes the content once more for the redo of a delete that answered
  // `deleted`: by default as deleteContent does.
  virtual void deleteAgain(const TDataP & /*deleted*/) { deleteContent(); }
  // Cuts the content once more for the redo of a cut that answered `cut`;
  // the payload for the clipboard. By default as cut does.
  virtual TDataP cutAgain(const TDataP & /*cut*/) { return cut(); }
  // Puts content back, inserting it (undo of a cut) or writing over it.
  virtual void restoreContent(const TDataP &data, bool insert) = 0;

  void init(TSelectionOwner *owner, SelectionCommandList *commands) {
    m_owner = owner;
    m_commands = commands;
  }
  TSelectionOwner *getOwner() const { return m_owner; }
  SelectionCommandList *getCommands() const { return m_commands; }
  void enableCommands();
  void disableCommands();
  void notifyOwner();

  // The old current selection's commands are disabled, it is emptied and
  // its owner told; then the new one (none allowed) becomes current and its
  // commands are enabled. Nothing when s is already current.
  static void makeCurrent(TSelection *s);
  static TSelection *getCurrent();

private:
  TSelectionOwner *m_owner = nullptr;
  SelectionCommandList *m_commands = nullptr;
};
