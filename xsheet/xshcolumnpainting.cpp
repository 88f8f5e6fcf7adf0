// Painting of the column headers: level and sound headers and the camera
// strip, every position relative to a header's origin (y up).
#include <algorithm>
#include <string>

#include "imageutils.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "xshcolumnaccess.h"
#include "xshcolumnarea.h"
#include "xshheadericons.h"

namespace {
using Icons = XshHeaderIcons::Id;
using xshcolumns::soundOf;
// Near-white icon pixels of a path being edited.
const TPixelRGBM32 Tint(171, 206, 255);
}  // namespace

// Turns the clip into a range of columns. Everything from row 83 up is plain background, since
// headers end below it. The right edge is moved by a column width less one pixel before the
// lookup, so the range may take in one header beyond the clip, but a partly exposed one is not
// missed. A negative first column brings in the camera strip.
void TXshCellViewer12::repaint() {
  TRect clip = contentClip();
  if (clip.isEmpty()) return;
  setColor(QkConsts::VembaBgColor);
  if (clip.y1 >= 83) fillRect(clip.x0, 83, clip.x1, clip.y1);
  int first = columnAt(clip.x0), last = columnAt(clip.x1 + columnWidth - 1);
  if (first < 0 && last >= -1) drawCameraStrip();
  // Starts at 0 at the lowest, because -1 is the camera and was drawn above. drawSoundHeader uses
  // the result of soundOf without a test, so this choice must stay in front of it.
  for (int c = std::max(first, 0); c <= last; ++c) {
    if (soundOf(c))
      drawSoundHeader(c, columnX(c));
    else
      drawLevelHeader(c, columnX(c));
  }
}

namespace {

// Drawing with positions relative to a header's origin.
struct Pen {
  // The widget painted on and the x of the header's left edge. Only x is shifted; y values are
  // those of the widget.
  TWidget *w;
  int ox;
  void color(const TGuiColor &c) { w->setColor(c); }
  void hline(int y, int x0, int x1) { w->drawLine(TPoint(ox + x0, y), TPoint(ox + x1, y)); }
  void vline(int x, int y0, int y1) { w->drawLine(TPoint(ox + x, y0), TPoint(ox + x, y1)); }
  void fill(int x0, int y0, int x1, int y1) { w->fillRect(ox + x0, y0, ox + x1, y1); }
  void outline(int x0, int y0, int x1, int y1) { w->drawRect(ox + x0, y0, ox + x1, y1); }
  void point(int x, int y) { w->fillRect(ox + x, y, ox + x, y); }
  void icon(const TRaster32P &r, int x, int y) { w->rectwrite(r, TPoint(ox + x, y)); }
  void tinted(const TRaster32P &r, int x, int y, bool tint) { rectwriteTinted(w, r, TPoint(ox + x, y), tint, Tint); }
  void text(int x, int y, const std::string &s) { w->drawText(TPoint(ox + x, y), s); }
  // Rows of a triangle: (cx, y) width 1, (cx - 1, y + dy) width 3, ...
  void triangle(int cx, int y, int dy) {
    // With y 20 and dy -1 the rows 20, 19 and 18 get widths 1, 3 and 5, so the tip points up; dy 1
    // turns it down.
    for (int k = 0; k < 3; ++k) hline(y + dy * k, cx - k, cx + k);
  }
  // The line under the top row and the left border, lit as told.
  void headerLines(bool litTop, bool litBorder) {
    color(litTop ? QkConsts::VembaHighlightColor : QkConsts::Gray150);
    hline(70, 0, 59);
    color(litBorder ? QkConsts::VembaHighlightColor : QkConsts::Gray150);
    // Only the part beside the icon area can be lit; rows 0 to 21 stay grey in either state.
    vline(0, 22, 69);
    color(QkConsts::Gray150);
    vline(0, 0, 21);
  }
  void toggleStrip() {
    color(QkConsts::VembaBgColor);
    // These are the gaps around the two toggles, whose outlines cover x 35 to 45 and 47 to 57. The
    // badge fills x 0 to 33, so nothing is left unpainted between them.
    for (int x : {34, 46, 58, 59}) vline(x, 72, 82);
    hline(71, 34, 59);
  }
  // The column number, then the visibility (or audibility) and lock toggles.
  void numberAndToggles(int c, int status, Icons shownIcon, bool canShow) {
    // Callers draw the badge first, as the number is written on top of it. Indices start at 0, so
    // column 0 shows "1".
    color(TWidget::Black);
    text(10, 71, std::to_string(c + 1));
    toggle(35, canShow && !(status & TXshColumn::Off) ? shownIcon : Icons::Count);
    toggle(47, (status & TXshColumn::Locked) ? Icons::Lock : Icons::Count);
  }
  // A 9 x 9 toggle in its outline from x0; Count: off (white).
  void toggle(int x0, Icons on) {
    color(QkConsts::Gray150);
    outline(x0, 72, x0 + 10, 82);
    // Count is one past the last icon and must not reach XshHeaderIcons::get, which would index
    // beyond its array.
    if (on != Icons::Count) {
      icon(XshHeaderIcons::get(on), x0 + 1, 73);
    } else {
      color(TWidget::White);
      fill(x0 + 1, 73, x0 + 9, 81);
    }
  }
  void chooserMark(int left) {
    color(QkConsts::VembaBgColor);
    fill(left, 11, left + 10, 21);
    color(TWidget::Black);
    // The tips lie at rows 20 and 12 and the bases at 18 and 14, which leaves rows 15 to 17 free
    // between the two triangles.
    triangle(left + 5, 20, -1);
    triangle(left + 5, 12, 1);
    color(QkConsts::Gray210);
    vline(left + 11, 11, 21);
  }
};

}  // namespace

// Paints from the frame inwards: lines, badge, toggles, path row, parent links, then the column
// icon. Later steps draw over earlier ones, so the order matters. A missing column counts as empty
// with status 0 and still gets a full header. In spline mode the selection is not shown, and the
// path row of the current column is lit instead, unless the camera is the current pegbar.
void TXshCellViewer12::drawLevelHeader(int c, int x) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = getCurrentXsheet();
  TXshColumn *column = sheet->getColumn(c);
  bool empty = !column || column->isEmpty();
  bool spline = app->isSplineMode();
  bool selected = m_selection.isSelected(c) && !spline;
  // A header draws only its left border, so the right edge of a selected column belongs to the
  // next header: with column 4 selected, the borders of 4 and 5 are lit. Column 0 is lit by the
  // camera, index -1, in the same way.
  bool border = !spline && (m_selection.isSelected(c) || m_selection.isSelected(c - 1));
  bool pathEdited = spline && c == app->getCurrentColumn() && !app->getCurrentPegbarId().isCamera();
  int status = column ? column->getStatus() : 0;
  TPegbarId id = TPegbarId::getColumnId(c);
  const TGuiColor &highlight = QkConsts::VembaHighlightColor;

  Pen p{this, x};
  p.toggleStrip();
  p.headerLines(selected, border);
  p.color(selected ? highlight : QkConsts::Gray210);
  p.hline(22, 1, 59);
  if (selected) {
    p.color(highlight);
    p.outline(1, 23, 59, 69);
  }
  p.color(QkConsts::Gray210);
  p.hline(10, 1, 59);
  p.color(TWidget::White);
  p.hline(9, 1, 59);
  p.hline(1, 1, 59);
  p.vline(1, 2, 8);
  p.vline(59, 2, 8);
  p.fill(15, 2, 45, 8);
  bool mask = (status & TXshColumn::MaskMode) != 0;
  Icons badge = mask ? (selected ? Icons::MaskBadgeSel : Icons::MaskBadge)
                     : (selected ? Icons::NormalBadgeSel : Icons::NormalBadge);
  p.icon(XshHeaderIcons::get(badge), 0, 71);
  if (!empty) {
    // Lies on the badge, which covers x 0 to 33 and y 71 to 82, and so has to follow it. Empty
    // columns go without it.
    TPoint tri[3] = {TPoint(x + 25, 73), TPoint(x + 28, 76), TPoint(x + 25, 79)};
    fillPolygon(TWidget::Black, TWidget::Black, tri, 3);
  }
  p.numberAndToggles(c, status, Icons::Eye, !empty);
  p.color(pathEdited ? highlight : TWidget::White);
  // Clears the whole row first, because movement types other than 1 and 2 draw no icon and an
  // empty column draws nothing here.
  p.fill(1, 11, 59, 21);
  if (!empty) {
    int type = sheet->getMovementType(id);
    if (type == 1 || type == 2)
      p.tinted(XshHeaderIcons::get(type == 1 ? Icons::Path : Icons::PathAim), 16, 11, pathEdited);
    p.chooserMark(1);
  }
  TPegbarId parent = sheet->getPegbarParent(id);
  if (parent.isTable()) {
    // Five pixels wide, from x 2 to 6; the white fill covers the rest up to 14. The other branch
    // cuts 13 pixels, which reach 14 without a fill.
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 21, 25), 2, 2);
    p.color(TWidget::White);
    p.fill(7, 2, 14, 8);
  } else {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 13, 25), 2, 2);
    // A column is named by its shown number, so a parent with index 2 gives "3".
    std::string label = parent.isCamera() ? "C" : parent.isColumn() ? std::to_string(parent.getIndex() + 1) : "?";
    p.color(TWidget::Black);
    p.text(16, 2, label);
  }
  if (sheet->pegbarHasChildren(id)) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 0, 13), 46, 2);
  } else {
    p.color(TWidget::White);
    p.fill(46, 2, 58, 8);
  }
  p.color(TWidget::White);
  p.hline(0, 1, 59);
  TRaster32P icon = sheet->getColumnIcon(c);
  if (icon && icon->getLx() > 2 && icon->getLy() > 2) {
    // The selected header has an outline at the rim of the icon area, so the icon loses one pixel
    // on each side: a 59 x 47 icon becomes 57 x 45 and is placed one pixel further in. The smaller
    // raster points into the pixels of `icon` and keeps its wrap. The size test above ensures that
    // something remains after the cut.
    if (selected)
      p.icon(TRaster32P(icon->getLx() - 2, icon->getLy() - 2, icon->getWrap(), icon->pixels(1) + 1), 2, 24);
    else
      p.icon(icon, 1, 23);
  } else {
    p.color(TWidget::White);
    if (selected)
      p.fill(2, 24, 58, 68);
    else
      p.fill(1, 23, 59, 69);
  }
}

// Lights up by the current column, not by the selection as level headers do. The column must be a
// sound column.
void TXshCellViewer12::drawSoundHeader(int c, int x) {
  TApplication *app = TApplication::instance();
  TXshSoundColumn *sound = soundOf(c);
  bool spline = app->isSplineMode();
  int currentColumn = app->getCurrentColumn();
  bool current = c == currentColumn && !spline;
  bool border = !spline && (c == currentColumn || c + 1 == currentColumn);
  int status = sound->getStatus();

  Pen p{this, x};
  p.toggleStrip();
  p.headerLines(current, border);
  p.icon(XshHeaderIcons::get(current ? Icons::NormalBadgeSel : Icons::NormalBadge), 0, 71);
  p.numberAndToggles(c, status, Icons::Speaker, true);
  p.color(TWidget::White);
  p.fill(1, 0, 59, 69);
  p.color(TWidget::Black);
  // The 21 marks of the volume scale run from y 4 to 64, three pixels apart: every tenth is
  // longest, the other even ones are shorter and the odd ones are single points.
  for (int k = 0; k <= 20; ++k) {
    int y = 4 + 3 * k;
    if (k % 10 == 0)
      p.hline(y, 5, 8);
    else if (k % 2 == 0)
      p.hline(y, 6, 8);
    else
      p.point(8, y);
  }
  p.vline(12, 5, 63);
  p.vline(14, 5, 63);
  p.point(13, 4);
  p.point(13, 64);
  // Volume 0.5 gives b = 30 and puts the knob's tip, at b + 4, on y 34, the middle mark. Volumes
  // above 1 stop at 60, with the tip on the top mark at 64.
  int b = std::min(60, int(60 * sound->getVolume()));
  TPoint knob[5] = {TPoint(x + 11, b + 4), TPoint(x + 15, b + 8), TPoint(x + 19, b + 8), TPoint(x + 19, b),
                    TPoint(x + 15, b)};
  fillPolygon(QkConsts::Gray210, TWidget::Black, knob, 5);
  p.icon(XshHeaderIcons::get(Icons::Playback), 22, 20);
  if (sound->isPlaying()) p.icon(XshHeaderIcons::get(Icons::Playing), 45, 20);
}

void TXshCellViewer12::drawCameraStrip() {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = getCurrentXsheet();
  bool selected = m_selection.isSelected(-1);
  bool current = selected && app->getCurrentPegbarId().isCamera();
  // With the camera selected and current, exactly one of these holds: outside spline mode the
  // camera picture is lit, in spline mode its path row.
  bool shown = current && !app->isSplineMode();
  bool edited = current && app->isSplineMode();
  const TGuiColor &highlight = QkConsts::VembaHighlightColor;

  Pen p{this, 0};
  p.color(QkConsts::VembaBgColor);
  p.fill(0, 71, 29, 83);
  p.color(QkConsts::Gray150);
  p.hline(70, 0, 29);
  p.tinted(XshHeaderIcons::get(Icons::Camera), 3, 44, shown);
  p.color(shown ? highlight : TWidget::White);
  // The four fills frame the 25 x 21 camera icon, which covers x 3 to 27 and y 44 to 64. Row 22 is
  // painted over by the line below, so that line has to come later.
  p.fill(0, 22, 2, 69);
  p.fill(28, 22, 29, 69);
  p.fill(3, 22, 27, 43);
  p.fill(3, 65, 27, 69);
  p.color(selected ? highlight : QkConsts::Gray210);
  p.hline(22, 0, 29);
  p.color(QkConsts::Gray210);
  p.hline(10, 0, 29);
  p.color(TWidget::White);
  p.hline(9, 0, 29);
  p.hline(1, 0, 29);
  p.fill(15, 2, 29, 8);
  p.vline(0, 2, 8);
  int type = sheet->getMovementType(TPegbarId::CameraId);
  if (type == 1 || type == 2) {
    p.color(edited ? highlight : TWidget::White);
    // The path icons are 10 rows high and fill y 11 to 20, so the top row of the area needs its
    // own line. Of their width only the 18 pixels from 15 to 32 fit into the strip.
    p.hline(21, 12, 29);
    p.tinted(XshHeaderIcons::part(type == 1 ? Icons::Path : Icons::PathAim, 15, 32), 12, 11, edited);
  } else {
    p.color(TWidget::White);
    p.fill(12, 11, 29, 21);
  }
  p.chooserMark(0);
  TPegbarId parent = sheet->getPegbarParent(TPegbarId::CameraId);
  if (parent.isColumn()) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 13, 25), 1, 2);
    p.color(TWidget::White);
    p.vline(14, 2, 12);
    p.color(TWidget::Black);
    p.text(14, 0, std::to_string(parent.getIndex() + 1));
  } else {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 21, 25), 1, 2);
    p.color(TWidget::White);
    p.fill(6, 1, 14, 8);
  }
  if (sheet->pegbarHasChildren(TPegbarId::CameraId)) {
    p.icon(XshHeaderIcons::part(Icons::LinkStrip, 0, 9), 21, 2);
  } else {
    p.color(TWidget::White);
    p.fill(21, 2, 29, 8);
  }
  p.color(TWidget::White);
  p.hline(0, 0, 29);
}
