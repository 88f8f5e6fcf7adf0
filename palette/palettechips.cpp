/*
 * Lays out one page's styles as a wrapped grid, paints it and turns clicks into a current style.
 * configureNotify derives the number of columns from the panel's width; getChipRect, hitTest,
 * getContentHeight and repaint rely on the same columns and pitch, so a change to the geometry
 * must reach each of them. Index getChipCount() stands for the new-style chip. Clicks go through
 * hitTest to selectChip or addNewStyle, which set the panel's own style id, then the application's
 * and, where wanted, the selection.
 */
#include "palettechips.h"

#include <algorithm>

#include "qkconsts.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tcontextmenu.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tscrollbar.h"
#include "strokeselection.h"
#include "tstringtable.h"

namespace {

// Floor division for a positive divisor.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// A picture of a rectangle of the chip grid (grid coordinates, y up),
// filled with the background at first.
struct TPltViewer::Panel::ChipCanvas {
  TRect area;
  TRaster32P raster;
  ChipCanvas(const TRect &a, const TPixelRGBM32 &background) : area(a), raster(a.getLx(), a.getLy()) {
    raster->fill(background);
  }
  void fill(const TRect &r, const TPixelRGBM32 &colour) {
    // Cutting to the area lets callers draw shapes that lie partly or wholly outside the clip;
    // without it the row pointers would run out of the raster.
    const TRect c = r * area;
    if (c.isEmpty()) return;
    for (int y = c.y0; y <= c.y1; ++y) {
      TPixelRGBM32 *row = raster->pixels(y - area.y0) + (c.x0 - area.x0);
      std::fill(row, row + c.getLx(), colour);
    }
  }
  void rect(const TRect &r, const TPixelRGBM32 &colour) {
    fill(TRect(r.x0, r.y0, r.x1, r.y0), colour);
    fill(TRect(r.x0, r.y1, r.x1, r.y1), colour);
    fill(TRect(r.x0, r.y0, r.x0, r.y1), colour);
    fill(TRect(r.x1, r.y0, r.x1, r.y1), colour);
  }
  // An icon with its bottom-left pixel at p.
  void put(const TRaster32P &icon, const TPoint &p) {
    if (!icon) return;
    const TRect c = TRect(p.x, p.y, p.x + icon->getLx() - 1, p.y + icon->getLy() - 1) * area;
    if (c.isEmpty()) return;
    for (int y = c.y0; y <= c.y1; ++y) {
      // Skips the part of the icon cut off at the left: with p.x = 9 and area.x0 = 20, copying
      // starts at icon column 11 and raster column 0.
      const TPixelRGBM32 *from = icon->pixels(y - p.y) + (c.x0 - p.x);
      std::copy(from, from + c.getLx(), raster->pixels(y - area.y0) + (c.x0 - area.x0));
    }
  }
};

TPltViewer::Panel::Panel(TWidget *parent) : TScrollView(parent, "scrollview") {
  setBackgroundColor(QkConsts::VembaBgColor);
  m_selection.init(this, &m_commands);
  m_commands.add(new CutCommand());
  m_commands.add(new DeleteCommand());
  m_commands.add(new PasteStyleCommand());
  m_commands.add(new CopyCommand());
}

TPltViewer::Panel::~Panel() {
  // The commands must not stay bound to targets about to go.
  if (TSelection::getCurrent() == &m_selection) m_selection.disableCommands();
  // Comes after the disabling above, so that no command goes while it may still be bound.
  m_commands.deleteAll();
}

bool TPltViewer::Panel::restoreSelection(TSelection *saved) { return m_selection.assign(saved); }

// ------------------------------------------------------------------- geometry

void TPltViewer::Panel::configureNotify(const TDimension &size) {
  // A side of one pixel or less is no real layout: the columns and m_laidOut stay as they were,
  // and hitTest picks nothing before the first larger size.
  if (size.lx <= 1 || size.ly <= 1) return;
  const int pitch = ChipWidth + m_hGap;
  int rest;
  if (size.lx > pitch + 10) {
    // The last column needs no gap after it, hence the added gap. With gaps of 0 and a width of
    // 200, 200 / 26 gives 7 chips, 18 pixels are left over and the margin becomes 9.
    m_chipsPerRow = (size.lx + m_hGap) / pitch;
    rest = size.lx - m_chipsPerRow * pitch + m_hGap;
  } else {
    m_chipsPerRow = 1;
    rest = size.lx - ChipWidth;
  }
  m_leftMargin = std::max(2, rest / 2);
  m_laidOut = true;
  updateScrollbar();
  invalidate();
}

int TPltViewer::Panel::getChipCount() const {
  return m_palette ? m_palette->getStyleCount(m_pageName) : 0;
}

int TPltViewer::Panel::getContentHeight(int chips) const {
  int perRow = std::max(1, m_chipsPerRow);
  // Rounds up, with one row at least: 15 chips at 7 per row take 3 rows, so the height is 26 + 2 *
  // 26 - 2 = 76, the top margin being -1.
  int rows = std::max(1, (chips + perRow - 1) / perRow);
  return ChipHeight + (rows - 1) * (ChipHeight + m_vGap) + 2 * m_topMargin;
}

TRect TPltViewer::Panel::getChipRect(int index) const {
  int perRow = std::max(1, m_chipsPerRow);
  int row = index / perRow, column = index % perRow;
  int x0 = m_leftMargin + column * (ChipWidth + m_hGap);
  // With the margin of -1 and a height of 100, row 0 covers y 75 to 100 and row 1 covers 49 to 74.
  int top = getLy() - m_topMargin - 1 - row * (ChipHeight + m_vGap);
  return TRect(x0, top - ChipHeight + 1, x0 + ChipWidth - 1, top);
}

int TPltViewer::Panel::hitTest(const TPoint &pos) const {
  if (m_chipsPerRow <= 0 || !m_laidOut) return -1;
  const TPoint grid = pos - getScrollPosition();
  const int pitchX = ChipWidth + m_hGap, pitchY = ChipHeight + m_vGap;
  // Floor divisions: the margins and the space right of the last column
  // pick no chip.
  int row = floorDiv(getLy() - m_topMargin - grid.y - 1, pitchY);
  // One pixel left of the margin gives -1 here, where plain division would give 0 and hit the
  // first column.
  int column = floorDiv(grid.x - m_leftMargin, pitchX);
  if (row < 0 || column < 0 || column >= m_chipsPerRow) return -1;
  // The index may lie beyond the page's chips, so callers compare it with getChipCount().
  return row * m_chipsPerRow + column;
}

// ------------------------------------------------------------------ scrolling

void TPltViewer::Panel::updateScrollbar() {
  if (!m_scrollbar) return;
  // One more than the styles, to leave room for the new-style chip.
  const int ly = getLy(), content = getContentHeight(getChipCount() + 1);
  const TPoint pos = getScrollPosition();
  // The bar shows where the view is; a view left beyond the new range is
  // brought back into it, so no chip becomes unreachable.
  int value = std::clamp(pos.y, 0, std::max(0, content - ly));
  if (value != pos.y) doScrollTo(pos.x, value);
  if (ly < content)
    m_scrollbar->setValue(value, 0, content - ly, ly);
  else
    m_scrollbar->setValue(0, 0, 0, 0);
  m_scrollbar->invalidate();
}

void TPltViewer::Panel::ensureVisible(int index) {
  if (m_chipsPerRow <= 0) return;
  const TRect chip = getChipRect(index);
  const int ly = getLy();
  int s = getScrollPosition().y;
  // The view shows grid y from -s to ly - s - 1. A chip above it is aligned with the top edge, one
  // below it with the bottom edge: at height 100, row 5 has its bottom at y -55, so s becomes 55.
  // The first row would give -1, which the clamp to 0 corrects.
  if (chip.y1 > ly - s - 1) s = ly - chip.y1 - 1;
  if (chip.y0 < -s) s = -chip.y0;
  s = std::max(s, 0);
  if (m_scrollbar) {
    const int content = getContentHeight(getChipCount() + 1);
    if (content > ly)
      m_scrollbar->setValue(s, 0, content - ly, ly);
    else
      m_scrollbar->setValue(0, 0, 0, 0);
    m_scrollbar->invalidate();
  }
  doScrollTo(getScrollPosition().x, s);
  invalidate();
}

void TPltViewer::Panel::onScroll(int value) { doScrollTo(getScrollPosition().x, std::max(0, value)); }

void TPltViewer::Panel::setScrollbar(TScrollbar *scrollbar) {
  m_scrollbar = scrollbar;
  if (m_scrollbar) m_scrollbar->setAction(new TScrollbarAction<Panel>(this, &Panel::onScroll));
}

void TPltViewer::Panel::setPalette(TVectorPalette *palette, const std::string &pageName) {
  m_palette = palette;
  m_pageName = pageName;
  updateScrollbar();
}

// ---------------------------------------------------------------------- paint

void TPltViewer::Panel::repaint() {
  TRect clip;
  getClipRect(clip);
  // An empty clip is taken as a request for the whole panel.
  if (clip.isEmpty()) clip = getBounds();
  clip = clip * getBounds();
  if (clip.isEmpty()) return;
  const TPoint offset = getScrollPosition();
  const TRect g(clip.x0 - offset.x, clip.y0 - offset.y, clip.x1 - offset.x, clip.y1 - offset.y);
  const int ly = getLy();
  const int pitchX = ChipWidth + m_hGap, pitchY = ChipHeight + m_vGap;

  // The chips are composed into one picture of the clip, written at once:
  // one transfer to the display instead of one per chip and line.
  ChipCanvas canvas(g, getBackgroundColor().getColor());
  const int currentId = TApplication::instance()->getCurrentStyleIndex();
  TRect currentRect;
  int currentIndex = -1;
  // The first row that reaches down to the clip.
  int row = std::max(0, ly - m_topMargin - 1 - (ChipHeight - 1) - g.y1);
  // Rounds up to the first row whose bottom edge is not above the clip. At height 100 with g.y1 =
  // 30, row 0 ends 45 pixels too high, and (45 + 25) / 26 starts the loop at row 2, which covers
  // 23 to 48.
  row = (row + pitchY - 1) / pitchY;
  for (;; ++row) {
    const int top = ly - m_topMargin - 1 - row * pitchY;
    if (top < g.y0) break;
    for (int column = 0; column < m_chipsPerRow; ++column) {
      const int x0 = m_leftMargin + column * pitchX;
      if (x0 > g.x1) break;
      if (x0 + ChipWidth - 1 < g.x0) continue;
      const int index = row * m_chipsPerRow + column;
      const TRect rect(x0, top - ChipHeight + 1, x0 + ChipWidth - 1, top);
      const int styleId = m_palette ? m_palette->getStyleId(m_pageName, index) : -1;
      drawChip(canvas, index, styleId, rect, row, column);
      if (styleId >= 0 && styleId == currentId) {
        currentRect = rect;
        currentIndex = index;
      }
    }
  }
  rectwrite(canvas.raster, TPoint(g.x0, g.y0));
  // Drawn after the picture because the frame reaches two pixels beyond its chip, over the
  // neighbours, and would otherwise be painted over.
  if (currentIndex >= 0)
    drawCurrentFrame(currentRect, m_selection.getIndex() == currentIndex &&
                                      m_selection.getPageName() == m_pageName);
}

void TPltViewer::Panel::drawChip(ChipCanvas &canvas, int index, int styleId, const TRect &r, int row,
                                 int column) {
  const int x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
  const TPixelRGBM32 black(0, 0, 0), white(255, 255, 255);
  const TColorStyle *style = styleId >= 0 ? m_palette->getStyle(styleId) : nullptr;
  if (!style) {
    // Past the styles, only the index right after the last one shows anything, and the sketch page
    // has no such chip.
    if (index != getChipCount() || isSketchPage() || !m_palette) return;
    // The new-style sign: a sheet with its lower left corner folded.
    canvas.rect(TRect(x0 + 5, y0 + 7, x1 - 5, y1 - 7), black);
    canvas.fill(TRect(x0 + 6, y0 + 8, x1 - 6, y1 - 8), white);
    canvas.fill(TRect(x0 + 10, y0 + 7, x0 + 10, y0 + 12), black);
    canvas.fill(TRect(x0 + 5, y0 + 12, x0 + 10, y0 + 12), black);
    for (int k = 0; k <= 5; ++k) canvas.fill(TRect(x0 + 10 - k, y0 + 7 + k, x0 + 10 - k, y0 + 7 + k), black);
    return;
  }
  canvas.put(style->getIcon(TDimension(ChipWidth, ChipHeight)), TPoint(x0, y0));
  // With gaps of 0 the chips touch, so each draws its right and bottom lines, and only the first
  // column and row add the outer left and top ones.
  if (column == 0) canvas.fill(TRect(x0, y0, x0, y1), black);
  if (row == 0) canvas.fill(TRect(x0, y1, x1, y1), black);
  canvas.fill(TRect(x0, y0, x1, y0), black);
  canvas.fill(TRect(x1, y0, x1, y1), black);
  if (styleId != 21) return;
  // The background style: a paper square half covered.
  const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  canvas.fill(TRect(cx - 7, cy - 7, cx - 7, cy + 7), white);
  canvas.fill(TRect(cx - 7, cy - 7, cx + 7, cy - 7), white);
  canvas.rect(TRect(cx - 6, cy - 6, cx + 7, cy + 7), black);
  canvas.fill(TRect(cx - 5, cy - 5, cx + 6, cy + 6), white);
  // Fills the lower left triangle: 13 pixels in the bottom row and one fewer in each row above,
  // down to a single one.
  for (int k = 0; k <= 12; ++k) canvas.fill(TRect(cx - 6, cy - 6 + k, cx + 6 - k, cy - 6 + k), black);
}

void TPltViewer::Panel::drawCurrentFrame(const TRect &r, bool selected) {
  setColor(QkConsts::Cyan);
  drawRect(r);
  drawRect(r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1);
  setColor(selected ? QkConsts::Blue : QkConsts::Cyan);
  drawRect(r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2);
  setColor(TWidget::White);
  drawRect(r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1);
}

// ---------------------------------------------------------------------- mouse

void TPltViewer::Panel::leftButtonDown(const TMouseEvent &event) {
  if (!m_palette) return;
  const int index = hitTest(event.m_pos), count = getChipCount();
  if (index < 0 || index > count) return;
  if (index == count) {
    if (!isSketchPage()) addNewStyle();
    return;
  }
  // Strokes selected with the stroke arrow tool take the chip's style; their
  // selection stays current.
  auto *strokes = dynamic_cast<StrokeSelection *>(TSelection::getCurrent());
  if (strokes && !strokes->isEmpty()) {
    strokes->changeColorStyle(m_palette->getStyleId(m_pageName, index));
    selectChip(index, false);
    return;
  }
  selectChip(index, true);
}

void TPltViewer::Panel::addNewStyle() {
  // Taken before the style is added: count is then the index selected for the new style, and count
  // + 1 that of the new-style chip, which moves one place on and is scrolled into view at the end.
  const int count = getChipCount();
  const int id = m_palette->addStyle(m_pageName, new TSolidColorStyle(TPixelRGBM32(51, 51, 51)));
  TUndoManager::manager()->add(new UndoNewColor(m_pageName, id));
  TObserverRegistry::instance()->setSceneModified(true);
  m_currentStyleId = id;
  TApplication::instance()->setCurrentStyleIndex(id);
  invalidate();
  m_selection.select(m_pageName, count);
  TSelection::makeCurrent(&m_selection);
  m_selection.enableCommands();
  updateScrollbar();
  ensureVisible(count + 1);
}

void TPltViewer::Panel::selectChip(int index, bool makeSelectionCurrent) {
  const int id = m_palette ? m_palette->getStyleId(m_pageName, index) : -1;
  if (id < 0) return;
  // Stored before the application is told, so that TPltViewer's handler of TColorStyleChange finds
  // this id already current and returns without changing page or scrolling.
  m_currentStyleId = id;
  TApplication::instance()->setCurrentStyleIndex(id);
  invalidate();
  if (!makeSelectionCurrent) return;
  m_selection.select(m_pageName, index);
  TSelection::makeCurrent(&m_selection);
  m_selection.enableCommands();
}

void TPltViewer::Panel::rightButtonUp(const TMouseEvent &event) {
  if (!m_palette) return;
  const int index = hitTest(event.m_pos);
  if (index < 0 || index >= getChipCount()) return;
  // Selected first, so that the menu's commands act on the chip under the pointer.
  selectChip(index, true);
  auto *menu = new TContextMenu(this);
  if (isSketchPage()) {
    menu->addCommand("MI_Copy");
  } else {
    for (const char *name : {"MI_Cut", "MI_Copy", "MI_Paste", "MI_Clear"}) menu->addCommand(name);
  }
  TContextMenu::open(menu, event.m_pos);
}

// ----------------------------------------------------------------------- help

std::string TPltViewer::Panel::helpKey(const TPoint &pos) const {
  if (!m_palette || isSketchPage()) return "";
  const int index = hitTest(pos), count = getChipCount();
  if (index < 0 || index > count) return "";
  if (index == count) return "W_Palette_NewStyle";
  const int id = m_palette->getStyleId(m_pageName, index);
  if (id == 0) return "W_Palette_NoStyle";
  if (id == 21) return "W_Palette_BgStyle";
  return "";
}

std::string TPltViewer::Panel::getContextHelpReference(const TPoint &pos) { return helpKey(pos); }

std::wstring TPltViewer::Panel::getTooltipString(const TPoint &pos) {
  const std::string key = helpKey(pos);
  return key.empty() ? std::wstring() : TStringTable::translate(key);
}

// --------------------------------------------------------------- UndoNewColor

void UndoNewColor::undo() const {
  // The palette is looked up when the undo runs, not stored, so the scene's palette of that moment
  // is changed; without one nothing happens.
  if (TVectorPalette *palette = TApplication::instance()->getScene().getPalette())
    palette->moveStyle(m_styleId, "", -1);
}

void UndoNewColor::redo() const {
  if (TVectorPalette *palette = TApplication::instance()->getScene().getPalette())
    palette->moveStyle(m_styleId, m_pageName, -1);
}
