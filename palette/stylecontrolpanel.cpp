/*
 * Connects the toolkit's style editor to the scene palette and to undo. Showing a style stores a
 * clone of it as the baseline; a finished edit turns that baseline and the edited style into one
 * undo step, and the edited style becomes the next baseline. Undo and redo write clones back into
 * the palette by id. Observers hear of edits by two routes: a palette notice from a 100 ms timer
 * while values move, and a column head notice once an edit is finished, undone or redone.
 */
#include "stylecontrolpanel.h"

#include "iconcache.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tscenemodel.h"
#include "tvectorpalette.h"

namespace {

TFrameDeclaration<TStyleControlPanel> g_declaration("P_StyleControl");

TVectorPalette *scenePalette() { return TApplication::instance()->getScene().getPalette(); }

// What follows every finished edit and its undo and redo.
void afterStyleEdit(bool childIcons) {
  IconCache::invalidateAll();
  if (childIcons) TApplication::instance()->getScene().updateChildIcons();
  TObserverRegistry::instance()->notify(TColumnHeadChange(-2));
  TObserverRegistry::instance()->setSceneModified(true);
}

}  // namespace

// ------------------------------------------------------------- MyStyleControl

MyStyleControl::MyStyleControl(TWidget *parent) : TStyleControl(parent, "styleControl") {}
MyStyleControl::~MyStyleControl() = default;

void MyStyleControl::showStyle(TVectorPalette *palette, int styleId) {
  // The editor must hold the new style before it is asked for it. A clone is kept because the
  // editor writes into the palette's own style, so a plain pointer would change along with the
  // edit.
  setStyle(palette, styleId);
  const TColorStyle *style = getCurrentStyle();
  m_lastSaved.reset(style ? style->clone() : nullptr);
}

void MyStyleControl::onChangeStyleParam(bool changing) {
  // A running timer is not restarted, so a long drag cannot keep pushing the notice back. Changes
  // at 0, 30 and 60 ms share one notice at about 100 ms; a change at 130 ms starts the next wait.
  if (!m_timerRunning) {
    m_timerRunning = true;
    startTimer(100);
  }
  // Intermediate values leave the baseline alone, so a drag through many values is undone in one
  // step.
  if (changing) return;
  const TColorStyle *style = getCurrentStyle();
  TVectorPalette *palette = scenePalette();
  if (!style || !palette) return;
  // The editor writes style 4 for an id outside the palette.
  int id = getCurrentStyleIndex();
  if (id < 0 || id >= palette->getStyleCount()) id = 4;
  // Null when no style was shown before; then no undo step is added, but the baseline is still set
  // for the next edit.
  std::unique_ptr<TColorStyle> before = std::move(m_lastSaved);
  m_lastSaved.reset(style->clone());
  if (before) TUndoManager::manager()->add(new UndoPaletteChange(id, before.release(), style->clone()));
  afterStyleEdit(true);
}

void MyStyleControl::onTimer(int) {
  // Makes the timer fire once. The flag is cleared before the notices, so a change made by an
  // observer can start it again.
  stopTimer();
  m_timerRunning = false;
  TObserverRegistry::instance()->notify(TPaletteChange());
  TObserverRegistry::instance()->setSceneModified(true);
}

// --------------------------------------------------------- TStyleControlPanel

TStyleControlPanel::TStyleControlPanel(TWidget *parent, const std::string &paneId, int flags)
    : TFrame(parent, paneId, (flags & ~BottomMarks) | NoTitleBar) {
  setBackgroundColor(QkConsts::KovKelmColors[1]);
  m_control = new MyStyleControl(this);
  setContent(m_control);
}

TStyleControlPanel::~TStyleControlPanel() {
  // The registry keeps working after the panel is gone, so a panel destroyed while still shown has
  // to leave it here.
  if (m_attached) TObserverRegistry::instance()->detach(this);
}

void TStyleControlPanel::activate() {
  if (!m_attached) {
    m_attached = true;
    TObserverRegistry::instance()->attach(this);
  }
  // Changes made while the panel was detached were not heard, so the current style is read afresh
  // on each activation.
  m_control->showStyle(scenePalette(), TApplication::instance()->getCurrentStyleIndex());
  m_control->refreshCurrentPage();
}

void TStyleControlPanel::deactivate() {
  if (!m_attached) return;
  m_attached = false;
  TObserverRegistry::instance()->detach(this);
}

void TStyleControlPanel::onChange(const TGlobalChange &) {
  m_control->showStyle(scenePalette(), TApplication::instance()->getCurrentStyleIndex());
  m_control->invalidate();
}

void TStyleControlPanel::onChange(const TColorStyleChange &) {
  m_control->showStyle(scenePalette(), TApplication::instance()->getCurrentStyleIndex());
}

// ---------------------------------------------------------- UndoPaletteChange

UndoPaletteChange::UndoPaletteChange(int styleId, TColorStyle *before, TColorStyle *after)
    : m_styleId(styleId), m_before(before), m_after(after) {}

UndoPaletteChange::~UndoPaletteChange() = default;

void UndoPaletteChange::put(const TColorStyle *style) const {
  TVectorPalette *palette = scenePalette();
  if (!palette || !style) return;
  // A clone goes in and the record keeps its own style, so the step can be undone and redone
  // repeatedly.
  palette->setStyle(m_styleId, style->clone());
  afterStyleEdit(false);
}

void UndoPaletteChange::undo() const { put(m_before.get()); }
void UndoPaletteChange::redo() const { put(m_after.get()); }
