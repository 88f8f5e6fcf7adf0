#pragma once
// The editing gestures of the column headers: the mask chooser, the
// movement-type menu and the undo records of mask changes, column moves and
// pegbar parent links.
#include <string>

#include "tcommandsource.h"
#include "tpegbarid.h"
#include "tpopupmenu.h"
#include "traster.h"
#include "tundo.h"

// One for the program, made on first use: "W_Normal" and "W_Mask" set the
// mask bit (16) of its column.
class MaskChooserPopup final : public TPopupMenu, public TPopupMenuListener {
public:
  static MaskChooserPopup *instance();
  void setColumn(int column) { m_column = column; }
  int getColumn() const { return m_column; }
  void onMenuSelect(TPopupMenuItem *) override {}
  // The item's choice: nothing when the bit already says so; else the bit is
  // set, the headers and the stage are told and a SetMaskUndo is added.
  void choose(const std::string &key);

  class Action final : public TGenericCommandAction {
  public:
    Action(MaskChooserPopup *popup, const std::string &key) : m_popup(popup), m_key(key) {}
    void execute() override { m_popup->choose(m_key); }
    TGenericCommandAction *clone() const override { return new Action(m_popup, m_key); }

  private:
    MaskChooserPopup *m_popup;
    std::string m_key;
  };

private:
  explicit MaskChooserPopup(TWidget *parent);
  int m_column = -1;
};

class SetMaskUndo final : public TUndo {
public:
  SetMaskUndo(int column, bool mask) : m_column(column), m_mask(mask) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override { apply(!m_mask); }
  void redo() const override { apply(m_mask); }
  static void setMask(int column, bool mask);

private:
  void apply(bool mask) const { setMask(m_column, mask); }
  int m_column;
  bool m_mask;
};

class MoveColumnUndo final : public TUndo {
public:
  MoveColumnUndo(int from, int to) : m_from(from), m_to(to) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override { move(m_to, m_from); }
  void redo() const override { move(m_from, m_to); }

private:
  static void move(int from, int to);
  int m_from, m_to;
};

class UndoChangePegbarParent final : public TUndo {
public:
  UndoChangePegbarParent(const TPegbarId &oldParent, const TPegbarId &newParent, const TPegbarId &child)
      : m_old(oldParent), m_new(newParent), m_child(child) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override { set(m_old); }
  void redo() const override { set(m_new); }

private:
  void set(const TPegbarId &parent) const;
  TPegbarId m_old, m_new, m_child;
};

// An entry of the movement-type menu: its icon instead of its title.
class MyMenuItem final : public TPopupMenuItem {
public:
  MyMenuItem(TPopupMenu *menu, const std::string &name, const TRaster32P &icon)
      : TPopupMenuItem(menu, name), m_icon(icon) {}
  void repaint() override;

private:
  TRaster32P m_icon;
};

class ChangeMovementTypeAction final : public TGenericCommandAction {
public:
  ChangeMovementTypeAction(const TPegbarId &id, int type) : m_id(id), m_type(type) {}
  void execute() override;
  TGenericCommandAction *clone() const override { return new ChangeMovementTypeAction(m_id, m_type); }

private:
  TPegbarId m_id;
  int m_type;
};

// Sets the parent of a pegbar as a parent drag released at column `target`
// (-1 the camera) does for the source (-1 the camera); true when a record
// was added.
bool linkPegbar(int source, int target);
