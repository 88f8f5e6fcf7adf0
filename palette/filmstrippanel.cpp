/*
 * Lays out and paints the strip's cells and maps panel points back to them. configureNotify
 * derives the cell size from the width, and setLevel then builds the content size and one icon
 * handle per frame, so it has to run again after a resize to match the new size. positionAt is the
 * base of the hit tests, and repaint calls drawCell for the cells the clip rectangle meets.
 * Positions index the level's frames and m_icons alike, while the onion marks compare them with
 * the application's current row.
 */
#include "filmstrippanel.h"

#include <algorithm>

#include "filmstripglyphs.h"
#include "fsdragtool.h"
#include "qkconsts.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tguicommandtarget.h"
#include "tstringtable.h"

FilmStripPanel::FilmStripPanel(TWidget *parent, const std::string &name) : TScrollView(parent, name) {
  setBackgroundColor(QkConsts::VembaBgColor);
  setContextHelpReference("W_Level_Strip");
  // The selection gets this panel as its owner and the command list filled below.
  m_selection.init(this, &m_commands);
  m_commands.add(new CopyCommand());
  m_commands.add(new PasteCommand());
  m_commands.add(new CutCommand());
  m_commands.add(new DeleteCommand());
  using S = FilmStripSelection;
  // Menu names bound to methods of m_selection. MI_SelectAll is not among them, as the context
  // menu attaches its own action for it.
  const std::pair<const char *, void (S::*)()> members[] = {
      {"MI_Duplicate", &S::duplicateCurrentFrame}, {"MI_Insert", &S::insertFrame}, {"MI_Swing", &S::swingFrames},
      {"MI_Reverse", &S::reverseFrames},           {"MI_Step2", &S::step2},        {"MI_Step3", &S::step3},
      {"MI_Each2", &S::each2},                     {"MI_Each3", &S::each3}};
  for (const auto &m : members) m_commands.add(new TGuiCommandTarget<S>(m.first, &m_selection, m.second));
}

FilmStripPanel::~FilmStripPanel() {
  // The current selection must not go on pointing at a member about to be destroyed.
  if (TSelection::getCurrent() == &m_selection) TSelection::makeCurrent(nullptr);
  // Frees the commands that the constructor allocated.
  m_commands.deleteAll();
  clearIcons();
}

void FilmStripPanel::clearIcons() { m_icons.clear(); }

int FilmStripPanel::getRenderedIconCount() const {
  int n = 0;
  for (const auto &icon : m_icons)
    if (icon->getEntry() && icon->getEntry()->isRendered()) ++n;
  return n;
}

// Abandons the gesture without calling the tool's release, so nothing more is applied to the
// selection.
void FilmStripPanel::dropGesture() {
  stopAutoscroll();
  m_dragTool.reset();
  m_dragArmed = false;
}

void FilmStripPanel::setLevel(TXshLevel *level) {
  // Read before the content size changes, so that setting the same level again can keep the place.
  int offset = getScrollPosition().y;
  bool other = m_level.getPointer() != level;
  if (other) dropGesture();
  m_level = level;
  m_frameCount = 0;
  m_selection.setLevel(level);
  // Without a cell height there is no layout to build yet.
  if (m_cellHeight == 0) return;
  clearIcons();
  TLevel *frames = level ? level->getLevel().getPointer() : nullptr;
  if (frames) {
    m_frameCount = frames->getFrameCount();
    setContentSize(TDimension(m_iconWidth, m_frameCount * m_cellHeight + BottomMargin));
    // Icons follow the level's own order, which makes m_icons[k] the icon of position k.
    for (const auto &entry : *frames)
      m_icons.push_back(std::make_unique<IconRef>(entry.second, TDimension(m_iconWidth, m_iconHeight), this));
    // With 10 frames of height 61 in a panel 300 high, the offset is held to at most 610 - 300 =
    // 310.
    offset = std::max(0, std::min(offset, m_frameCount * m_cellHeight - getLy()));
  } else {
    setContentSize(TDimension(0, 0));
  }
  if (other) offset = 0;
  if (offset != getScrollPosition().y) {
    doScrollTo(TPoint(getScrollPosition().x, offset));
    updateScrollbars();
  }
  invalidate();
}

int FilmStripPanel::positionAt(int y) const {
  if (m_cellHeight <= 0) return 0;
  // Content rows count downwards from 1 at the panel's top pixel. With height 61, offset 0 and a
  // panel 300 high, y = 200 is row 100, so position 1. Nothing limits the result above: it can lie
  // past the last frame, and callers must allow for that.
  int row = getScrollPosition().y + getLy() - y;
  return std::max(0, row / m_cellHeight);
}

// Sets k even when it returns false, and areaAt relies on this. The band of rows 2 to 14 below the
// cell's top takes in the onion boxes and the arrow.
bool FilmStripPanel::isMarkRow(int y, int &k) const {
  int row = getScrollPosition().y + getLy() - y;
  k = positionAt(y);
  int inCell = row - k * m_cellHeight;
  return m_cellHeight > 0 && inCell >= 2 && inCell <= 14;
}

FilmStripPanel::Area FilmStripPanel::areaAt(int x, int y) const {
  int k = 0;
  bool marks = isMarkRow(y, k);
  // The order of the tests matters: on the mark rows columns 0 to 8 are relative marks even at the
  // shown drawing, and columns 9 to 14 are fixed marks except there, where the arrow head wins.
  // What remains left of column 20 moves the current frame.
  bool current = k == shownPosition(m_selection);
  if (marks && 0 <= x && x <= 8) return RelativeOnionMark;
  if (marks && 9 <= x && x <= 14) return current ? CurrentFrameHead : FixedOnionMark;
  if (x < 20 && !(marks && 0 <= x && x <= 14)) return CurrentFrameHead;
  if (x >= getLx() - 10 && m_selection.isInInbetweenRange(k)) return InbetweenMarker;
  return Frame;
}

void FilmStripPanel::configureNotify(const TDimension &size) {
  TScrollView::configureNotify(size);
  // A width of 90 gives icons of 80 by 60 and cells 61 high. A panel too narrow for an icon keeps
  // its former sizes.
  int b = size.lx - WidthReserve - WidthReserve2 - 2 * CellInset;
  if (b < 1) return;
  m_iconWidth = b;
  m_iconHeight = b * 3 / 4;
  m_cellHeight = m_iconHeight + CellGap + 2 * CellInset;
}

void FilmStripPanel::scrollTo(const TPoint &pos) {
  // Only the top is limited here; callers that must not pass the last cell limit the offset
  // themselves.
  doScrollTo(TPoint(getScrollPosition().x, std::max(pos.y, 0)));
  updateScrollbars();
}

void FilmStripPanel::mouseWheel(const TMouseEvent &, int delta) {
  // Not past the last cell.
  int end = std::max(0, getContentSize().ly - getLy());
  int s = getScrollPosition().y;
  // With the end at 320, offset 310 and delta -30 stop at 320. An offset already beyond the end is
  // not pulled back when scrolling down.
  scrollTo(TPoint(0, std::max(std::min(s - delta, std::max(end, s)), 0)));
}

// Keys other than these two are ignored and cause no repaint.
void FilmStripPanel::keyDown(int key, unsigned long, const TPoint &) {
  if (key == 20)
    TApplication::instance()->goToPrevFrame();
  else if (key == 21)
    TApplication::instance()->goToNextFrame();
  else
    return;
  invalidate();
}

bool FilmStripPanel::restoreSelection(TSelection *saved) {
  // The cast turns away null and other kinds of selection; assign also makes this selection the
  // current one.
  return dynamic_cast<FilmStripSelection *>(saved) && m_selection.assign(saved);
}

void FilmStripPanel::repaint() {
  m_painted = true;
  const int ly = getLy(), s = getScrollPosition().y, h = m_cellHeight;
  if (h <= 0) {
    clear();
    return;
  }
  TRect clip;
  getClipRect(clip);
  // An empty clip rectangle means the whole panel is drawn.
  if (clip.x1 < clip.x0 || clip.y1 < clip.y0) clip = TRect(0, 0, getLx() - 1, ly - 1);
  // Content rows (1 at the top) of the clip's top and bottom.
  int top = s + ly - clip.y1, bottom = s + ly - clip.y0;
  // Rows start at 1, hence the - 1. At offset 0, with height 61 and a panel 300 high, a clip from
  // y = 180 to 250 covers rows 50 to 120, so cells 0 and 1. The range is not cut at the last
  // frame, as drawCell also paints the empty cells after it.
  int k0 = std::max(0, (top - 1) / h), k1 = std::max(0, (bottom - 1) / h);
  for (int k = k0; k <= k1; ++k) {
    int o = ly - (k + 1) * h;
    drawCell(k, o, o + h - 1, getLx() - 1);
  }
}

// Paints one cell, o being its bottom row, t its top row and w the last column. Later parts cover
// earlier ones, so the order of the blocks matters.
void FilmStripPanel::drawCell(int k, int o, int t, int w) {
  ++m_paintedCells;
  TApplication *app = TApplication::instance();
  const int h = m_cellHeight, v = h - 1, c = app->getCurrentRow();
  // Perforations.
  int previous = o - 1, q1 = o;
  // Four holes, each 13 rows high with its corners cut. In a cell 61 high they end at o + 15, 30,
  // 45 and 60, the last exactly on t. In low cells the holes touch, and the gap between them is
  // skipped. q1 keeps the top of the second hole from the bottom, where the number goes.
  for (int j = 0; j < 4; ++j) {
    int q = o + v * (j + 1) / 4;
    if (j == 1) q1 = q;
    setColor(QkConsts::VembaBgColor);
    if (q - 13 >= previous + 1) fillRect(3, previous + 1, 17, q - 13);
    setColor(TWidget::White);
    fillRect(3, q - 12, 17, q);
    setColor(QkConsts::VembaBgColor);
    for (int x : {3, 17})
      for (int y : {q - 12, q}) fillRect(x, y, x, y);
    previous = q;
  }
  const TFrameId fid = m_selection.frameAt(k);
  drawFrameNumber(this, fid.getNumber(), 7, q1 - 12);
  setColor(QkConsts::VembaBgColor);
  fillRect(0, o, 2, t);
  fillRect(18, o, 20, t);
  setColor(QkConsts::KovKelmColors[0]);
  fillRect(21, o, 21, t);

  // Onion-skin marks.
  const OnionSkinMask &mask = app->getOnionSkinMask(false);
  bool joinsDown = false;
  if (mask.isEnabled()) {
    int i = k - c, lo = 0, hi = -1;
    bool joinsUp = false;
    if (mask.getRelativeRange(lo, hi)) {
      // The range is widened to reach the current row, so the joining line always starts there. A
      // range of 1 to 3 becomes 0 to 3: offset 2 joins both ways, offset 3 only upwards.
      lo = std::min(lo, 0), hi = std::max(hi, 0);
      joinsUp = lo < i && i <= hi;
      joinsDown = lo <= i && i < hi;
    }
    setColor(TWidget::Black);
    // The current row gets no relative box. Its downward line is drawn further below, after the
    // arrow.
    if (k != c) {
      if (mask.isRelativeOffset(i)) {
        drawRect(3, t - 7, 7, t - 3);
        setColor(QkConsts::VembaBgColor);
        fillRect(4, t - 6, 6, t - 4);
        setColor(TWidget::Black);
        if (joinsUp) fillRect(5, t - 2, 5, t);
        if (joinsDown) fillRect(5, o, 5, t - 8);
      } else if (joinsUp && joinsDown) {
        fillRect(5, o, 5, t);
      }
    }
    if (mask.isFixedFrame(k)) {
      drawRect(7, t - 7, 11, t - 3);
      setColor(QkConsts::Gray150);
      fillRect(8, t - 6, 10, t - 4);
    }
  }
  // Drawn over the fixed mark's outline, which has the same corners.
  if (k == m_hover) {
    setColor(QkConsts::Gray210);
    drawRect(7, t - 7, 11, t - 3);
  }
  setColor(QkConsts::KovKelmColors[1]);
  fillRect(22, o, w, o);

  // The icon.
  if (k < int(m_icons.size())) {
    const TRaster32P &icon = m_icons[size_t(k)]->getRaster();
    // A selected icon loses two pixels on each side and is placed two further in, so the picture
    // stays where it was and the highlight frame fills the rim. This needs more than 4 pixels each
    // way. A null raster leaves the icon area unpainted.
    bool selected = m_selection.isSelected(fid);
    if (icon && selected && icon->getLx() > 4 && icon->getLy() > 4) {
      rectwrite(TRaster32P(icon->extract(TRect(2, 2, icon->getLx() - 3, icon->getLy() - 3))), TPoint(24, o + 3));
      setColor(QkConsts::VembaHighlightColor);
      drawRect(22, o + 1, w, t);
      drawRect(23, o + 2, w - 1, t - 1);
    } else if (icon) {
      rectwrite(icon, TPoint(22, o + 1));
    }
  } else {
    setColor(QkConsts::Gray240);
    fillRect(22, o + 1, w, t);
  }

  // The arrow at the drawing the viewer shows; the onion marks are by rows.
  if (k == shownPosition(m_selection)) drawCurrentFrameMarker(this, t - 11);
  if (k == c && joinsDown) {
    setColor(TWidget::Black);
    fillRect(5, o, 5, t - 11);
  }

  // The inbetween marker.
  int first = m_selection.getInbetweenFirst(), last = m_selection.getInbetweenLast();
  if (first <= k && k <= last) {
    // The bar is set in at the two ends of the range and runs unbroken through the cells between.
    int b = k == last ? o + 3 : o + 1, e = k == first ? t - 2 : t;
    setColor(QkConsts::VembaBgColor);
    fillRect(w - 7, b, w - 1, e);
    setColor(TWidget::Black);
    fillRect(w - 8, b, w - 8, e);
    if (k == last) drawInbetweenButton(this, w, b);
  }
}

std::string FilmStripPanel::zoneKey(const TPoint &pos) const {
  if (!m_level) return "";
  int k = positionAt(pos.y);
  // The shown drawing is tested first, so its arrow takes precedence over the two onion columns.
  // Unlike areaAt, this ignores the height within the cell.
  if (k == shownPosition(m_selection) && pos.x < 10) return "W_OnionSkin_CurrentFrame";
  if (pos.x <= 4) return "W_OnionSkin_RelativeToggle";
  if (pos.x <= 9) return "W_OnionSkin_FixedToggle";
  if (pos.x >= getLx() - 10 && m_selection.isInInbetweenRange(k)) return "W_Inbetween";
  return "";
}

std::wstring FilmStripPanel::getTooltipString(const TPoint &pos) {
  std::string key = zoneKey(pos);
  return key.empty() ? std::wstring() : TStringTable::translate(key);
}

std::string FilmStripPanel::getContextHelpReference(const TPoint &pos) {
  std::string key = zoneKey(pos);
  if (!key.empty()) return key;
  // A point without a key of its own takes the parent's help, or the strip's general page when
  // there is no parent.
  return getParent() ? getParent()->getContextHelpReference(pos) : "W_Level_Strip";
}
