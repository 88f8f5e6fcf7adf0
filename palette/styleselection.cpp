/*
 * Carries out copy, cut, paste and restore for one chip of the scene palette, and the paste
 * command with its undo. A selection is a place (page and index) plus the style id read from the
 * palette when the place was chosen; paste writes by id, while copy looks up by place. Payloads
 * hold clones, so later palette edits do not reach the clipboard or an undo record. The paste
 * command copies the selection before pasting, and undo and redo hand that copy back to the
 * selection's owner. Changes to a style end by marking the scene modified and announcing the style
 * id.
 */
#include "styleselection.h"

#include <set>

#include "levelset.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tlevel.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshlevel.h"

namespace {

TVectorPalette *scenePalette() { return TApplication::instance()->getScene().getPalette(); }

// A style of the palette changed: the scene is saved with its palette.
void notifyStyle(int styleId) {
  TObserverRegistry::instance()->setSceneModified(true);
  TObserverRegistry::instance()->notify(TColorStyleChange(styleId));
}

// The refusal key for cutting or deleting a style, "" when allowed.
const char *cutRefusal(int styleId) {
  // Fixed and sketch ids are settled by number before the walk through the scene's drawings. Id 15
  // is thus refused as a sketch style even when a drawing uses it, while id 30 is refused only if
  // one does.
  if (styleId == 0 || styleId == 21 || styleId == 22) return "E_CanNotDeleteThisStyle";
  if (styleId >= 10 && styleId <= 19) return "E_CanNotDeleteSketchStyle";
  if (isStyleUsedInScene(styleId)) return "E_CanNotDeleteUsedStyle";
  return "";
}

}  // namespace

// ------------------------------------------------------------------ StyleData

StyleData::StyleData(TColorStyle *style) : m_style(style) {}
StyleData::~StyleData() = default;

TData *StyleData::clone() const { return new StyleData(m_style ? m_style->clone() : nullptr); }

// ------------------------------------------------------------ TStyleSelection

TStyleSelection::TStyleSelection() : m_pageName("colors") {}

// Copies the place and id but not the owner or the commands; a caller that needs those has to pass
// them on with init.
TSelection *TStyleSelection::clone() const {
  auto *copy = new TStyleSelection();
  copy->m_pageName = m_pageName;
  copy->m_index = m_index;
  copy->m_styleId = m_styleId;
  return copy;
}

void TStyleSelection::selectNone() {
  m_index = -1;
  m_pageName.clear();
}

bool TStyleSelection::assign(TSelection *other) {
  auto *style = dynamic_cast<TStyleSelection *>(other);
  if (!style) return false;
  m_index = style->m_index;
  m_pageName = style->m_pageName;
  m_styleId = style->m_styleId;
  // Done last, so that whoever looks at the current selection from here on finds the new place.
  makeCurrent(this);
  return true;
}

void TStyleSelection::select(const std::string &pageName, int index) {
  m_pageName = pageName;
  m_index = index;
  TVectorPalette *palette = scenePalette();
  // Without a palette the id is -1, which restoreContent and UndoPasteStyle::undo take as nothing
  // to do.
  m_styleId = palette ? palette->getStyleId(pageName, index) : -1;
}

TDataP TStyleSelection::copy() {
  TVectorPalette *palette = scenePalette();
  if (isEmpty() || !palette) return TDataP();
  TColorStyle *style = palette->getStyle(m_pageName, m_index);
  if (!style) return TDataP();
  return TDataP(new StyleData(style->clone()));
}

TDataP TStyleSelection::cut() {
  TVectorPalette *palette = scenePalette();
  if (isEmpty() || !palette) return TDataP();
  std::string refusal = cutRefusal(m_styleId);
  if (!refusal.empty()) {
    TMessage::error(refusal);
    return TDataP();
  }
  // Has to come before the move, because copy looks the style up by place, and that place no
  // longer holds it afterwards.
  TDataP data = copy();
  if (!data) return data;
  palette->moveStyle(m_styleId, "", -1);
  int count = palette->getStyleCount(m_pageName);
  // The chip that moves up into the gap becomes current, or the new last one. With five chips,
  // cutting index 1 keeps index 1, cutting index 4 gives 3; a page left without chips gives -1.
  if (m_index >= count) m_index = count - 1;
  int current = palette->getStyleId(m_pageName, m_index);
  if (current >= 0) TApplication::instance()->setCurrentStyleIndex(current);
  // Cleared only now, since the page and index were still needed to find the next current style.
  selectNone();
  notifyStyle(current);
  return data;
}

TDataP TStyleSelection::paste(const TDataP &data) {
  TVectorPalette *palette = scenePalette();
  if (isEmpty() || !palette) return TDataP();
  if (m_styleId == 0) {
    TMessage::error("E_CanNotModifyColor0");
    return TDataP();
  }
  // Taken before the style is overwritten. It is also the answer when the payload is refused
  // below, so a returned payload does not prove that anything was pasted.
  TDataP previous = copy();
  auto *style = dynamic_cast<const StyleData *>(data.getPointer());
  if (!style || !style->getStyle()) return previous;
  // Style 21, the background, accepts a solid colour only; for any other kind the palette stays as
  // it was.
  if (m_styleId == 21 && !dynamic_cast<const TSolidColorStyle *>(style->getStyle())) {
    TMessage::error("E_CanNotAssignComplexColorToBackground");
    return previous;
  }
  // The payload keeps its own style, so it can be pasted again by a redo or from the clipboard.
  palette->setStyle(m_styleId, style->getStyle()->clone());
  notifyStyle(m_styleId);
  TObserverRegistry::instance()->notify(TStageChange());
  return previous;
}

void TStyleSelection::restoreContent(const TDataP &data, bool) {
  TVectorPalette *palette = scenePalette();
  auto *style = dynamic_cast<const StyleData *>(data.getPointer());
  if (isEmpty() || !palette || !style || !style->getStyle() || m_styleId < 0) return;
  // First the place, then the content: the id returns to its page, and the payload then replaces
  // whatever the id holds now. Since cut empties its selection, this needs a selection that still
  // has the old place, such as a copy made before the cut.
  palette->moveStyle(m_styleId, m_pageName, m_index);
  palette->setStyle(m_styleId, style->getStyle()->clone());
  TApplication::instance()->setCurrentStyleIndex(m_styleId);
  notifyStyle(m_styleId);
}

// ---------------------------------------------------------- PasteStyleCommand

void PasteStyleCommand::execute() {
  TSelection *current = TSelection::getCurrent();
  if (!current) return;
  TDataP data = getClipboardData();
  if (!data) {
    TMessage::error("E_NothingToPaste");
    return;
  }
  // Copied before the paste, so the undo record has the place as it was. The unique_ptr frees the
  // copy on the early return below.
  std::unique_ptr<TSelection> copy(current->clone());
  auto *selection = dynamic_cast<TStyleSelection *>(copy.get());
  TVectorPalette *palette = scenePalette();
  if (!selection || !palette) return;
  // Undo and redo reach the pane through the copy's owner, which clone does not carry over.
  copy->init(current->getOwner(), current->getCommands());
  int styleId = selection->getStyleId();
  TColorStyle *before = palette->getStyle(styleId)->clone();
  current->paste(data);
  current->notifyOwner();
  // Both pointers name the same object; letting go here leaves the undo record as its single
  // owner.
  copy.release();
  TUndoManager::manager()->add(new UndoPasteStyle(selection, styleId, before, data));
}

// ------------------------------------------------------------- UndoPasteStyle

UndoPasteStyle::UndoPasteStyle(TStyleSelection *selection, int styleId, TColorStyle *before,
                               const TDataP &payload)
    : m_selection(selection), m_styleId(styleId), m_before(before), m_payload(payload) {}

UndoPasteStyle::~UndoPasteStyle() = default;

void UndoPasteStyle::undo() const {
  TVectorPalette *palette = scenePalette();
  if (m_styleId == -1 || !palette) return;
  // Written straight to the id, so the old style comes back even if the owner cannot restore the
  // selection.
  palette->setStyle(m_styleId, m_before->clone());
  TApplication::instance()->setCurrentStyleIndex(m_styleId);
  TSelectionOwner *owner = m_selection->getOwner();
  if (owner && owner->restoreSelection(m_selection.get())) {
    if (TSelection *current = TSelection::getCurrent()) current->notifyOwner();
  }
}

void UndoPasteStyle::redo() const {
  TSelectionOwner *owner = m_selection->getOwner();
  // The paste acts on the current selection, so without a successful restore nothing is pasted,
  // rather than writing over some other chip.
  if (!owner || !owner->restoreSelection(m_selection.get())) return;
  if (TSelection *current = TSelection::getCurrent()) {
    current->paste(m_payload);
    current->notifyOwner();
  }
}

// ---------------------------------------------------------- isStyleUsedInScene

bool isStyleUsedInScene(int styleId) {
  // Looks through every frame of every level and stops at the first drawing that uses the style.
  // Frames without a vector image are skipped, and a scene without a level set counts as not using
  // it.
  LevelSet *levels = TApplication::instance()->getScene().getLevelSet();
  if (!levels) return false;
  std::set<int> used;
  for (int i = 0; i < levels->getLevelCount(); ++i) {
    TXshLevel *xlevel = levels->getLevel(i);
    TLevelP level = xlevel ? xlevel->getLevel() : TLevelP();
    if (!level) continue;
    for (const auto &frame : *level) {
      TVectorImageP image(frame.second);
      if (!image) continue;
      used.clear();
      image->getUsedStyles(used);
      if (used.count(styleId)) return true;
    }
  }
  return false;
}
