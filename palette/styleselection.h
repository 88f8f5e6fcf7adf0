#pragma once
// The palette pane's selection of one style chip, the clipboard payload of a
// style, the palette's own paste command with its undo record, and the test
// whether a drawing of the scene still uses a style. Every edit works on the
// scene palette of TApplication. GUI thread only.
//
// Fixed ids that cut and delete refuse: 0 (no style), 21 (background), 22
// (default drawing colour) and the sketch styles 10 to 19.
#include <memory>
#include <string>

#include "selectioncommands.h"
#include "tdata.h"
#include "tselection.h"
#include "tundo.h"

class TColorStyle;

// One style, owned by the payload.
class StyleData final : public TData {
public:
  // Takes the style.
  explicit StyleData(TColorStyle *style);
  ~StyleData() override;
  // A new payload holding a clone of the style.
  TData *clone() const override;
  const TColorStyle *getStyle() const { return m_style.get(); }

private:
  std::unique_ptr<TColorStyle> m_style;
};

class TStyleSelection final : public TSelection {
public:
  // Page "colors", no chip (index -1), style id -1.
  TStyleSelection();

  TSelection *clone() const override;
  // Index -1 and no page; the style id stays.
  void selectNone() override;
  // From another style selection: takes its place and id, becomes current.
  bool assign(TSelection *other) override;
  // A clone of the style at (page, index); none for an empty selection or a
  // place the palette does not hold.
  TDataP copy() override;
  // Takes the style off every page (its id stays in the palette) and
  // answers it; fixed, sketch and used styles are refused with a message
  // and answer nothing.
  TDataP cut() override;
  TDataP deleteContent() override { return cut(); }
  // Writes the payload's style over the selected id; answers the style
  // that stood there (none for an empty selection or style 0).
  TDataP paste(const TDataP &data) override;
  // Puts the payload's style back at its id and place (undo of a cut).
  void restoreContent(const TDataP &data, bool insert) override;

  // Selects a place of a page; the id is read from the scene palette.
  // Tells nobody.
  void select(const std::string &pageName, int index);
  bool isEmpty() const { return m_index < 0 || m_pageName.empty(); }
  const std::string &getPageName() const { return m_pageName; }
  int getIndex() const { return m_index; }
  int getStyleId() const { return m_styleId; }

private:
  std::string m_pageName;
  int m_index = -1;
  int m_styleId = -1;
};

// "MI_Paste" while the style selection is current: pastes the clipboard's
// payload onto the selected style with one undo record per attempt.
class PasteStyleCommand final : public SelectionCommand {
public:
  PasteStyleCommand() : SelectionCommand("MI_Paste") {}
  void execute() override;
};

// Undo of a style paste: puts the style that stood at the id back; redo
// pastes the same payload again, whatever the clipboard holds by then.
class UndoPasteStyle final : public TUndo {
public:
  // Takes the selection copy (with its owner) and the kept style.
  UndoPasteStyle(TStyleSelection *selection, int styleId, TColorStyle *before, const TDataP &payload);
  ~UndoPasteStyle() override;
  int getSize() const override { return 516; }
  void undo() const override;
  void redo() const override;

private:
  std::unique_ptr<TStyleSelection> m_selection;
  int m_styleId;
  std::unique_ptr<TColorStyle> m_before;
  TDataP m_payload;
};

// Whether a vector drawing of a level of the scene uses the style (strokes
// or fills).
bool isStyleUsedInScene(int styleId);
