/*
 * Shows the cells of the current sheet, with a keyframe strip at the right of the columns, and
 * edits them by mouse, menu and drop. A left press finds the zone under the pointer and either
 * acts at once or creates a drag tool, which then receives the drags, the autopanning and the
 * release. A right press prepares a menu that its release opens. Cells and keys have separate
 * selections, and the one last used is made current. Autopanning, file loading and sound playback
 * share one timer, served in that order. Painting covers the rows and columns inside the clip.
 */
#include "xshcellarea.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "qkconsts.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tpegbarid.h"
#include "tpegbarimp.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"
#include "selectioncommands.h"
#include "tcontextmenu.h"
#include "tobserverregistry.h"
#include "tundo.h"
#include "tguicommandtarget.h"
#include "tstringtable.h"
#include "xshcelldrop.h"
#include "xshcelledits.h"
#include "xshdragtool.h"
#include "xshkeyframeselection.h"
#include "xshkeyframetools.h"
#include "xshlevelextendertool.h"
#include "xshlevelmovertool.h"
#include "xshselectiontool.h"
#include "xshsoundscrub.h"

namespace {
constexpr int KeyUp = 20, KeyDown = 21;
// Widens 8-bit channels to 16 bits; the factor 257 maps 255 exactly to 65535.
TGuiColor rgb(int r, int g, int b) { return TGuiColor(r * 257, g * 257, b * 257); }
}  // namespace

const TGuiColor TXshCellViewer22::LevelColor = rgb(201, 255, 117);
const TGuiColor TXshCellViewer22::LevelBandColor = rgb(143, 181, 83);
const TGuiColor TXshCellViewer22::ChildColor = rgb(255, 184, 166);
const TGuiColor TXshCellViewer22::ChildBandColor = rgb(255, 125, 92);
const TGuiColor TXshCellViewer22::SoundColor = rgb(235, 255, 115);
const TGuiColor TXshCellViewer22::SoundSelectedColor = rgb(245, 255, 205);
const TGuiColor TXshCellViewer22::SoundBandColor = rgb(180, 200, 90);
const TGuiColor TXshCellViewer22::WaveformColor = rgb(90, 100, 45);

// Finds the rows of the two ease handles between the keys k0 and k1, or returns false when fewer
// than four rows lie between them. A handle directly beside its key means no ease, so a handle
// with an ease stays at least two rows away from both keys. With keys 0 and 10, e0 = 3 and e1 = 0,
// the handles are at rows 3 and 9.
bool computeEaseHandles(int k0, int k1, double e0, double e1, int &h0, int &h1) {
  if (k1 <= k0 + 4) return false;
  auto clampIn = [k0, k1](int v) { return std::clamp(v, k0 + 2, k1 - 2); };
  if (e0 <= 0 && e1 <= 0) {
    h0 = k0 + 1, h1 = k1 - 1;
  } else if (e0 <= 0) {
    h0 = k0 + 1, h1 = clampIn(int(k1 - e1 + 0.5));
  } else if (e1 <= 0) {
    h1 = k1 - 1, h0 = clampIn(int(k0 + e0 + 0.5));
  } else {
    // With two eases the handles must not cross, so m splits the span where they would meet. With
    // keys 0 and 10 and both eases 6, m is 5; the first handle wants row 6 but is held at 5, and
    // the second wants row 4 but is pushed to 6. The bound k1 - 3 leaves the second handle a row
    // of its own before k1 - 2.
    int m = int(std::floor((k0 + k1 + e0 - e1) / 2));
    int limit = std::min(clampIn(m), k1 - 3);
    h0 = std::min(std::max(int(k0 + e0 + 0.5), k0 + 2), limit);
    h1 = std::min(std::max(int(k1 - e1 + 0.5), h0 + 1), k1 - 2);
  }
  return true;
}

// Maps one low/high pair of the waveform to two x positions. The low one stays in the left part
// and the high one in the right part, so they never swap sides. For x0 = 1 and x1 = 59, half is 23
// and quarter 11, so silence (0, 0) puts both at x0 + 27, and the curve stays between x0 + 16 and
// x0 + 38.
void waveformX(int x0, int x1, double low, double high, int &lowX, int &highX) {
  int w = x1 - x0 - 11, half = w / 2, quarter = w / 4;
  double h = half * 0.5;
  int base = x0 + 5 + quarter;
  lowX = base + std::clamp(int(low + h), 0, quarter);
  highX = base + std::clamp(int(high + h), quarter, half - 1);
}

namespace {

// Holds the two eases of one transition before and after an edit. The pegbar is looked up by id in
// the current sheet each time, so no pointer to it is kept, and nothing happens when it is not
// found.
class TransitionUndo final : public TUndo {
public:
  TransitionUndo(const TPegbarId &id, int k0, int k1, double out0, double in0, double out1, double in1)
      : m_id(id), m_k0(k0), m_k1(k1), m_old{out0, in0}, m_new{out1, in1} {}
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override { set(m_old); }
  void redo() const override { set(m_new); }

private:
  void set(const std::pair<double, double> &eases) const {
    TPegbar *pegbar = getCurrentXsheet()->findPegbar(m_id);
    if (!pegbar) return;
    // Reads both keys whole and replaces one ease in each, so that their other values survive. The
    // first value of the pair is the ease-out of the first key, the second the ease-in of the
    // second key.
    PegbarKeyframe a = pegbar->getKeyframe(m_k0), b = pegbar->getKeyframe(m_k1);
    a.m_easeOut = eases.first, b.m_easeIn = eases.second;
    pegbar->setKeyframe(m_k0, a);
    pegbar->setKeyframe(m_k1, b);
    notifyKeyframesEdited();
  }
  TPegbarId m_id;
  int m_k0, m_k1;
  std::pair<double, double> m_old, m_new;
};

// The strip's menu between two keys.
class TransitionContextMenu final : public TContextMenu {
public:
  TransitionContextMenu(TWidget *area, const TPegbarId &id, int k0, int k1)
      : TContextMenu(area), m_id(id), m_k0(k0), m_k1(k1) {
    using M = TransitionContextMenu;
    addCommand("Set constant speed", new TCommandAction<M>(this, &M::constant));
    addCommand("Set acceleration", new TCommandAction<M>(this, &M::acceleration));
    addCommand("Set deceleration", new TCommandAction<M>(this, &M::deceleration));
  }
  void constant() { setTransition(m_id, m_k0, m_k1, 0, 0); }
  // The ease is as long as the whole span: for keys at rows 10 and 20 the first key gets an
  // ease-out of 10 and the second an ease-in of 0.
  void acceleration() { setTransition(m_id, m_k0, m_k1, m_k1 - m_k0, 0); }
  void deceleration() { setTransition(m_id, m_k0, m_k1, 0, m_k1 - m_k0); }

private:
  TPegbarId m_id;
  int m_k0, m_k1;
};

// The menu of a key: every key of the columns that have a selected key,
// and the clipboard.
class KeyFrameContextMenu final : public TContextMenu {
public:
  explicit KeyFrameContextMenu(TWidget *area) : TContextMenu(area) {
    addCommand("Select all column keyframes",
               new TCommandAction<KeyFrameContextMenu>(this, &KeyFrameContextMenu::selectAll));
    addSeparator();
    for (const char *name : {"MI_Cut", "MI_Copy", "MI_Paste", "MI_Clear"}) addCommand(name);
  }
  void selectAll() { selectAllColumnKeyframes(); }
};

}  // namespace

void selectAllColumnKeyframes() {
  auto *keys = dynamic_cast<XshKeyFrameSelection *>(TSelection::getCurrent());
  if (!keys) return;
  std::set<int> columns;
  // Positions are (row, column) pairs. The columns have to be gathered before selectNone(),
  // because the same selection is then filled again; the set keeps a column with several selected
  // keys from being handled twice.
  for (const auto &p : keys->getPositions()) columns.insert(p.second);
  keys->selectNone();
  TXsheet *sheet = getCurrentXsheet();
  for (int c : columns) {
    // A negative column stands for the camera, whose keys are held by the camera's pegbar.
    TPegbar *pegbar = sheet->findPegbar(c < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(c));
    if (!pegbar) continue;
    std::map<int, PegbarKeyframe> frames;
    pegbar->getKeyframes(frames);
    for (const auto &f : frames) keys->select(f.first, c);
  }
  keys->notifyOwner();
}

void setTransition(const TPegbarId &id, int k0, int k1, double easeOut, double easeIn) {
  TPegbar *pegbar = getCurrentXsheet()->findPegbar(id);
  if (!pegbar || !pegbar->isKeyframe(k0) || !pegbar->isKeyframe(k1)) return;
  double out0 = pegbar->getKeyframe(k0).m_easeOut, in0 = pegbar->getKeyframe(k1).m_easeIn;
  // Eases that are already in place add no step to the undo history.
  if (out0 == easeOut && in0 == easeIn) return;
  auto *undo = new TransitionUndo(id, k0, k1, out0, in0, easeOut, easeIn);
  // The undo object makes the edit itself, so the first change and a later redo run through the
  // same code.
  undo->redo();
  TUndoManager::manager()->add(undo);
}

struct TXshCellViewer22::Imp {
  XshCellSelection cells;
  XshKeyFrameSelection keys;
  SelectionCommandList commands, keyCommands;
  // Made by a right press and opened by its release. Until then this object owns it, and the next
  // right press or the destructor deletes it.
  TContextMenu *pendingMenu = nullptr;
  // The drag of the left button, from the press to the release.
  std::unique_ptr<DragTool> tool;
  XshScrubPlayback playback;
  // The verdict of onDragEnter, which onDragOver repeats without looking at the data again.
  bool dropAccepted = false;
  XshDropQueue dropped;
};

TXshCellViewer22::TXshCellViewer22(TWidget *parent, const std::string &name)
    : TXshCellViewer(parent, name), m_imp(std::make_unique<Imp>()) {
  enableDropTarget(this);
  setBackgroundColor(TWidget::White);
  m_imp->cells.init(this, &m_imp->commands);
  m_imp->keys.init(this, &m_imp->keyCommands);
  // Every command of the cells marks the root's slot columns it placed.
  SelectionCommandList &commands = m_imp->commands;
  // Each command is held by a shared_ptr captured in the lambda, so it lives as long as any copy
  // of that lambda.
  for (std::shared_ptr<SelectionCommand> command :
       {std::shared_ptr<SelectionCommand>(new CopyCommand()), std::shared_ptr<SelectionCommand>(new CutCommand()),
        std::shared_ptr<SelectionCommand>(new PasteCommand()), std::shared_ptr<SelectionCommand>(new DeleteCommand())})
    commands.add(new CellCommandTarget(command->getCommandId(), [command] { command->execute(); }));
  using S = XshCellSelection;
  const std::pair<const char *, void (S::*)()> timing[] = {
      {"MI_Insert", &S::insertCells}, {"MI_Reverse", &S::reverseCells}, {"MI_Swing", &S::swingCells}, {"MI_Step2", &S::step2},
      {"MI_Step3", &S::step3},          {"MI_Each2", &S::each2},      {"MI_Each3", &S::each3},
      {"MI_CloneLevel", &S::cloneLevel}};
  for (const auto &[id, method] : timing) {
    S *cells = &m_imp->cells;
    // The init-capture copies the member pointer, since C++17 does not let a lambda capture a
    // structured binding directly. The pointer to the selection stays good because Imp is on the
    // heap and does not move.
    commands.add(new CellCommandTarget(id, [cells, method = method] { (cells->*method)(); }));
  }
  commands.add(new TGuiCommandTarget<S>("MI_SetKeyframes", &m_imp->cells, &S::setKeyframes));
  SelectionCommandList &keyCommands = m_imp->keyCommands;
  keyCommands.add(new CopyCommand());
  keyCommands.add(new CutCommand());
  keyCommands.add(new PasteCommand());
  keyCommands.add(new DeleteCommand());
  keyCommands.add(new TGuiCommandTarget<XshKeyFrameSelection>("MI_SetKeyframes", &m_imp->keys,
                                                              &XshKeyFrameSelection::setKeyframes));
}

TXshCellViewer22::~TXshCellViewer22() {
  // The current selection is a global pointer. It must be cleared before Imp goes, or it would
  // point at a destroyed selection.
  if (TSelection::getCurrent() == &m_imp->cells || TSelection::getCurrent() == &m_imp->keys)
    TSelection::makeCurrent(nullptr);
  m_imp->commands.deleteAll();
  m_imp->keyCommands.deleteAll();
  delete m_imp->pendingMenu;
}

// Names the active zone under a window position, or returns an empty string. The tooltip and the
// help reference both use it, so a new zone needs its key here as well as its handling in
// leftButtonDown.
std::string TXshCellViewer22::zoneKey(const TPoint &pos) const {
  TPoint p = toContent(pos);
  int row = rowAt(p.y), col = columnAt(p.x);
  // y grows upwards and row 0 is at the top, so a y at or beyond the content height lies above the
  // first row.
  if (row < 0 || p.y >= getLy()) return "";
  int xin = p.x - columnX(col);
  TXsheet *sheet = getCurrentXsheet();
  TXshColumn *column = col >= 0 ? sheet->getColumn(col) : nullptr;
  bool sound = column && column->getSoundColumn();
  if (sound && xin >= columnWidth - 10)
    return xin >= columnWidth - 7 && !column->isCellEmpty(row) ? "W_Sound_Scrub" : "";
  if (col < 0 || xin >= columnWidth - 10) {
    TPegbar *pegbar = sheet->findPegbar(col < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(col));
    int first, last, k0, k1, h0, h1;
    double e0, e1;
    if (!pegbar || !pegbar->getKeyframeRange(first, last)) return "";
    if (pegbar->isKeyframe(row)) return "W_Keyframe_Select";
    // The cell after the last key holds the cycle button, which needs two different keys; with one
    // key first equals last and there is no button.
    if (row == last + 1 && first < last) return "W_Keyframe_Cycle";
    // The order of the tests matters: getKeyframeSpan fills in the keys and eases that
    // computeEaseHandles then reads.
    if (first < row && row < last && pegbar->getKeyframeSpan(row, k0, e0, k1, e1) &&
        computeEaseHandles(k0, k1, e0, e1, h0, h1)) {
      if (row == h0) return "W_Keyframe_AccelerationLength";
      if (row == h1) return "W_Keyframe_DecelerationLength";
    }
    return "";
  }
  if (column && xin <= 5 && !column->isCellEmpty(row)) return "W_Level_Move";
  int r0, c0, r1, c1;
  // The grip that repeats cells hangs below the lower right corner of the selection, in column c1
  // and row r1 + 1.
  m_imp->cells.getSelectedCells(r0, c0, r1, c1);
  if (!m_imp->cells.isEmpty() && !sound && col == c1 && row == r1 + 1 && 4 < xin && xin < 20)
    return "W_Level_CellsRepeat";
  return "";
}

std::wstring TXshCellViewer22::getTooltipString(const TPoint &pos) {
  std::string key = zoneKey(pos);
  return key.empty() ? std::wstring() : TStringTable::translate(key);
}

std::string TXshCellViewer22::getContextHelpReference(const TPoint &pos) {
  std::string key = zoneKey(pos);
  // The scrub strip has a tooltip but no help page of its own.
  if (!key.empty() && key != "W_Sound_Scrub") return key;
  return getParent() ? getParent()->getContextHelpReference(pos) : std::string();
}

XshCellSelection &TXshCellViewer22::getCellSelection() { return m_imp->cells; }
XshKeyFrameSelection &TXshCellViewer22::getKeyFrameSelection() { return m_imp->keys; }

void TXshCellViewer22::onSelectionChanged() { invalidate(); }

bool TXshCellViewer22::restoreSelection(TSelection *saved) {
  if (auto *cells = dynamic_cast<XshCellSelection *>(saved)) return m_imp->cells.assign(cells);
  if (auto *keys = dynamic_cast<XshKeyFrameSelection *>(saved)) return m_imp->keys.assign(keys);
  return false;
}

// Marks a block of cells for repainting. Rows count downwards while y grows upwards, so r1 gives
// the lower edge and r0 the upper one. One more pixel below and the start of column c1 + 1 take in
// the border lines, and the scroll position turns content coordinates into window ones.
void TXshCellViewer22::invalidateCells(int r0, int c0, int r1, int c1) {
  const TPoint &s = getScrollPosition();
  int x0 = c0 < 0 ? 0 : columnX(c0), x1 = columnX(c1 + 1);
  invalidate(TRect(x0 + s.x, rowBottom(r1) + s.y - 1, x1 + s.x, rowBottom(r0) + rowHeight + s.y));
}

void TXshCellViewer22::selectCells(int r0, int c0, int r1, int c1) {
  m_imp->cells.selectCells(r0, c0, r1, c1);
  TSelection::makeCurrent(&m_imp->cells);
  m_imp->cells.notifyOwner();
}

void TXshCellViewer22::getSelectedCells(int &r0, int &c0, int &r1, int &c1) const {
  m_imp->cells.getSelectedCells(r0, c0, r1, c1);
}

// ---- the left button ----

bool TXshCellViewer22::pressKeyframeZone(const TMouseEvent &e, int row, int col, int xin) {
  // Returns true when the press has been dealt with; false lets leftButtonDown go on to the cell
  // zones. The order is key, cycle button, ease handle, then the rest of the strip.
  TXsheet *sheet = getCurrentXsheet();
  TXshColumn *column = col >= 0 ? sheet->getColumn(col) : nullptr;
  // A sound column's strip is its scrub zone.
  if (col >= 0 && (xin < 50 || (column && column->getSoundColumn()))) return col >= 0 && xin >= 50;
  TPegbarId id = col < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(col);
  TPegbar *pegbar = sheet->findPegbar(id);
  XshKeyFrameSelection &keys = m_imp->keys;
  // An empty range to start with, so that first and last are defined even for a column without a
  // pegbar.
  int first = 0, last = -1;
  bool hasKeys = pegbar && pegbar->getKeyframeRange(first, last);
  if (hasKeys && pegbar->isKeyframe(row)) {
    // Shift toggles this one key and leaves the others alone. A plain press on a key that is
    // already selected keeps the whole selection, so that a group can be dragged; on any other key
    // it selects just that one.
    if (e.m_buttons & TMouseEvent::ShiftKey) {
      if (keys.isSelected(row, col))
        keys.unselect(row, col);
      else
        keys.select(row, col);
    } else if (!keys.isSelected(row, col)) {
      keys.selectNone();
      keys.select(row, col);
    }
    TSelection::makeCurrent(&keys);
    m_imp->tool = std::make_unique<KeyFrameMoverTool>(this, row, col);
    invalidate();
    return true;
  }
  if (hasKeys && row == last + 1 && first < last) {
    pegbar->enableCycle(!pegbar->isCycleEnabled());
    notifyKeyframesEdited();
    invalidate();
    return true;
  }
  int k0, k1, h0, h1;
  double e0, e1;
  if (hasKeys && first < row && row < last && pegbar->getKeyframeSpan(row, k0, e0, k1, e1) &&
      computeEaseHandles(k0, k1, e0, e1, h0, h1) && (row == h0 || row == h1)) {
    // The first handle sets the first key's ease-out, the second the second
    // key's ease-in.
    m_imp->tool = std::make_unique<KeyFrameHandleMoverTool>(this, row, col, id, row == h0 ? k0 : k1, row == h0);
    return true;
  }
  // Between two keys the strip of a column swallows the press, so that no cell selection starts
  // there. Outside the keys the next line lets the press through to the cells.
  if (hasKeys && first < row && row < last && col >= 0) return true;
  if (col >= 0) return false;
  // Only the camera column gets this far. It has no cells, so a press selects the row itself, key
  // or not, under column -1.
  keys.selectNone();
  keys.select(row, -1);
  TSelection::makeCurrent(&keys);
  invalidate();
  return true;
}

void TXshCellViewer22::leftButtonDown(const TMouseEvent &e) {
  // Drops a tool left from a press whose release never arrived; it is destroyed without its
  // release() being called.
  m_imp->tool.reset();
  TPoint p = toContent(e.m_pos);
  // A press above the first row counts as row 0.
  int row = std::max(0, rowAt(p.y)), col = columnAt(p.x);
  int xin = p.x - columnX(col);
  TXshColumn *column = col >= 0 ? getCurrentXsheet()->getColumn(col) : nullptr;
  if (xin >= 50 && column && column->getSoundColumn()) {
    // The scrub strip of a sound column.
    m_imp->cells.selectNone();
    invalidate();
    m_imp->tool = std::make_unique<SoundScrubTool>(this, row, col, column);
    return;
  }
  // The strip is tried before the cell zones. What follows may index cells, so the camera column
  // must have left by then.
  if ((col < 0 || xin >= 50) && pressKeyframeZone(e, row, col, xin)) return;
  if (col < 0) return;
  XshCellSelection &cells = m_imp->cells;
  int r0, c0, r1, c1;
  cells.getSelectedCells(r0, c0, r1, c1);
  // Tested before the band because the two overlap: for xin from 3 to 5 in the row under the
  // selection, the grip wins.
  if (!cells.isEmpty() && col == c1 && row == r1 + 1 && 2 < xin && xin < 20) {
    // The grip under the selection.
    m_imp->tool = std::make_unique<LevelExtenderTool>(this, row, col);
    return;
  }
  int runR0, runR1;
  // Pressing the band of an unselected cell first selects the run of rows that getLevelRange
  // gives. On a selected cell the selection stays as it is, so that a larger block can be moved in
  // one go.
  if (xin < 6 && column && !column->isCellEmpty(row)) {
    // The band: the block moves.
    if (!cells.isCellSelected(row, col) && column->getLevelRange(row, runR0, runR1))
      cells.selectCells(runR0, col, runR1, col);
    TSelection::makeCurrent(&cells);
    m_imp->tool = std::make_unique<LevelMoverTool>(this, row, col);
    invalidate();
    return;
  }
  m_imp->tool = std::make_unique<SelectionTool>(this, row, col, (e.m_buttons & TMouseEvent::ShiftKey) != 0);
}

void TXshCellViewer22::leftButtonDrag(const TMouseEvent &e) {
  const TPoint &q = e.m_pos;
  if (0 <= q.x && q.x < getLx() && 0 <= q.y && q.y < getLy()) {
    // The pointer is back inside, so the timer returns to whatever autopanning had interrupted.
    if (isAutopanning()) {
      stopAutopanning();
      resumeTimer();
    }
    dragAt(toContent(q));
  } else if (!m_imp->dropped.isLoading()) {
    // Beyond an edge the sheet scrolls; the toolkit then calls
    // autopanningDrag.
    startAutopanning();
  }
}

// The pointer may rest while the sheet scrolls beneath it, so its position is converted again on
// each call and the tool sees a new content point.
void TXshCellViewer22::autopanningDrag(const TPoint &pos) { dragAt(toContent(pos)); }

void TXshCellViewer22::dragAt(const TPoint &p) {
  if (m_imp->tool) m_imp->tool->drag(p);
}

void TXshCellViewer22::leftButtonUp(const TMouseEvent &e) {
  if (isAutopanning()) {
    stopAutopanning();
    resumeTimer();
  }
  // The tool is moved out before its release runs, so the viewer holds no drag during that call,
  // and the tool is destroyed when the block ends.
  if (std::unique_ptr<DragTool> tool = std::move(m_imp->tool)) tool->release(toContent(e.m_pos));
}

// The cell menu: clipboard and insert, the timing commands over a level
// cell, and the way back to the parent sheet inside a child sheet.
void TXshCellViewer22::rightButtonDown(const TMouseEvent &e) {
  // A press whose release never came leaves its menu behind; it is freed here before a new one
  // takes its place.
  delete m_imp->pendingMenu;
  m_imp->pendingMenu = nullptr;
  TPoint p = toContent(e.m_pos);
  int row = rowAt(p.y), col = columnAt(p.x);
  if (row < 0) return;
  if (col < 0 || p.x - columnX(col) >= columnWidth - 10) {
    rightPressKeyframeZone(row, col);
    return;
  }
  XshCellSelection &cells = m_imp->cells;
  // A right press inside the selection keeps it, so the commands apply to the whole block;
  // outside, the one cell under the pointer is selected first.
  if (!cells.isCellSelected(row, col)) cells.selectCell(row, col);
  TSelection::makeCurrent(&cells);
  invalidate();
  auto *menu = new TContextMenu(this);
  for (const char *name : {"MI_Cut", "MI_Copy", "MI_Paste", "MI_Clear", "MI_Insert"}) menu->addCommand(name);
  TXshColumn *column = getCurrentXsheet()->getColumn(col);
  // The timing commands are offered only over a filled cell of a level column.
  if (column && column->getLevelColumn() && !getCurrentXsheet()->getCell(row, col).isEmpty()) {
    menu->addSeparator();
    for (const char *name : {"MI_Reverse", "MI_Swing", "MI_Step2", "MI_Step3", "MI_Each2", "MI_Each3"})
      menu->addCommand(name);
    menu->addSeparator();
    menu->addCommand("MI_CloneLevel");
    menu->addCommand("MI_SetKeyframes");
  }
  if (TApplication::instance()->getScene().getChildDepth() != 0) {
    menu->addSeparator();
    menu->addCommand("MI_CloseChild");
  }
  m_imp->pendingMenu = menu;
}

// Keys get the clipboard menu, a span between keys the transition menu.
void TXshCellViewer22::rightPressKeyframeZone(int row, int col) {
  TPegbarId id = col < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(col);
  TPegbar *pegbar = getCurrentXsheet()->findPegbar(id);
  XshKeyFrameSelection &keys = m_imp->keys;
  if (pegbar && pegbar->isKeyframe(row)) {
    // As with the left button, a key that is already selected keeps its group, so the menu can
    // work on several keys.
    if (!keys.isSelected(row, col)) {
      keys.selectNone();
      keys.select(row, col);
    }
    TSelection::makeCurrent(&keys);
    invalidate();
    m_imp->pendingMenu = new KeyFrameContextMenu(this);
    return;
  }
  // A camera row without a key is selected first, which gives the commands of this menu a row to
  // work on. Paste is offered only when the clipboard holds keyframes.
  if (col < 0) {
    keys.selectNone();
    keys.select(row, -1);
    TSelection::makeCurrent(&keys);
    invalidate();
    auto *menu = new TContextMenu(this);
    menu->addCommand("MI_SetKeyframes");
    if (XshKeyFrameSelection::isKeyFrameData(getClipboardData())) menu->addCommand("MI_Paste");
    m_imp->pendingMenu = menu;
    return;
  }
  int k0, k1;
  double e0, e1;
  // Outside a span between keys no menu is made, and the release then opens nothing.
  if (pegbar && pegbar->getKeyframeSpan(row, k0, e0, k1, e1))
    m_imp->pendingMenu = new TransitionContextMenu(this, id, k0, k1);
}

void TXshCellViewer22::rightButtonUp(const TMouseEvent &e) {
  TContextMenu *menu = m_imp->pendingMenu;
  // Cleared before the menu opens, so that neither the next press nor the destructor deletes a
  // menu that has been handed over.
  m_imp->pendingMenu = nullptr;
  if (menu) TContextMenu::open(menu, e.m_pos);
}

void TXshCellViewer22::keyDown(int key, unsigned long, const TPoint &) {
  TApplication *app = TApplication::instance();
  if (key == KeyUp)
    app->goToPrevFrame();
  else if (key == KeyDown)
    app->goToNextFrame();
  else
    return;
  invalidate();
}

void TXshCellViewer22::scrollTo(const TPoint &p) {
  if (TXshScrollManager *manager = getScrollManager()) manager->scrollTo(p);
}

// ---- the timer, sound scrub and playback ----

void TXshCellViewer22::onTimer(int ms) {
  // Only one job is served per tick. While autopanning runs no file is loaded, and while files are
  // loading the playback gets no tick; the waiting job goes on once the one before it has ended.
  // With nothing left to do the timer stops.
  if (isAutopanning())
    TScrollView::onTimer(ms);
  else if (m_imp->dropped.isLoading())
    loadNextFile();
  else if (!m_imp->playback.isPlaying() || !m_imp->playback.tick())
    stopTimer();
}

void TXshCellViewer22::resumeTimer() {
  // Takes the timer up again after autopanning, with the period of the job that comes next: 5 ms
  // while files are queued, 10 ms for playback. With neither, no timer is started.
  if (m_imp->dropped.isLoading())
    startTimer(5);
  else if (m_imp->playback.isPlaying())
    startTimer(10);
}

void TXshCellViewer22::setScrubRange(int row, int pressRow, int column) {
  // The column of the first call stays in force until clearScrubRange(), even when the pointer
  // wanders into another column.
  int col = m_scrubColumn < 0 ? column : m_scrubColumn;
  // The rows are put in order, so dragging upwards works too: a press at row 8 and a pointer at
  // row 5 give rows 5 to 8.
  int r0 = std::min(row, pressRow), r1 = std::max(row, pressRow);
  if (col == m_scrubColumn && r0 == m_scrubR0 && r1 == m_scrubR1) return;
  m_scrubColumn = col, m_scrubR0 = r0, m_scrubR1 = r1;
  invalidate();
}

// A column of -1 means that no range is set. This does not ask for a repaint by itself.
void TXshCellViewer22::clearScrubRange() { m_scrubColumn = m_scrubR0 = m_scrubR1 = -1; }

bool TXshCellViewer22::isScrubbed(int row, int column) const {
  return m_scrubColumn >= 0 && column == m_scrubColumn && m_scrubR0 <= row && row <= m_scrubR1;
}

void TXshCellViewer22::playRows(int r0, int r1) {
  m_imp->playback.start(r0, r1);
  // If the timer is busy with autopanning or loading, playback waits; resumeTimer() or
  // loadNextFile() starts the timer for it later.
  if (!isAutopanning() && !m_imp->dropped.isLoading()) startTimer(10);
}

bool TXshCellViewer22::isPlaying() const { return m_imp->playback.isPlaying(); }

void TXshCellViewer22::setPlaybackClock(std::unique_ptr<XshPlaybackClock> clock) {
  m_imp->playback.setClock(std::move(clock));
}

// ---- drops ----

const std::vector<TFilePath> &TXshCellViewer22::getPendingFiles() const { return m_imp->dropped.getFiles(); }
bool TXshCellViewer22::isLoadingFiles() const { return m_imp->dropped.isLoading(); }

// A new drag leaves the files of an earlier drop queued: they were
// accepted, and dropping them silently would lose them.
bool TXshCellViewer22::onDragEnter(const Event &event) {
  m_imp->dropAccepted = XshCellDrop::acceptsDrag(event.m_data);
  return m_imp->dropAccepted;
}

bool TXshCellViewer22::onDragOver(const Event &) { return m_imp->dropAccepted; }

void TXshCellViewer22::onDragLeave() { m_imp->dropAccepted = false; }

bool TXshCellViewer22::onDragDrop(const Event &event) {
  TPoint p = toContent(event.m_pos);
  int row = std::max(0, rowAt(p.y)), col = columnAt(p.x);
  // Text is placed at once at the cell under the pointer. Files are only queued, and the timer
  // loads them later, so the drop position plays no part for them.
  if (const auto *text = dynamic_cast<const TTextData *>(event.m_data))
    return XshCellDrop::dropText(this, text->getText(), row, col);
  const auto *list = dynamic_cast<const TFilePathListData *>(event.m_data);
  if (!list) return false;
  int queued = m_imp->dropped.add(list->getFilePaths());
  if (!m_imp->dropped.isLoading()) return false;
  // onTimer serves autopanning first, so it has to end or the queued files would wait for it.
  stopAutopanning();
  startTimer(5);
  // True only if this drop added something, even when files of an earlier drop are still loading.
  return queued > 0;
}

// One dropped file a tick; once the queue is empty the timer stops, unless
// scrubbed rows are still playing.
void TXshCellViewer22::loadNextFile() {
  if (m_imp->dropped.loadNext()) return;
  if (m_imp->playback.isPlaying())
    startTimer(10);
  else
    stopTimer();
}

// ---- painting ----

void TXshCellViewer22::setCellRect(PaintRecord &rec, int row) const {
  rec.row = row;
  int top = getLy();
  // The rectangle leaves out the grid lines: row 0 runs from top - rowHeight + 1 to top - 1, and
  // the line at top - rowHeight belongs to its lower edge.
  int y0 = top - rowHeight * (row + 1) + 1, y1 = top - rowHeight * row - 1;
  rec.cell = rec.col < 0 ? TRect(0, y0, columnOrigin - 1, y1) : TRect(columnX(rec.col) + 1, y0, columnX(rec.col) + 59, y1);
}

void TXshCellViewer22::drawGridLines(const PaintRecord &rec, bool light) {
  const TRect &r = rec.cell;
  bool inRows = rec.r0 <= rec.row && rec.row <= rec.r1;
  // A cell draws only its left and lower lines. The right border of the selection is therefore the
  // left line of column c1 + 1.
  if (inRows && (rec.col == rec.c0 || rec.col == rec.c1 + 1))
    setColor(TWidget::Black);
  else
    setColor(light ? QkConsts::Gray210 : QkConsts::Gray150);
  drawLine(TPoint(r.x0 - 1, r.y0 - 1), TPoint(r.x0 - 1, r.y1));
  bool inCols = rec.c0 <= rec.col && rec.col <= rec.c1;
  // In the same way the upper border of the selection is the lower line of row r0 - 1, so that row
  // has to draw it.
  setColor(inCols && (rec.row == rec.r1 || rec.row == rec.r0 - 1) ? TWidget::Black : QkConsts::Gray210);
  drawLine(TPoint(r.x0, r.y0 - 1), TPoint(r.x1, r.y0 - 1));
}

void TXshCellViewer22::drawBand(const PaintRecord &rec, const TGuiColor &band, const TGuiColor &body,
                                bool continues) {
  const TRect &r = rec.cell;
  // The level goes on in the next row, so the band is a plain bar. It reaches one pixel above the
  // cell, over the grid line, which joins it to the band of the row above.
  if (continues) {
    setColor(band);
    fillRect(r.x0, r.y0, r.x0 + 4, r.y1 + 1);
    return;
  }
  // At the end of a level the lower right corner of the band is cut off at a slant, and the
  // triangle left over takes the colour of the body.
  TPoint poly[] = {TPoint(r.x0, r.y0), TPoint(r.x0, r.y1 + 1), TPoint(r.x0 + 4, r.y1 + 1), TPoint(r.x0 + 4, r.y0 + 6)};
  fillPolygon(band, band, poly, 4);
  TPoint tri[] = {TPoint(r.x0, r.y0), TPoint(r.x0 + 4, r.y0 + 6), TPoint(r.x0 + 4, r.y0)};
  fillPolygon(body, body, tri, 3);
}

// Empty cells away from the selection's borders, all visible rows at once:
// a white fill under light grid lines.
void TXshCellViewer22::drawPlainRows(const PaintRecord &rec) {
  int x0 = columnX(rec.col) + 1, x1 = x0 + columnWidth - 2, top = getLy();
  setColor(TWidget::White);
  fillRect(x0, rec.clipY0, x1, rec.clipY1);
  setColor(QkConsts::Gray210);
  drawLine(TPoint(x0 - 1, rec.clipY0), TPoint(x0 - 1, rec.clipY1));
  for (int row = rec.firstRow; row <= rec.lastRow; ++row) {
    int y = top - rowHeight * (row + 1);
    drawLine(TPoint(x0, y), TPoint(x1, y));
  }
}

bool TXshCellViewer22::touchesSelection(const PaintRecord &rec) const {
  // Column c1 + 1 counts as touching because its left line is the right border of the selection. A
  // range with r0 > r1 stands for no selection.
  return rec.r0 <= rec.r1 && rec.c0 <= rec.col && rec.col <= rec.c1 + 1;
}

void TXshCellViewer22::drawEmptyColumn(PaintRecord &rec) {
  bool plain = !touchesSelection(rec);
  if (plain) drawPlainRows(rec);
  for (int row = rec.firstRow; row <= rec.lastRow; ++row) {
    setCellRect(rec, row);
    if (!plain) {
      drawGridLines(rec, true);
      setColor(TWidget::White);
      fillRect(rec.cell);
    }
    if (rec.hasKeys) drawKeyframeStrip(rec);
  }
}

void TXshCellViewer22::drawLevelColumn(PaintRecord &rec) {
  TXsheet *sheet = getCurrentXsheet();
  // The row above the visible part is read first, so that a partial repaint still knows whether
  // its first cell continues a held frame. Row 0 compares with an empty cell.
  TXshCell prev = rec.firstRow > 0 ? sheet->getCell(rec.firstRow - 1, rec.col) : TXshCell();
  bool plain = !touchesSelection(rec);
  if (plain) drawPlainRows(rec);
  for (int row = rec.firstRow; row <= rec.lastRow; ++row) {
    setCellRect(rec, row);
    const TRect &r = rec.cell;
    TXshCell cell = sheet->getCell(row, rec.col);
    if (cell.isEmpty()) {
      // drawPlainRows has already painted this cell white with its lines, so only the keyframe
      // strip is left to add.
      if (plain) {
        if (rec.hasKeys) drawKeyframeStrip(rec);
        prev = cell;
        continue;
      }
      drawGridLines(rec, true);
      setColor(TWidget::White);
      fillRect(r);
    } else {
      bool selected = rec.r0 <= row && row <= rec.r1 && rec.c0 <= rec.col && rec.col <= rec.c1;
      // A cell with the same level and frame as the one above is held: it shows a dotted line
      // instead of repeating the name.
      bool held = prev.getLevel() == cell.getLevel() && prev.getFrameId() == cell.getFrameId();
      drawGridLines(rec, held);
      setColor(LevelColor, selected ? 2 : 0);
      fillRect(r.x0 + 5, r.y0, r.x1, r.y1);
      if (held) {
        setColor(TWidget::Black);
        drawDottedLine(TPoint(r.x0 + 29, r.y0 + 1), TPoint(r.x0 + 29, r.y1));
      } else {
        std::wstring text = cell.getLevel()->getName();
        int n = cell.getFrameId().getNumber();
        // Frame numbers -1 and -2 are not printed, and such a cell shows the level name alone.
        if (n != -1 && n != -2) text += L" " + std::to_wstring(n);
        // The label turns red when the cell yields no image.
        setColor(cell.getImage() ? TWidget::Black : QkConsts::Red);
        drawText(TPoint(r.x0 + 8, r.y0), text);
      }
      // Only the level is compared here, not the frame, so the band runs on through different
      // frames of one level and ends where the level changes.
      const TXshCell &next = sheet->getCell(row + 1, rec.col);
      drawBand(rec, LevelBandColor, LevelColor, next.getLevel() == cell.getLevel());
    }
    if (rec.hasKeys) drawKeyframeStrip(rec);
    // The grip lies in the row below the selection. It is drawn after that row's own cell and
    // strip, which would otherwise paint over it.
    if (rec.col == rec.c1 && row == rec.r1 + 1) drawGrip(rec);
    prev = cell;
  }
}

void TXshCellViewer22::drawGrip(const PaintRecord &rec) {
  const TRect &r = rec.cell;
  // The grip continues the look of the cell above it: the level colour when the lower right cell
  // of the selection is filled, white when it is empty.
  bool level = !getCurrentXsheet()->getCell(rec.r1, rec.col).isEmpty();
  setColor(level ? LevelColor : TWidget::White, level ? 2 : 0);
  fillRect(r.x0 + 7, r.y1 - 5, r.x0 + 16, r.y1);
  drawLine(TPoint(r.x0 + 8, r.y1 - 6), TPoint(r.x0 + 15, r.y1 - 6));
  setColor(TWidget::Black);
  drawLine(TPoint(r.x0 + 6, r.y1 - 5), TPoint(r.x0 + 6, r.y1));
  drawLine(TPoint(r.x0 + 17, r.y1 - 5), TPoint(r.x0 + 17, r.y1));
  // Rectangles with equal corners paint single pixels; these two round off the upper corners of
  // the outline.
  fillRect(r.x0 + 7, r.y1 - 6, r.x0 + 7, r.y1 - 6);
  fillRect(r.x0 + 16, r.y1 - 6, r.x0 + 16, r.y1 - 6);
  drawLine(TPoint(r.x0 + 8, r.y1 - 7), TPoint(r.x0 + 15, r.y1 - 7));
}

void TXshCellViewer22::drawChildColumn(PaintRecord &rec, TXshColumn *column) {
  int start = 0, end = -1;
  column->getRange(start, end);
  for (int row = rec.firstRow; row <= rec.lastRow; ++row) {
    setCellRect(rec, row);
    const TRect &r = rec.cell;
    if (row < start || row > end) {
      drawGridLines(rec, true);
      setColor(QkConsts::Gray240);
      fillRect(r);
    } else {
      setColor(ChildColor);
      // The fill starts one pixel lower than the cell and covers the grid line, so the rows of the
      // child merge into one block. That also hides the selection's lines, which is why a second
      // pass redraws them.
      fillRect(r.x0 + 5, r.y0 - 1, r.x1, r.y1);
      setColor(ChildBandColor);
      fillRect(r.x0, r.y0 - 1, r.x0 + 4, r.y1);
      setColor(QkConsts::Gray150);
      drawLine(TPoint(r.x0 - 1, r.y0 - 1), TPoint(r.x0 - 1, r.y1));
    }
    if (rec.hasKeys) drawKeyframeStrip(rec);
  }
  // The selection's borders again over the block.
  for (int row = rec.firstRow; row <= rec.lastRow; ++row) {
    setCellRect(rec, row);
    const TRect &r = rec.cell;
    setColor(TWidget::Black);
    if (rec.r0 <= row && row <= rec.r1 && (rec.col == rec.c0 || rec.col == rec.c1 + 1))
      drawLine(TPoint(r.x0 - 1, r.y0 - 1), TPoint(r.x0 - 1, r.y1));
    if (rec.c0 <= rec.col && rec.col <= rec.c1 && (row == rec.r1 || row == rec.r0 - 1))
      drawLine(TPoint(r.x0, r.y0 - 1), TPoint(r.x1, r.y0 - 1));
  }
}

void TXshCellViewer22::drawSoundColumn(PaintRecord &rec, TXshSoundColumn *sound) {
  int x0 = columnX(rec.col) + 1, x1 = columnX(rec.col) + 59;
  // The rate is set on each paint, so a changed scene rate is in force before the row and waveform
  // counts are read below.
  sound->setFrameRate(TApplication::instance()->getScene().getProperties()->getFps());
  if (!sound->getSoundTrack()) {
    setColor(TWidget::White);
    fillRect(x0, rec.clipY0, x1, rec.clipY1);
    return;
  }
  int top = getLy();
  // A silent track has rows but no waveform points.
  int f = sound->getFirstRow(), n = std::max(sound->getWaveformPointCount() / rowHeight, sound->getRowCount());
  // The waveform has one point per pixel line, so its count divided by the row height gives rows.
  // A sound with f = 2 and n = 3 reaches from top - 2 * rowHeight down to top - 5 * rowHeight.
  int soundY0 = top - rowHeight * (f + n), soundY1 = top - rowHeight * f;
  // The part of the sound inside the clip; vy0 > vy1 means that none of it is visible.
  int vy0 = std::max(soundY0, rec.clipY0), vy1 = std::min(soundY1, rec.clipY1);
  // Below and above the sound.
  setColor(TWidget::White);
  if (rec.clipY0 < soundY0) fillRect(x0, rec.clipY0, x1, std::min(soundY0 - 1, rec.clipY1));
  if (rec.clipY1 > soundY1) fillRect(x0, std::max(soundY1 + 1, rec.clipY0), x1, rec.clipY1);
  int selBottom = top - rowHeight * (rec.r1 + 1), selTop = top - rowHeight * rec.r0;
  bool colSelected = !(rec.r1 < rec.r0) && columnX(rec.c0) <= x0 + 5 && x0 + 5 <= columnX(rec.c1 + 1);
  if (vy0 <= vy1) {
    // Band, with the bevel on the sound's last row.
    setColor(SoundBandColor);
    fillRect(x0, vy0, x0 + 4, vy1);
    // The bevel is drawn only when the sound's lowest line is inside the clip. A copy of the
    // record carries its rectangle, so the caller's cell stays unchanged.
    if (vy0 == soundY0) {
      PaintRecord end = rec;
      end.cell = TRect(x0, soundY0, x1, soundY0 + rowHeight - 1);
      setColor(SoundColor);
      fillRect(x0, soundY0, x0 + 4, soundY0 + rowHeight - 1);
      drawBand(end, SoundBandColor, SoundColor, false);
    }
    // Drawn layer by layer, so that each colour goes out in one fill: bodies, strips, waveform, borders.
    int offset = soundY1 - vy1;
    int count = sound->getWaveformPointCount();
    std::pair<double, double> p(0, 0);
    int prevLow = 0, prevHigh = 0;
    // Starts from the point just above the visible part, so that the curve joins what is already
    // on screen there. At the top of the sound it starts from silence.
    if (offset > 0 && offset - 1 < count) sound->getWaveformPoint(offset - 1, p);
    waveformX(x0, x1, p.first, p.second, prevLow, prevHigh);
    // One pixel line of the sound. Each low and high pair spans from the x of the line above to
    // the x of this one, which keeps the curve connected where the volume jumps.
    struct Row {
      int y, low0, low1, high0, high1;
      bool inSel, border, scrubbed;
    };
    std::vector<Row> rows;
    rows.reserve(vy1 - vy0 + 1);
    for (int y = vy1, i = offset; y >= vy0; --y, ++i) {
      p = {0, 0};
      if (i < count) sound->getWaveformPoint(i, p);
      int lowX, highX;
      waveformX(x0, x1, p.first, p.second, lowX, highX);
      bool inSel = colSelected && selBottom <= y && y <= selTop;
      // The line is turned back into a row for the scrub test: y from top - 1 down to top -
      // rowHeight gives row 0.
      rows.push_back({y, std::min(prevLow, lowX), std::max(prevLow, lowX), std::min(prevHigh, highX),
                      std::max(prevHigh, highX), inSel, inSel && (y == selBottom || y == selTop),
                      isScrubbed((top - 1 - y) / rowHeight, rec.col)});
      prevLow = lowX, prevHigh = highX;
    }
    auto strips = [&](const TGuiColor &color, auto &&wanted) {
      setColor(color);
      for (const Row &r : rows)
        if (!r.border && wanted(r)) drawLine(TPoint(x1 - 5, r.y), TPoint(x1, r.y));
    };
    for (bool sel : {false, true}) {
      setColor(sel ? SoundSelectedColor : SoundColor);
      for (const Row &r : rows)
        if (!r.border && r.inSel == sel) drawLine(TPoint(x0 + 5, r.y), TPoint(x1, r.y));
    }
    // The strip is striped by odd and even lines. Scrubbed rows take grey on odd and the bright
    // colour on even lines; the others take the waveform colour on odd lines and keep the body
    // colour on even ones.
    strips(QkConsts::Gray150, [](const Row &r) { return (r.y & 1) && r.scrubbed; });
    strips(SoundSelectedColor, [](const Row &r) { return !(r.y & 1) && r.scrubbed; });
    strips(WaveformColor, [](const Row &r) { return (r.y & 1) && !r.scrubbed; });
    // No colour is set here: the last strips() call has left the waveform colour in place, so it
    // must stay the last of the three, even when it draws nothing.
    for (const Row &r : rows) {
      if (r.border) continue;
      drawLine(TPoint(r.low0, r.y), TPoint(r.low1, r.y));
      drawLine(TPoint(r.high0, r.y), TPoint(r.high1, r.y));
    }
    setColor(TWidget::Black);
    for (const Row &r : rows)
      if (r.border) drawLine(TPoint(x0 + 5, r.y), TPoint(x1, r.y));
  }
  // Left edge, black along the selection's side borders.
  bool border = columnX(rec.c0) == x0 - 1 || columnX(rec.c1 + 1) == x0 - 1;
  setColor(QkConsts::Gray210);
  drawLine(TPoint(x0 - 1, rec.clipY0), TPoint(x0 - 1, rec.clipY1));
  if (border && rec.r0 <= rec.r1) {
    setColor(TWidget::Black);
    // Both ends are cut to the clip, since the selection may reach beyond the part being painted.
    drawLine(TPoint(x0 - 1, std::max(selBottom, rec.clipY0)), TPoint(x0 - 1, std::min(selTop, rec.clipY1)));
  }
  if (colSelected) {
    setColor(TWidget::Black);
    // The selection's upper and lower borders within the visible sound were drawn with its lines;
    // this adds those that fall on the white area above or below it.
    for (int y : {selBottom, selTop})
      if ((y < vy0 || y > vy1) && rec.clipY0 <= y && y <= rec.clipY1) drawLine(TPoint(x0, y), TPoint(x1, y));
  }
}

void TXshCellViewer22::drawCameraColumn(PaintRecord &rec) {
  for (int row = rec.firstRow; row <= rec.lastRow; ++row) {
    setCellRect(rec, row);
    const TRect &r = rec.cell;
    drawGridLines(rec, true);
    setColor(TWidget::White);
    fillRect(r);
    // A selected row without a key gets a grey inset. A row with a key shows its selection in the
    // key symbol instead.
    if (!(rec.hasKeys && rec.pegbar->isKeyframe(row)) && m_imp->keys.isSelected(row, -1)) {
      setColor(QkConsts::Gray210);
      fillRect(r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1);
    }
    if (rec.hasKeys) drawKeyframeStrip(rec);
  }
}

void TXshCellViewer22::drawKeyframeStrip(const PaintRecord &rec) {
  const TRect &r = rec.cell;
  int row = rec.row, x1 = r.x1;
  int first = rec.firstKey, last = rec.lastKey;
  auto pixel = [this](int x, int y) { fillRect(x, y, x, y); };
  // The pegbar is used unchecked: the callers come here only when hasKeys is set, which needs a
  // pegbar with at least one key.
  if (rec.pegbar->isKeyframe(row)) {
    setColor(m_imp->keys.isSelected(row, rec.col) ? QkConsts::VembaHighlightColor : TWidget::White);
    fillRect(x1 - 9, r.y0, x1 - 1, r.y1);
    setColor(TWidget::Black);
    drawRect(x1 - 10, r.y0 - 1, x1, r.y1 + 1);
    // The key: a ring on top, a shaft with two teeth below.
    int cx = x1 - 5, ty = r.y1 - 1;
    drawRect(cx - 2, ty - 3, cx + 1, ty);
    drawLine(TPoint(cx - 1, ty - 4), TPoint(cx - 1, r.y0 + 1));
    drawLine(TPoint(cx, ty - 4), TPoint(cx, r.y0 + 1));
    pixel(cx + 1, r.y0 + 1);
    pixel(cx + 1, r.y0 + 3);
    return;
  }
  int k0, k1;
  double e0, e1;
  if (rec.pegbar && rec.pegbar->getKeyframeSpan(row, k0, e0, k1, e1)) {
    setColor(TWidget::Black);
    // The line runs one pixel past the cell at both ends, so that the lines of neighbouring rows
    // join up.
    drawLine(TPoint(x1 - 5, r.y0 - 1), TPoint(x1 - 5, r.y1 + 1));
    int h0, h1;
    // The handle of the first key is a triangle pointing down and that of the second points up, so
    // they face each other along the span. Short spans get the line alone.
    if (computeEaseHandles(k0, k1, e0, e1, h0, h1)) {
      if (row == h0) {
        TPoint t[] = {TPoint(x1 - 5, r.y1 - 5), TPoint(x1 - 9, r.y1 - 1), TPoint(x1 - 1, r.y1 - 1)};
        fillPolygon(QkConsts::Gray210, TWidget::Black, t, 3);
      }
      if (row == h1) {
        TPoint t[] = {TPoint(x1 - 5, r.y0 + 5), TPoint(x1 - 9, r.y0 + 1), TPoint(x1 - 1, r.y0 + 1)};
        fillPolygon(QkConsts::Gray210, TWidget::Black, t, 3);
      }
    }
  } else if (first < row && row < last) {
    // Between the first and last key but without a span, the line is drawn with no handles.
    setColor(TWidget::Black);
    drawLine(TPoint(x1 - 5, r.y0 - 1), TPoint(x1 - 5, r.y1 + 1));
  } else if (row == last + 1 && first != last) {
    // The cycle button, in the same cell where pressKeyframeZone tests for a press.
    setColor(TWidget::White);
    fillRect(x1 - 9, r.y0 + 2, x1 - 1, r.y1);
    setColor(TWidget::Black);
    drawRect(x1 - 10, r.y0 + 1, x1, r.y1 + 1);
    // A loop arrow: a ring open at the top right, its head pointing left.
    drawLine(TPoint(x1 - 7, r.y0 + 4), TPoint(x1 - 7, r.y1 - 3));
    drawLine(TPoint(x1 - 3, r.y0 + 4), TPoint(x1 - 3, r.y1 - 3));
    drawLine(TPoint(x1 - 6, r.y0 + 3), TPoint(x1 - 4, r.y0 + 3));
    drawLine(TPoint(x1 - 6, r.y1 - 2), TPoint(x1 - 5, r.y1 - 2));
    pixel(x1 - 4, r.y1 - 1);
    pixel(x1 - 4, r.y1 - 3);
  } else if (row > last + 1 && rec.pegbar && rec.pegbar->isCycleEnabled()) {
    setColor(TWidget::Black);
    for (int y = r.y0 - 1; y <= r.y1 + 1; ++y) {
      // A zigzag with a period of six pixels: phases 0 to 5 give the offsets -1, 0, 1, 1, 0, -1.
      // The phase starts again at the lower line of each row.
      int phase = (y - r.y0 + 1) % 6;
      int dx = phase < 3 ? phase - 1 : 4 - phase;
      pixel(x1 - 5 + dx, y);
    }
  }
}

void TXshCellViewer22::repaint() {
  TRect clip = contentClip();
  if (clip.isEmpty()) return;
  int top = getLy();
  PaintRecord rec;
  // The upper edge of the clip gives the first row and the lower edge the last: y = top - 1 is row
  // 0, and y = top - rowHeight - 1 is row 1. A clip reaching above the content still starts at row
  // 0.
  rec.firstRow = std::max(0, (top - clip.y1 - 1) / rowHeight);
  rec.lastRow = (top - clip.y0 - 1) / rowHeight;
  rec.clipY0 = clip.y0, rec.clipY1 = clip.y1;
  int firstCol = columnAt(clip.x0), lastCol = columnAt(clip.x1);
  // Read once for the whole repaint, so that the columns draw their borders from the same range.
  m_imp->cells.getSelectedCells(rec.r0, rec.c0, rec.r1, rec.c1);
  TXsheet *sheet = getCurrentXsheet();
  auto readKeys = [&rec](TPegbar *pegbar) {
    rec.pegbar = pegbar;
    // firstKey and lastKey mean something only when hasKeys is true, so the strip must not be
    // drawn without it.
    rec.hasKeys = pegbar && pegbar->getKeyframeRange(rec.firstKey, rec.lastKey);
  };
  if (firstCol < 0 && lastCol >= -1) {
    rec.col = -1;
    readKeys(sheet->findPegbar(TPegbarId::CameraId));
    drawCameraColumn(rec);
  }
  for (int c = std::max(firstCol, 0); c <= lastCol; ++c) {
    rec.col = c;
    readKeys(sheet->findPegbar(TPegbarId::getColumnId(c)));
    TXshColumn *column = sheet->getColumn(c);
    // A column that exists but holds nothing is drawn like a missing one, whatever its kind, so
    // the branches after this one deal with filled columns.
    if (!column || column->isEmpty()) {
      drawEmptyColumn(rec);
    } else if (column->getLevelColumn()) {
      drawLevelColumn(rec);
    } else if (TXshSoundColumn *sound = column->getSoundColumn()) {
      drawSoundColumn(rec, sound);
    } else if (column->getChildColumn()) {
      drawChildColumn(rec, column);
    } else {
      // A column of no known kind shows as a solid red block.
      setColor(QkConsts::Red);
      fillRect(columnX(c), clip.y0, columnX(c) + columnWidth - 1, clip.y1);
    }
  }
}
