// Seeded sequences of edits by the vector tools on four frames, the film
// strip's frame commands and the palette's styles, undone and redone through
// their own records: after every single undo the scene is the one before
// that step, after every redo the one after it (every drawing byte for byte
// with its stroke ids, control points and fills, the levels' frame ids, the
// sheet's cells and the palette's styles). KOV_TOOLUNDO_SEEDS sets how many
// sequences run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "bendertool.h"
#include "cuttertool.h"
#include "edittest.h"
#include "erasertool.h"
#include "../palette/palettetest.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "filltool.h"
#include "joinertool.h"
#include "levelarrowtool.h"
#include "magnettool.h"
#include "pentool.h"
#include "selectioncommands.h"
#include "smoothertool.h"
#include "strokearrowtool.h"
#include "strokepointtool.h"
#include "texttool.h"
#include "tguicommand.h"
#include "thicknesstool.h"
#include "tregion.h"
#include "wsmessagebox.h"

using namespace tooltest;
using namespace edittest;

namespace {

TMouseEvent at(const TPointD &world) {
  return TMouseEvent(TPoint(int(std::lround(world.x + 100)), int(std::lround(world.y + 100))), 255, 1);
}

enum Tool {
  Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow, Move, Rotate, Scale, Mirror, Nudge, Delete, Paste,
  Smoother, Thickness, StrokePoint, Magnet, Text, Frames, Styles, Row
};

TDataP &clipboard() {
  static TDataP data;
  return data;
}

// A gesture of the tool through the points, at full pressure.
void gesture(TTool *tool, const std::vector<TPointD> &points) {
  TToolManager::instance()->lockCurrentTool();
  tool->leftButtonDown(points.front(), pressure(255));
  for (size_t i = 1; i < points.size(); ++i) tool->leftButtonDrag(points[i], pressure(255));
  TToolManager::instance()->unlockCurrentTool();
  tool->leftButtonUp(points.back(), pressure(255));
}

class Edits {
public:
  Edits(int seed, FakeViewer *viewer, std::vector<Tool> tools, FilmStripPanel *strip = nullptr,
        palettetest::Pane *styles = nullptr)
      : m_rng(seed), m_viewer(viewer), m_tools(tools), m_strip(strip), m_styles(styles) {}

  TPointD point() { return TPointD(coord(m_rng), coord(m_rng)); }

  // One edit by a tool picked at random; answers the tool's name.
  std::string edit() {
    // A command that took frames may leave the row without a drawing: the
    // user goes up to the first.
    if (!currentVectorImage()) TApplication::instance()->setCurrentRow(0);
    TVectorImageP image = currentVectorImage();
    if (!image) return "(no drawing)";
    const Tool tool = m_tools[m_rng() % m_tools.size()];
    switch (tool) {
    case Pen: {
      select<PenTool>("T_Pen");
      TPointD p = point(), d(coord(m_rng) / 4, coord(m_rng) / 4);
      // A click of the pen makes a dot.
      if (m_rng() % 4 == 0) {
        drag({p});
        return "pen dot";
      }
      drag({p, p + d, p + 2 * d + TPointD(d.y, -d.x) * 0.5, p + 3 * d});
      return "pen";
    }
    case Fill:
      select<FillTool>("T_Fill");
      TApplication::instance()->setCurrentStyleIndex(2 + m_rng() % 4);
      drag({point()});
      return "fill";
    case Eraser: {
      EraserTool *eraser = select<EraserTool>("T_Eraser");
      eraser->setPixelSize2(1);
      eraser->onEnter();
      TPointD p = point();
      drag({p, p + TPointD(8, 3), p + TPointD(16, 0)});
      return "eraser";
    }
    case Cutter: {
      TTool *cutter = select<CutterTool>("T_Cutter");
      TStroke *s = image->getStroke(int(m_rng() % std::max(1, image->getStrokeCount())));
      if (!s) return "cutter (nothing)";
      TPointD p = s->getPoint(0.1 + 0.8 * unit(m_rng));
      cutter->mouseMove(p, pressure(0));
      drag({p});
      return "cutter";
    }
    case Joiner: {
      // Two free ends within reach, or a stroke's own ends.
      TTool *joiner = select<JoinerTool>("T_Joiner");
      std::vector<std::pair<TPointD, TPointD>> pairs;
      std::vector<TPointD> ends;
      for (int i = 0; i < image->getStrokeCount(); ++i) {
        TStroke *s = image->getStroke(i);
        if (s->isSelfLoop()) continue;
        ends.push_back(s->getControlPoint(0));
        ends.push_back(s->getControlPoint(s->getControlPointCount() - 1));
      }
      for (size_t a = 0; a < ends.size(); ++a)
        for (size_t b = a + 1; b < ends.size(); ++b)
          if (tdistance(ends[a], ends[b]) < 25) pairs.push_back({ends[a], ends[b]});
      if (pairs.empty()) return "joiner (nothing)";
      auto [from, to] = pairs[m_rng() % pairs.size()];
      joiner->mouseMove(from, pressure(0));
      drag({from, to});
      return "joiner";
    }
    case Bender: {
      BenderTool *bender = select<BenderTool>("T_Bender");
      bender->onActivate();
      bender->setPixelSize(1);
      TPointD pivot = point(), b = pivot + TPointD(0, 60);
      bender->leftButtonDown(pivot, pressure(255));
      bender->leftButtonUp(pivot, pressure(255));
      TToolManager::instance()->lockCurrentTool();
      bender->leftButtonDown(b, pressure(255));
      for (double dx : {1.0, 20.0, 30.0, 40.0}) bender->leftButtonDrag(b + TPointD(dx, -dx / 4), pressure(255));
      TToolManager::instance()->unlockCurrentTool();
      bender->leftButtonUp(b + TPointD(40, -10), pressure(255));
      return "bender";
    }
    case LevelArrow: {
      LevelArrowTool *arrow = select<LevelArrowTool>("T_LevelArrow");
      arrow->onActivate();
      arrow->setPixelSize(1);
      std::vector<TPointD> path{{0, 0}, {3, 1}, {double(m_rng() % 20) - 10, double(m_rng() % 20) - 10}};
      TToolManager::instance()->lockCurrentTool();
      arrow->leftButtonDown(path.front(), at(path.front()));
      for (size_t i = 1; i < path.size(); ++i) arrow->leftButtonDrag(path[i], at(path[i]));
      TToolManager::instance()->unlockCurrentTool();
      arrow->leftButtonUp(path.back(), at(path.back()));
      return "level arrow";
    }
    case Move:
    case Rotate:
    case Scale:
    case Mirror:
    case Nudge:
    case Delete:
    case Paste:
      return strokeSelectionEdit(image, tool);
    case Smoother:
    case Thickness:
    case StrokePoint:
    case Magnet:
      return reshapeEdit(image, tool);
    case Frames:
      return frameEdit();
    case Styles:
      return styleEdit();
    case Row:
      return rowChange();
    case Text: {
      // Written by the click outside, which opens an empty box; Escape
      // closes that one.
      TextTool *text = select<TextTool>("T_Text");
      text->onActivate();
      if (!text->areFontsAvailable()) return "text (no fonts)";
      auto *size = dynamic_cast<TEnumProperty *>(text->getProperties(0)->getProperty("W_ToolOptions_Size"));
      size->setValue(L"36");
      text->onPropertyChanged("W_ToolOptions_Size");
      text->leftButtonDown(point(), TMouseEvent());
      text->keyDown('A' + int(m_rng() % 26), 0, TPoint());
      text->leftButtonDown(TPointD(500, 500), TMouseEvent());
      text->keyDown(27, 0, TPoint());
      return "text";
    }
    }
    return "";
  }

private:
  // A stroke's point picked at random; false when the drawing has none.
  bool pointOnStroke(const TVectorImageP &image, TPointD &p) {
    if (image->getStrokeCount() == 0) return false;
    TStroke *s = image->getStroke(int(m_rng() % image->getStrokeCount()));
    p = s->getPoint(0.1 + 0.8 * unit(m_rng));
    return true;
  }

  // A film-strip command on one to four frames of the level of column 1,
  // through its panel as the user gives it.
  std::string frameEdit() {
    TXshLevel *xl = TApplication::instance()->getXsheet()->getCell(0, 1).m_level.getPointer();
    if (!m_strip || !xl || !xl->getLevel() || xl->getLevel()->getFrameCount() < 2) return "frames (nothing)";
    m_strip->setLevel(xl);
    FilmStripSelection &frames = m_strip->getFrameSelection();
    std::vector<TFrameId> ids = xl->getLevel()->getFrameIds();
    const size_t first = m_rng() % ids.size(), count = std::min(ids.size() - first, size_t(1 + m_rng() % 4));
    // A click on the first frame, a Shift-click on the last.
    auto click = [&](size_t position, int flags) {
      const int y = m_strip->getScrollPosition().y + m_strip->getLy() - int(position) * m_strip->getCellHeight() - 30;
      const TMouseEvent event(TPoint(50, y), 255, TMouseEvent::LeftButton | flags);
      m_strip->leftButtonDown(event);
      m_strip->leftButtonUp(event);
    };
    click(first, 0);
    if (count > 1) click(first + count - 1, TMouseEvent::ShiftKey);
    // A level of more than eight frames only shrinks; a cut leaves a frame.
    const unsigned pick = ids.size() > 8 ? 8 + m_rng() % 3 : m_rng() % 13;
    std::string what = " " + std::to_string(first + 1) + "+" + std::to_string(count);
    switch (pick) {
    case 0: frames.reverseFrames(); return "reverse" + what;
    case 1: frames.swingFrames(); return "swing" + what;
    case 2: frames.stepFrames(2 + int(m_rng() % 2)); return "step" + what;
    case 3: frames.insertFrame(); return "insert" + what;
    case 4: frames.inbetweenFrames(); return "inbetween" + what;
    case 5: frames.duplicateCurrentFrame(); return "duplicate";
    case 6:
      CopyCommand().execute();
      return "copy frames" + what;
    case 7:
      PasteCommand().execute();
      return "paste frames" + what;
    case 8: frames.eachFrames(2 + int(m_rng() % 2)); return "each" + what;
    case 9:
      if (count == ids.size()) return "cut (nothing)";
      CutCommand().execute();
      return "cut frames" + what;
    default:
      DeleteCommand().execute();
      return "delete frames" + what;
    }
  }

  // A style added on the palette's page, or one copied over another, or
  // deleted (refused while used).
  std::string styleEdit() {
    if (!m_styles) return "styles (nothing)";
    const int count = m_styles->panel()->getChipCount();
    switch (m_rng() % 3) {
    case 0:
      m_styles->clickChip(count);
      return "add style";
    case 1:
      m_styles->select(int(m_rng() % count));
      CopyCommand().execute();
      m_styles->select(int(m_rng() % count));
      PasteStyleCommand().execute();
      return "paste style";
    default:
      m_styles->select(int(m_rng() % count));
      DeleteCommand().execute();
      return "delete style";
    }
  }

  // Another row of the main column that shows a drawing, as Up and Down
  // move there.
  std::string rowChange() {
    TXsheet *sheet = TApplication::instance()->getXsheet();
    std::vector<int> rows;
    for (int r = 0; r < 4; ++r)
      if (!sheet->getCell(r, 1).isEmpty()) rows.push_back(r);
    if (rows.empty()) return "row (nothing)";
    const int row = rows[m_rng() % rows.size()];
    TApplication::instance()->setCurrentRow(row);
    return "row " + std::to_string(row + 1);
  }

  std::string strokeSelectionEdit(const TVectorImageP &image, Tool tool) {
    StrokeArrowTool *arrow = select<StrokeArrowTool>("T_StrokeArrow");
    arrow->onActivate();
    arrow->setPixelSize(1);
    arrow->getSameStyleOption().setValue(false);
    if (image->getStrokeCount() == 0) return "stroke selection (nothing)";
    TSelection::makeCurrent(&arrow->getSelection());
    // One to three strokes.
    const int count = 1 + int(m_rng() % 3);
    for (int k = 0; k < count; ++k) arrow->selectStroke(int(m_rng() % image->getStrokeCount()), k > 0);
    if (arrow->getSelection().isEmpty()) arrow->selectStroke(0, false);
    arrow->updateSelectionBox();
    const TRectD b = arrow->getSelectionBox();
    const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), d(coord(m_rng) / 2, coord(m_rng) / 2);
    const TMouseEvent plain(TPoint(0, 0), 255, TMouseEvent::LeftButton);
    auto handleDrag = [&](const std::vector<TPointD> &points) {
      arrow->mouseMove(points.front(), plain);
      arrow->leftButtonDown(points.front(), plain);
      for (size_t i = 1; i < points.size(); ++i) arrow->leftButtonDrag(points[i], plain);
      arrow->leftButtonUp(points.back(), plain);
    };
    switch (tool) {
    case Move:
      handleDrag({c, c + d * 0.5, c + d});
      return "move";
    case Rotate: {
      const TPointD corner(b.x1, b.y1);
      const double r = std::sqrt(norm2(corner - c)), a0 = std::atan2(corner.y - c.y, corner.x - c.x);
      const double turn = (unit(m_rng) - 0.5) * 1.2 * M_PI;
      std::vector<TPointD> arc;
      for (int k = 0; k <= 6; ++k) arc.push_back(c + r * TPointD(std::cos(a0 + turn * k / 6), std::sin(a0 + turn * k / 6)));
      handleDrag(arc);
      return "rotate";
    }
    case Scale: {
      const TPointD corner(b.x0, b.y0);
      const double k = 0.5 + unit(m_rng);
      handleDrag({corner, c + (corner - c) * (1 + k) * 0.5, c + (corner - c) * k});
      return "scale";
    }
    case Mirror:
      handleDrag({m_rng() % 2 ? TPointD(b.x0, c.y) : TPointD(c.x, b.y0)});
      return "mirror";
    case Nudge:
      for (int k = 0, n = 1 + int(m_rng() % 3); k < n; ++k) arrow->keyDown(18 + int(m_rng() % 4), 0, TPoint());
      return "nudge";
    case Delete:
      DeleteCommand().execute();
      return "delete";
    default:
      CopyCommand().execute();
      PasteCommand().execute();
      return "paste";
    }
  }

  std::string reshapeEdit(const TVectorImageP &image, Tool tool) {
    TPointD p;
    const TPointD d(coord(m_rng) / 4, coord(m_rng) / 4);
    switch (tool) {
    case Smoother: {
      SmootherTool *smoother = select<SmootherTool>("T_Smoother");
      smoother->onActivate();
      smoother->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "smoother (nothing)";
      std::vector<TPointD> rub;
      for (int k = 0; k < 4; ++k) rub.push_back(p + (k % 2 ? d : -d));
      gesture(smoother, rub);
      return "smoother";
    }
    case Thickness: {
      ModifyThicknessTool *thickness = select<ModifyThicknessTool>("T_ModifyThickness");
      thickness->onActivate();
      thickness->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "thickness (nothing)";
      gesture(thickness, {p, p + TPointD(0, d.y / 2), p + TPointD(0, d.y)});
      return "thickness";
    }
    case StrokePoint: {
      ModifyStrokeTool *point = select<ModifyStrokeTool>("T_ModifyStroke");
      point->onActivate();
      point->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "stroke point (nothing)";
      gesture(point, {p, p + d * 0.5, p + d});
      return "stroke point";
    }
    default: {
      WarpTool *magnet = select<WarpTool>("T_Warp");
      magnet->onActivate();
      magnet->onEnter();
      magnet->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "magnet (nothing)";
      p = p + TPointD(coord(m_rng), coord(m_rng)) / 10;
      gesture(magnet, {p, p + d * 0.5, p + d});
      return "magnet";
    }
    }
  }

  template <class Tool>
  Tool *select(const std::string &name) {
    Tool *tool = selectTool<Tool>(name, m_viewer);
    EXPECT_NE(tool, nullptr) << name;
    return tool;
  }

  std::mt19937 m_rng;
  std::uniform_real_distribution<double> coord{-60, 60}, unit{0, 1};
  FakeViewer *m_viewer;
  std::vector<Tool> m_tools;
  FilmStripPanel *m_strip;
  palettetest::Pane *m_styles;
};

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The drawing as a fresh load of its level file shows it: each stroke (id,
// style, control points) and each filled region (style and the stroke
// pieces around it, in the order a computation from scratch lists them,
// which an edit's history does not change).
// The drawings described so far in a sequence, each under its number, found
// by its description and by its file's bytes (which also hold what the
// description leaves out, such as the order of the regions): most are as
// they were a step before, and a state names them by number.
struct Drawings {
  std::map<std::string, int> numbers, byBytes;
  std::vector<std::string> texts;
};
Drawings &drawings() {
  static Drawings known;
  return known;
}

// The filled regions of the drawing as the viewer shows them (its own
// regions, when it has computed them): the style and area of each, sorted.
// Regions found from another history of edits may differ in their last
// digits: the area counts in whole units.
std::string shownFills(const TVectorImageP &image) {
  if (!image->isComputedRegionAlmostOnce()) return "";
  std::vector<std::pair<int, long>> fills;
  std::function<void(const TRegion *)> add = [&](const TRegion *r) {
    if (r->getStyle() != 0) fills.emplace_back(r->getStyle(), std::lround(r->getArea()));
    for (int k = 0; k < r->getSubregionCount(); ++k) add(r->getSubregion(k));
  };
  for (int i = 0; i < image->getRegionCount(); ++i) add(image->getRegion(i));
  std::sort(fills.begin(), fills.end());
  std::string out;
  for (const auto &[style, area] : fills) out += " f" + std::to_string(style) + "/" + std::to_string(area);
  return out;
}

std::string drawing(const TVectorImageP &image) {
  const std::string fills = shownFills(image);
  const std::string bytes = drawingBytes(image) + "\n" + fills;
  auto known = drawings().byBytes.find(bytes);
  if (known != drawings().byBytes.end()) return "#" + std::to_string(known->second);
  TPliLevel level = TPli::decode(drawingBytes(image));
  TVectorImageP fresh = level.frames.empty() ? TVectorImageP() : level.frames.front().second;
  if (!fresh) return "?";
  std::string out;
  for (int i = 0; i < fresh->getStrokeCount(); ++i) {
    const TStroke *s = fresh->getStroke(i);
    out += " s" + std::to_string(s->getId()) + "/" + std::to_string(s->getStyle()) + (s->isSelfLoop() ? "o" : "") + "(";
    for (int k = 0; k < s->getControlPointCount(); ++k) {
      const TThickPoint &p = s->getControlPoint(k);
      out += (k ? " " : "") + number(p.x) + "," + number(p.y) + "," + number(p.thick);
    }
    out += ")";
  }
  std::function<void(const TRegion *)> region = [&](const TRegion *r) {
    if (r->getStyle() != 0) {
      out += " r" + std::to_string(r->getStyle()) + "[";
      for (int e = 0; e < r->getEdgeCount(); ++e)
        out += (e ? " " : "") + std::to_string(r->getEdge(e).strokeId) + ":" + number(r->getEdge(e).w0) + "-" +
               number(r->getEdge(e).w1);
      out += "]";
    }
    for (int k = 0; k < r->getSubregionCount(); ++k) region(r->getSubregion(k));
  };
  for (int i = 0; i < fresh->getRegionCount(); ++i) region(fresh->getRegion(i));
  if (!fills.empty()) out += " shown" + fills;
  auto [entry, added] = drawings().numbers.emplace(out, int(drawings().texts.size()));
  if (added) drawings().texts.push_back(out);
  drawings().byBytes[bytes] = entry->second;
  return "#" + std::to_string(entry->second);
}

// A state with each drawing's number replaced by its description.
std::string expanded(const std::string &state) {
  std::string out;
  for (size_t at = 0; at < state.size();) {
    const size_t hash = state.find('#', at);
    out += state.substr(at, hash - at);
    if (hash == std::string::npos) break;
    size_t end = hash + 1;
    while (end < state.size() && std::isdigit(static_cast<unsigned char>(state[end]))) ++end;
    out += "{" + drawings().texts[size_t(std::stoi(state.substr(hash + 1, end - hash - 1)))] + " }";
    at = end;
  }
  return out;
}

std::string narrow(const std::wstring &name) { return std::string(name.begin(), name.end()); }

// The scene as the edits see it: every level of the cast with its frame ids
// and drawings, the sheet's cells and the palette's pages and styles.
std::string sceneState() {
  TApplication *app = TApplication::instance();
  std::string out = "levels";
  LevelSet *cast = app->getScene().getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) {
    TXshLevel *xl = cast->getLevel(i);
    out += "|" + narrow(xl->getName()) + ":";
    if (xl->getLevel())
      for (const auto &[fid, image] : *xl->getLevel())
        out += " " + std::to_string(fid.getNumber()) + std::string(fid.getLetter() ? 1 : 0, fid.getLetter()) + "=" +
               (TVectorImageP(image) ? drawing(TVectorImageP(image)) : std::string(image ? "raster" : "none"));
  }
  out += "\ncells";
  TXsheet *sheet = app->getXsheet();
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    out += "|";
    for (int r = 0; r < sheet->getFrameCount(); ++r) {
      const TXshCell &cell = sheet->getCell(r, c);
      out += cell.isEmpty() ? std::string(" .")
                            : " " + narrow(cell.m_level->getName()) + std::to_string(cell.getFrameId().getNumber());
    }
  }
  out += "\nstyles";
  TVectorPalette *palette = app->getScene().getPalette();
  for (int p = 0; p < palette->getPageCount(); ++p) {
    out += "|" + palette->getPageName(p) + ":";
    for (int i = 0; i < palette->getPageStyleCount(p); ++i) out += " " + std::to_string(palette->getStyleId(p, i));
  }
  for (int p = 0; p < palette->getPageCount(); ++p)
    for (int i = 0; i < palette->getPageStyleCount(p); ++i) {
      TColorStyle *style = palette->getStyle(palette->getStyleId(p, i));
      TPixelRGBM32 c = style->getMainColor();
      out += " " + std::to_string(style->getTagId()) + "/" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
             std::to_string(c.b) + "," + std::to_string(c.m);
    }
  return out;
}

// The first line where two states differ.
std::string firstDifference(const std::string &expectedState, const std::string &seenState) {
  const std::string expected = expanded(expectedState), seen = expanded(seenState);
  size_t at = 0;
  while (at < expected.size() && at < seen.size() && expected[at] == seen[at]) ++at;
  const size_t line = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = line == std::string::npos ? 0 : line + 1;
  // From the frame or column where they part.
  size_t item = expected.find_last_of("|{", at == 0 ? 0 : at - 1);
  item = item == std::string::npos || item < from ? from : expected.rfind(' ', item);
  return expected.substr(from, expected.find('|', from) - from) + " differ after " + std::to_string(at - item) +
         " characters of \n    expected \"" + expected.substr(item, at - item + 150) + "\"\n    seen     \"" +
         seen.substr(item, at - item + 150) + "\"";
}

// Put after each edit: a step of no effect that, undone or redone, checks
// the scene is the one the edits left at that point, and names the first
// one that is not.
class Checkpoint final : public TUndo {
public:
  Checkpoint(const std::string &expected, const std::string &place, std::string *firstWrong)
      : m_expected(expected), m_place(place), m_firstWrong(firstWrong) {}
  int getSize() const override { return int(sizeof(*this) + m_expected.capacity()); }
  void undo() const override { check(("undo of " + m_next + " back to the scene after ").c_str()); }
  void redo() const override { check("redo of "); }
  // The step that follows, whose undo this one checks.
  void setNext(const std::string &step) { m_next = step; }

private:
  void check(const char *what) const {
    if (!m_firstWrong->empty()) return;
    const std::string seen = sceneState();
    if (seen != m_expected) *m_firstWrong = what + m_place + "\n  " + firstDifference(m_expected, seen);
  }

  std::string m_expected, m_place, m_next = "nothing";
  std::string *m_firstWrong;
};

}  // namespace

// A stroke in frame 1, one in frame 2, a command of the strip on frame 2
// (Duplicate on frame 1, its copy becoming frame 2) and a dot in frame 2
// after it: each undo gives back the scene before its step, each redo the
// scene after it.
TEST(ToolUndo, TheStepsAroundAFilmStripCommandUndoAndRedoExactly) {
  FakeViewer viewer;
  setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
  for (const char *command : {"MI_Cut", "MI_Clear", "MI_Duplicate", "MI_Insert", "MI_Paste"}) {
    makeScene(3);
    TApplication *app = TApplication::instance();
    FilmStripPanel strip(nullptr, "filmstripPanel");
    strip.setGeometry(TRect(0, 0, 109, 999));
    strip.configureNotify(TDimension(110, 1000));
    strip.setLevel(app->getXsheet()->getCell(0, 1).getLevel());
    std::vector<std::string> states{sceneState()};
    auto stroke = [&](int row, const std::vector<TPointD> &points) {
      app->setCurrentRow(row);
      selectTool<PenTool>("T_Pen", &viewer);
      drag(points);
      states.push_back(sceneState());
    };
    stroke(0, {{-20, 0}, {0, 10}, {20, 0}});
    stroke(1, {{-20, 20}, {0, 30}, {20, 20}});
    // A click on frame 2 (1) in the strip.
    const int frame = std::string(command) == "MI_Duplicate" ? 1 : 2;
    const TMouseEvent click(TPoint(50, strip.getLy() - (frame - 1) * strip.getCellHeight() - 30), 255,
                            TMouseEvent::LeftButton);
    strip.leftButtonDown(click);
    strip.leftButtonUp(click);
    // Copy is a step of its own.
    if (std::string(command) == "MI_Paste") {
      TGuiCommand::execute("MI_Copy");
      states.push_back(sceneState());
    }
    TGuiCommand::execute(command);
    states.push_back(sceneState());
    stroke(1, {{5, -30}});
    for (size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_TRUE(TUndoManager::manager()->undo()) << command;
      EXPECT_TRUE(sceneState() == states[k - 1]) << command << ", undo to step " << k - 1 << ": "
                                                 << firstDifference(states[k - 1], sceneState());
    }
    for (size_t k = 1; k < states.size(); ++k) {
      ASSERT_TRUE(TUndoManager::manager()->redo()) << command;
      EXPECT_TRUE(sceneState() == states[k]) << command << ", redo of step " << k << ": "
                                             << firstDifference(states[k], sceneState());
    }
    TSelection::makeCurrent(nullptr);
    TUndoManager::manager()->reset();
    drawings() = Drawings();
  }
}

// Cells of a level set in the main column with no layout update, so that
// no slot holds the level, and a dot above them where no cell is: each undo
// gives back the scene before the dot, each redo the scene after it, and a
// layout update after either finds the cells the undo gave back.
TEST(ToolUndo, ADotAboveTheCellsOfALevelNoSlotHoldsUndoesAndRedoesExactly) {
  struct Case {
    const char *what;
    int rows[3];  // of frames 1 to 3, -1: not shown
    int dotRow;
  };
  const Case cases[] = {{"row 1 emptied, dot at row 1", {-1, 1, 2}, 0},
                        {"cells at rows 5 to 7, dot at row 2", {4, 5, 6}, 1}};
  FakeViewer viewer;
  TApplication *app = TApplication::instance();
  auto setUp = [&](const Case &c) {
    makeScene(3);
    TXsheet *sheet = app->getXsheet();
    TXshLevelP level = sheet->getCell(0, 1).m_level;
    sheet->clearCells(0, 1, 3);
    for (int f = 1; f <= 3; ++f)
      if (c.rows[f - 1] >= 0) sheet->setCell(c.rows[f - 1], 1, TXshCell(level, TFrameId(f)));
    sheet->updateFrameCount();
    app->setCurrentCell(c.dotRow, 1);
    app->updateCurrentImage();
  };
  auto rebuilt = [&] {
    app->getScene().updateLayout();
    app->updateCurrentImage();
    return sceneState();
  };
  // The main slot holds a level of the cast, or none.
  auto slotOfTheCast = [&] {
    TXshLevel *main = app->getScene().getMainLevel();
    LevelSet *cast = app->getScene().getLevelSet();
    for (int i = 0; main && i < cast->getLevelCount(); ++i)
      if (cast->getLevel(i) == main) return true;
    return !main;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setUp(c);
    const std::string beforeRebuilt = rebuilt();
    setUp(c);
    ASSERT_FALSE(app->getScene().getMainLevel());
    ASSERT_FALSE(currentVectorImage());
    const std::string before = sceneState();
    selectTool<PenTool>("T_Pen", &viewer);
    drag({TPointD(10, 10)});
    const std::string after = sceneState();
    // The level's three drawings still show, the dot in one of them.
    int shown = 0;
    for (int r = 0; r < app->getXsheet()->getFrameCount(); ++r)
      if (TXshLevel *level = app->getXsheet()->getCell(r, 1).getLevel()) shown += level->getName() == L"a";
    EXPECT_EQ(shown, 3) << expanded(after).substr(0, expanded(after).find("\nstyles"));
    ASSERT_TRUE(currentVectorImage());
    EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_TRUE(sceneState() == before) << "undo " << round << ": " << firstDifference(before, sceneState());
      EXPECT_TRUE(slotOfTheCast());
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_TRUE(sceneState() == after) << "redo " << round << ": " << firstDifference(after, sceneState());
      EXPECT_TRUE(slotOfTheCast());
    }
    EXPECT_TRUE(rebuilt() == after) << "rebuilt after: " << firstDifference(after, sceneState());
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_TRUE(sceneState() == before) << "undo after a rebuild: " << firstDifference(before, sceneState());
    EXPECT_TRUE(rebuilt() == beforeRebuilt) << "rebuilt before: " << firstDifference(beforeRebuilt, sceneState());
    TUndoManager::manager()->reset();
    drawings() = Drawings();
  }
}

TEST(ToolUndo, RandomEditsUndoAndRedoExactly) {
  useDejaVuOnly();
  // A refused style delete says why in a box: logged, never shown.
  ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  FakeViewer viewer;
  setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
  const char *seeds = std::getenv("KOV_TOOLUNDO_SEEDS");
  const int seedCount = seeds ? std::max(1, std::atoi(seeds)) : 2;
  for (int seed = 1; seed <= seedCount; ++seed) {
    makeScene(4);
    clipboard() = TDataP();
    TXshLevelP xl = TApplication::instance()->getXsheet()->getCell(0, 1).m_level;
    TVectorImageP image = currentVectorImage();
    addSplitSquare(image);
    image->addStroke(square(-30, 50, 10, 80));
    image->addStroke(segment(20, 50, 60, 90));
    image->fill(TPointD(-10, 65), 4);
    // Frames 2 to 4 hold copies of the first drawing, moved; every other
    // sequence numbers the frames 1, 3, 5, 7 as a level read with gaps.
    TLevelP frames = TApplication::instance()->getXsheet()->getCell(0, 1).getLevel()->getLevel();
    const int step = seed % 2 ? 1 : 2;
    for (int f = 2; f <= 4; ++f) {
      TVectorImageP copy(image->clone());
      copy->transform(TTranslation(8 * f, -5 * f));
      frames->removeFrame(TFrameId(f));
      frames->setFrame(TFrameId(1 + step * (f - 1)), copy);
      TApplication::instance()->getXsheet()->setCell(f - 1, 1, TXshCell(xl, TFrameId(1 + step * (f - 1))));
    }
    auto strip = std::make_unique<FilmStripPanel>(nullptr, "filmstripPanel");
    strip->setGeometry(TRect(0, 0, 109, 1999));
    strip->configureNotify(TDimension(110, 2000));
    auto styles = std::make_unique<palettetest::Pane>();
    const std::string start = sceneState();
    Edits edits(seed, &viewer,
                {Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow, Move, Rotate, Scale, Mirror, Nudge, Delete,
                 Paste, Smoother, Thickness, StrokePoint, Magnet, Text, Frames, Frames, Frames, Styles, Row, Row},
                strip.get(), styles.get());
    std::vector<std::string> steps;
    std::string firstWrong;
    Checkpoint *last = nullptr;
    for (int i = 0; i < 300; ++i) {
      steps.push_back(std::to_string(i + 1) + ". " + edits.edit());
      if (last) last->setNext(steps.back());
      // The step and the few before it name the place.
      std::string place;
      for (size_t k = steps.size() > 6 ? steps.size() - 6 : 0; k < steps.size(); ++k) place += steps[k] + ", ";
      TUndoManager::manager()->add(last = new Checkpoint(sceneState(), place, &firstWrong));
    }
    const std::string end = sceneState();
    while (TUndoManager::manager()->undo()) {
    }
    EXPECT_EQ(firstWrong, "") << "seed " << seed;
    EXPECT_TRUE(sceneState() == start) << "seed " << seed << ": undo all: " << firstDifference(start, sceneState());
    firstWrong.clear();
    while (TUndoManager::manager()->redo()) {
    }
    EXPECT_EQ(firstWrong, "") << "seed " << seed;
    EXPECT_TRUE(sceneState() == end) << "seed " << seed << ": redo all: " << firstDifference(end, sceneState());
    TSelection::makeCurrent(nullptr);
    TUndoManager::manager()->reset();
    drawings() = Drawings();
  }
  TToolManager::instance()->setCurrentTool("T_Pen");
}
