// Seeded sequences of the commands that change a scene (the vector tools,
// also where they make their drawing, the film strip's frame commands, the
// sheet's cell edits and timing commands in any of the first seven columns,
// sub-sheets opened and closed, the palette's styles, sounds loaded, pegbars
// keyed by the pegbar arrow), undone and redone through their own records:
// after every single undo the scene is the one before that step, after
// every redo the one after it (see undostate.h); each step keeps every
// drawing, cell and key of every sheet it does not take out (see
// stepjudge.h), and a click on a strip frame makes current a cell that
// shows its drawing; saved after every k-th step of a set (and its first
// undo and redo), after the steps and after all is undone and redone, the
// scene loads as it was saved, its slots and frame counts included (see
// saveEvery). Small sets of commands run many short
// sequences, the full mix a few long ones: KOV_TOOLUNDO_SEEDS sets the full
// mix's seeds, KOV_TOOLUNDO_SET_SEEDS those of each small set ("N" or "A-B").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "appquestions.h"
#include "arrowtool.h"
#include "bendertool.h"
#include "childsheetcommands.h"
#include "cuttertool.h"
#include "edittest.h"
#include "erasertool.h"
#include "../browsers/casttest.h"
#include "../palette/palettetest.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "filmstripview.h"
#include "filltool.h"
#include "iomanager.h"
#include "joinertool.h"
#include "layoutjudge.h"
#include "levelarrowtool.h"
#include "levelset.h"
#include "magnettool.h"
#include "markjudge.h"
#include "pentool.h"
#include "selectioncommands.h"
#include "smoothertool.h"
#include "strokearrowtool.h"
#include "strokepointtool.h"
#include "texttool.h"
#include "tguicommand.h"
#include "timagewriter.h"
#include "tmessage.h"
#include "thicknesstool.h"
#include "tregion.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "stepjudge.h"
#include "castjudge.h"
#include "undostate.h"
#include "wsmessagebox.h"
#include "xshcellarea.h"
#include "xshcellselection.h"
#include "xshcolumnarea.h"
#include "xshviewer.h"

using namespace tooltest;
using namespace edittest;
using namespace undotest;

namespace {

TMouseEvent at(const TPointD &world) {
  return TMouseEvent(TPoint(int(std::lround(world.x + 100)), int(std::lround(world.y + 100))), 255, 1);
}

enum Tool {
  Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow, Move, Rotate, Scale, Mirror, Nudge, Delete, Paste,
  Smoother, Thickness, StrokePoint, Magnet, Text, Frames, Styles, Row, EmptyRow, Cells, SubSheet,
  Sound, Keys, CellsAnywhere, DrawnCell, AnyCell,
  SoundCells,
  LevelLoad,
  MainIntoSubSheet,
  BackgroundLoad,
  ChangedFileLoad,
  OwnAndMainSubSheet,
  StripCutAndPaste,
  StripCutAtCurrent,
  CloneMainColumn,
  StripDeleteOrInbetween,
  LevelFrames,
  Pegbars,
  CastRemove,
  BackgroundIntoSubSheet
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

// The panes whose commands the edits give: the film strip, the palette's
// page and the sheet's cells. The strip in its pane shows the current
// cell's level, as the program's does; alone, the level the steps give it.
struct Panes {
  FilmStripPanel *strip = nullptr;
  palettetest::Pane *styles = nullptr;
  TXshCellViewer22 *cells = nullptr;
  bool stripInPane = false;
  TXshCellViewer12 *headers = nullptr;
};

// The rows of the main column (or another) of the open sheet that show a
// cell.
std::vector<int> rowsWithCells(int c = 1) {
  TXsheet *sheet = TApplication::instance()->getXsheet();
  std::vector<int> rows;
  TXshColumn *column = sheet->getColumn(c);
  for (int r = 0, last = column ? column->getMaxFrame() : -1; r <= last; ++r)
    if (!sheet->getCell(r, c).isEmpty()) rows.push_back(r);
  return rows;
}

// A click on the strip's frame at a position (0 the first) with the keys
// of the flags held.
void clickFrame(FilmStripPanel *strip, size_t position, int flags) {
  const int y = strip->getScrollPosition().y + strip->getLy() - int(position) * strip->getCellHeight() - 30;
  const TMouseEvent event(TPoint(50, y), 255, TMouseEvent::LeftButton | flags);
  strip->leftButtonDown(event);
  strip->leftButtonUp(event);
}

// The sheet's pane, whose cell area takes the cell commands.
std::unique_ptr<TXshViewer> sheetPane() {
  auto sheet = std::make_unique<TXshViewer>(nullptr, "P_XshView", 0);
  sheet->setGeometry(TRect(0, 0, 499, 399));
  sheet->configureNotify(sheet->getSize());
  sheet->activate();
  return sheet;
}

// A letter written by the text tool at the point; false without fonts.
// Written by the click outside, which opens an empty box; Escape closes
// that one.
bool write(FakeViewer *viewer, const TPointD &at, char letter) {
  TextTool *text = selectTool<TextTool>("T_Text", viewer);
  EXPECT_NE(text, nullptr);
  text->onActivate();
  if (!text->areFontsAvailable()) return false;
  auto *size = dynamic_cast<TEnumProperty *>(text->getProperties(0)->getProperty("W_ToolOptions_Size"));
  size->setValue(L"36");
  text->onPropertyChanged("W_ToolOptions_Size");
  text->leftButtonDown(at, TMouseEvent());
  text->keyDown(letter, 0, TPoint());
  text->leftButtonDown(TPointD(500, 500), TMouseEvent());
  text->keyDown(27, 0, TPoint());
  return true;
}

// The files the loads read, two of each kind: vector levels (saved with a
// scene), background pictures and sounds. A step may replace one by
// another of its kind or remove it: each sequence starts with the files
// as first written.
class LoadFiles {
public:
  enum Kind { Level, Background, Sound };
  static LoadFiles &instance() {
    static LoadFiles files;
    return files;
  }
  TFilePath path(Kind kind, int k) const {
    switch (kind) {
    case Level: return TFilePath(m_folder + "/" + levelName(k) + "_files/" + levelName(k) + ".pli");
    case Background: return TFilePath(m_folder + "/sky" + std::to_string(k + 1) + ".png");
    default: return TFilePath(m_folder + "/sound" + std::to_string(k + 1) + ".wav");
    }
  }
  void restore() {
    if (!m_changed) return;
    for (const Kind kind : {Level, Background, Sound})
      for (int k = 0; k < 2; ++k) write(kind, k, false);
    m_changed = false;
  }
  void replace(Kind kind, int k) {
    m_changed = true;
    write(kind, k, true);
  }
  void remove(Kind kind, int k) {
    m_changed = true;
    std::filesystem::remove(path(kind, k).getString());
  }

private:
  LoadFiles() : m_folder(kovtest::makeTempDir("toolundofiles")) {
    for (const Kind kind : {Level, Background, Sound})
      for (int k = 0; k < 2; ++k) write(kind, k, false);
  }
  static std::string levelName(int k) { return k ? "run" : "walk"; }

  // The file as first written, or another of its kind.
  void write(Kind kind, int k, bool other) const {
    const int size = other ? 3 : 2;
    if (kind == Level) {
      TSceneModel source;
      TLevelP level(new TLevel());
      for (int f = 1; f <= size; ++f) {
        TVectorImageP image(new TVectorImage());
        image->addStroke(other ? segment(-10 * f, 30, 30, -10 * f) : square(-20 * f, -20, 40, 30 * f));
        image->getStroke(0)->setStyle(22 + f);
        level->setFrame(TFrameId(f), image);
      }
      const std::string name = levelName(k);
      source.getLevelSet()->createLevelNamed(std::wstring(name.begin(), name.end()), level);
      source.save(TFilePath(m_folder + "/" + levelName(k) + ".kov"));
    } else if (kind == Background) {
      TRaster32P raster(8 * (k + 1) + 4 * size, 8);
      raster->fill(other ? TPixelRGBM32(30, 40, 200, 255) : TPixelRGBM32(200, 30, 30, 255));
      TImageWriter::save(path(kind, k), TRasterP(raster));
    } else {
      const int samples = (k ? 90000 : 30000) / (other ? 2 : 1);
      TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples);
      for (int i = 0; i < samples; ++i) track->setSample(i, 0, (i * (other ? 53 : 37)) % 20000 - 10000);
      TSoundTrackWriter::save(path(kind, k), track);
    }
  }

  std::string m_folder;
  bool m_changed = false;
};

class Edits {
public:
  Edits(int seed, FakeViewer *viewer, std::vector<Tool> tools, Panes panes = Panes())
      : m_rng(seed), m_viewer(viewer), m_tools(tools), m_strip(panes.strip), m_styles(panes.styles),
        m_cells(panes.cells), m_stripInPane(panes.stripInPane), m_headers(panes.headers) {}

  TPointD point() { return TPointD(coord(m_rng), coord(m_rng)); }

  // One edit by a tool picked at random; answers the tool's name.
  std::string edit() {
    return namedWithPendingText([this] { return randomEdit(); });
  }

  // A step named as edit() names it, given again (see replayStep).
  std::string replay(const std::string &step) {
    return namedWithPendingText([&] { return replayStep(step); });
  }

  // The step's name, and pendingTextSet when it left the text tool holding
  // text: leaving wrote it (a failed write keeps it held).
  template <class Step>
  std::string namedWithPendingText(Step step) {
    auto *text = dynamic_cast<TextTool *>(TToolManager::instance()->getCurrentTool());
    const bool pending = text && !text->getChars().empty();
    std::string name = step();
    if (pending && text->getChars().empty() && TToolManager::instance()->getCurrentTool() != text)
      name += pendingTextSet;
    return name;
  }

  std::string randomEdit() {
    const Tool tool = m_tools[m_rng() % m_tools.size()];
    if (tool == SoundCells) return soundCellEdit();
    if (tool == LevelLoad) return loadLevelFile(int(m_rng() % 2));
    if (tool == MainIntoSubSheet) return mainIntoSubSheet();
    if (tool == BackgroundLoad) return loadBackground(int(m_rng() % 2));
    if (tool == ChangedFileLoad) return loadOverAChangedFile();
    if (tool == OwnAndMainSubSheet) return ownAndMainSubSheet();
    if (tool == StripCutAndPaste) return stripCutOrPaste();
    if (tool == StripCutAtCurrent) return stripCutAtCurrent();
    if (tool == CloneMainColumn) return cloneMainColumn();
    if (tool == StripDeleteOrInbetween) return stripDeleteOrInbetween();
    if (tool == LevelFrames) return levelFrameEdit();
    if (tool == Pegbars) return pegbarEdit();
    if (tool == CastRemove) return castRemove();
    if (tool == BackgroundIntoSubSheet) return mainIntoSubSheet(0);
    // The pen and the text make their drawing where there is none.
    switch (tool) {
    case Pen:
    case Text:
    case Frames:
    case Styles:
    case Row:
    case EmptyRow:
    case Cells:
    case SubSheet:
    case Sound:
    case Keys:
    case CellsAnywhere:
    case DrawnCell:
    case AnyCell:
      break;
    default:
      // A command that took frames may leave the row without a drawing:
      // the user goes up to the first.
      if (!currentVectorImage()) {
        std::vector<int> rows = rowsWithCells();
        TApplication::instance()->setCurrentRow(rows.empty() ? 0 : rows.front());
      }
    }
    TVectorImageP image = currentVectorImage();
    switch (tool) {
    case Pen:
    case Text:
    case Frames:
    case Styles:
    case Row:
    case EmptyRow:
    case Cells:
    case SubSheet:
    case Sound:
    case Keys:
    case CellsAnywhere:
    case DrawnCell:
    case AnyCell:
      break;
    default:
      if (!image) return "(no drawing)";
    }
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
    case EmptyRow:
      return emptyRow();
    case Cells:
      return cellEdit();
    case SubSheet:
      return subSheet();
    case Sound:
      return loadSound(int(m_rng() % 2));
    case Keys:
      return keyEdit();
    case CellsAnywhere:
      return cellsAnywhere();
    case DrawnCell:
      return drawnCellEdit();
    case AnyCell:
      return anyCell();
    case Text: {
      const TPointD p = point();
      return write(m_viewer, p, char('A' + int(m_rng() % 26))) ? "text" : "text (no fonts)";
    }
    }
    return "";
  }

  // A step named as edit() names it, given again: pen strokes, dots and
  // letters (at points of the sequence's own), rows, sub-sheets, the
  // sheet's cell commands and the strip's frame commands.
  std::string replayStep(const std::string &step) {
    if (step.find("(nothing)") != std::string::npos) return step;
    if (step == "pen" || step == "pen dot") {
      select<PenTool>("T_Pen");
      TPointD p = point(), d(coord(m_rng) / 4, coord(m_rng) / 4);
      if (step == "pen dot")
        drag({p});
      else
        drag({p, p + d, p + 2 * d + TPointD(d.y, -d.x) * 0.5, p + 3 * d});
      return step;
    }
    if (step == "text") return write(m_viewer, point(), 'K') ? "text" : "text (no fonts)";
    // All strokes of the current drawing to the clipboard.
    if (step == "copy strokes") {
      TVectorImageP image = currentVectorImage();
      StrokeArrowTool *arrow = select<StrokeArrowTool>("T_StrokeArrow");
      arrow->onActivate();
      if (!image || image->getStrokeCount() == 0) return "copy strokes (nothing)";
      TSelection::makeCurrent(&arrow->getSelection());
      for (int i = 0; i < image->getStrokeCount(); ++i) arrow->selectStroke(i, i > 0);
      CopyCommand().execute();
      return step;
    }
    if (step == "main cells into a new sub-sheet") return mainIntoSubSheet();
    if (step == "background cells into a new sub-sheet") return mainIntoSubSheet(0);
    if (step == "cast remove of the background" || step == "cast remove of the soundtrack") {
      const bool sound = step == "cast remove of the soundtrack";
      return casttest::removeInCast(sound) ? step : step + " (none)";
    }
    if (step == "main cells below a new sub-sheet's own drawings") return ownAndMainSubSheet();
    if (step == "new sub-sheet" || step == "close sub-sheet") {
      TSelection::makeCurrent(nullptr);
      TGuiCommand::execute(step == "new sub-sheet" ? "MI_OpenChild" : "MI_CloseChild");
      return step;
    }
    int r0 = 0, r1 = 0, c = 0, n = 0;
    if (std::sscanf(step.c_str(), "open sub-sheet of column %d", &c) == 1) {
      TSelection::makeCurrent(nullptr);
      openChildSheet(c - 1);
      return step;
    }
    char name[32] = {};
    if (std::sscanf(step.c_str(), "row %d", &r0) == 1 || std::sscanf(step.c_str(), "empty row %d", &r0) == 1) {
      TSelection::makeCurrent(nullptr);
      TApplication::instance()->setCurrentRow(r0 - 1);
      return step;
    }
    if (std::sscanf(step.c_str(), "cell %d of column %d", &r0, &c) == 2) {
      TSelection::makeCurrent(nullptr);
      TApplication::instance()->setCurrentCell(r0 - 1, c - 1);
      return step;
    }
    if (std::sscanf(step.c_str(), "cells %31s %d-%d of column %d", name, &r0, &r1, &c) == 4)
      return cellCommand(name, r0 - 1, r1 - 1, c - 1);
    if (std::sscanf(step.c_str(), "sound %d", &n) == 1) return loadSound(n - 1);
    if (std::sscanf(step.c_str(), "level file %d", &n) == 1) return loadLevelFile(n - 1);
    if (std::sscanf(step.c_str(), "background file %d", &n) == 1) return loadBackground(n - 1);
    double dx = 0, dy = 0;
    if (std::sscanf(step.c_str(), "key of column %d by %lf,%lf", &c, &dx, &dy) == 3)
      return keyCommand(c - 1, TPointD(dx, dy));
    if (std::sscanf(step.c_str(), "key of camera by %lf,%lf", &dx, &dy) == 2) return keyCommand(-1, TPointD(dx, dy));
    if (step == "duplicate") return stripFrameCount() ? frameCommand(step, 0, 1, 0) : "frames (nothing)";
    // The strip's Cut of all its level's frames, which the sequences leave
    // out (their cuts leave a frame).
    if (step == "cut all frames")
      return stripFrameCount() ? frameCommand(step, 0, stripFrameCount(), 0) : "frames (nothing)";
    // "<name>[by] <first>+<count>", the name of one or two words.
    const size_t space = step.rfind(' ');
    if (space == std::string::npos || std::sscanf(step.c_str() + space, " %d+%d", &r0, &n) != 2) {
      ADD_FAILURE() << "no such step: " << step;
      return step;
    }
    std::string command = step.substr(0, space);
    int by = 0;
    if (std::isdigit(static_cast<unsigned char>(command.back()))) {
      by = command.back() - '0';
      command.pop_back();
    }
    if (!stripFrameCount()) return "frames (nothing)";
    return frameCommand(command, size_t(r0 - 1), size_t(n), by);
  }

private:
  // A stroke's point picked at random; false when the drawing has none.
  bool pointOnStroke(const TVectorImageP &image, TPointD &p) {
    if (image->getStrokeCount() == 0) return false;
    TStroke *s = image->getStroke(int(m_rng() % image->getStrokeCount()));
    p = s->getPoint(0.1 + 0.8 * unit(m_rng));
    return true;
  }

  // A film-strip command on one to four frames of the strip's level,
  // through its panel as the user gives it.
  std::string frameEdit() {
    const size_t frameCount = stripFrameCount();
    if (!frameCount) return "frames (nothing)";
    const size_t first = m_rng() % frameCount, count = std::min(frameCount - first, size_t(1 + m_rng() % 4));
    // A level of more than eight frames only shrinks; a cut leaves a frame.
    static const char *const names[] = {"reverse", "swing",  "step",        "insert", "inbetween",
                                        "duplicate", "copy frames", "paste frames", "each", "cut frames"};
    const unsigned pick = frameCount > 8 ? 8 + m_rng() % 3 : m_rng() % 13;
    if (pick >= std::size(names)) return frameCommand("delete frames", first, count, 0);
    const std::string name = names[pick];
    const int by = name == "step" || name == "each" ? 2 + int(m_rng() % 2) : 0;
    return frameCommand(name, first, count, by);
  }

  // Cut, Delete, Copy or Paste of the strip on one to four frames of its
  // level.
  std::string stripCutOrPaste() {
    const size_t frameCount = stripFrameCount();
    if (!frameCount) return "frames (nothing)";
    const size_t first = m_rng() % frameCount, count = std::min(frameCount - first, size_t(1 + m_rng() % 4));
    static const char *const names[] = {"cut frames", "delete frames", "copy frames", "paste frames"};
    return frameCommand(names[m_rng() % std::size(names)], first, count, 0);
  }

  // Cut or Delete of the strip on one to three frames from the one the
  // current cell shows, as the user takes the frame the strip highlights.
  std::string stripCutAtCurrent() {
    const size_t frameCount = stripFrameCount();
    TXshLevel *level = m_strip->getLevel();
    const TXshCell cell = TApplication::instance()->getXsheet()->getCell(TApplication::instance()->getCurrentRow(), 1);
    if (!frameCount || cell.getLevel() != level) return "frames (nothing)";
    const std::vector<TFrameId> ids = level->getLevel()->getFrameIds();
    const size_t first = size_t(std::find(ids.begin(), ids.end(), cell.getFrameId()) - ids.begin());
    if (first >= frameCount) return "frames (nothing)";
    const size_t count = std::min(frameCount - first, size_t(1 + m_rng() % 3));
    return frameCommand(m_rng() % 4 ? "cut frames" : "delete frames", first, count, 0);
  }

  // Clone Level of all the main column's cells: the column shows the
  // clone alone, the strip on it where the current cell is one of them,
  // until a rebuild of the layout moves it out of the main column.
  std::string cloneMainColumn() {
    const std::vector<int> rows = rowsWithCells();
    if (!m_cells || rows.empty()) return "cells (nothing)";
    return cellCommand("CloneLevel", rows.front(), rows.back(), 1);
  }

  // Delete of the strip on one to four frames of its level, or Inbetween
  // on three or four.
  std::string stripDeleteOrInbetween() {
    const size_t frameCount = stripFrameCount();
    const bool inbetween = m_rng() % 2 && frameCount >= 3;
    if (!frameCount) return "frames (nothing)";
    const size_t least = inbetween ? 3 : 1, first = m_rng() % (frameCount - least + 1);
    const size_t count = std::min(frameCount - first, least + m_rng() % 2 + (inbetween ? 0 : m_rng() % 3));
    return frameCommand(inbetween ? "inbetween" : "delete frames", first, count, 0);
  }

  // The frames of the level the strip shows for frameEdit; 0 without one
  // of two frames or more. In its pane the strip shows the current cell's
  // level; alone it is given the level of the main column's first cell.
  size_t stripFrameCount() {
    if (!m_strip) return 0;
    TXshLevel *xl = m_strip->getLevel();
    if (!m_stripInPane) {
      std::vector<int> rows = rowsWithCells();
      xl = rows.empty() ? nullptr : TApplication::instance()->getXsheet()->getCell(rows.front(), 1).m_level.getPointer();
    }
    if (!xl || !xl->getLevel() || xl->getLevel()->getFrameCount() < 2) return 0;
    if (!m_stripInPane) m_strip->setLevel(xl);
    return size_t(xl->getLevel()->getFrameCount());
  }

  // The strip's command of that name on `count` frames from `first` (0 the
  // first): a click on the first frame, a Shift-click on the last.
  std::string frameCommand(const std::string &name, size_t first, size_t count, int by) {
    FilmStripSelection &frames = m_strip->getFrameSelection();
    const size_t ids = size_t(stripFrameCount());
    const bool marked = TObserverRegistry::instance()->isSceneModified();
    clickFrame(m_strip, first, 0);
    judgeClick(first);
    if (count > 1) clickFrame(m_strip, first + count - 1, TMouseEvent::ShiftKey);
    // The clicks only point at frames.
    if (!marked && TObserverRegistry::instance()->isSceneModified() && m_wrong.empty())
      m_wrong = "the clicks on strip frames " + std::to_string(first + 1) + " to " + std::to_string(first + count) +
                " mark the scene changed";
    const std::string what = " " + std::to_string(first + 1) + "+" + std::to_string(count);
    if (name == "reverse") frames.reverseFrames();
    else if (name == "swing") frames.swingFrames();
    else if (name == "step") frames.stepFrames(by);
    else if (name == "insert") frames.insertFrame();
    else if (name == "inbetween") frames.inbetweenFrames();
    else if (name == "duplicate") frames.duplicateCurrentFrame();
    else if (name == "copy frames") CopyCommand().execute();
    else if (name == "paste frames") PasteCommand().execute();
    else if (name == "each") frames.eachFrames(by);
    else if (name == "cut all frames") CutCommand().execute();
    else if (name == "cut frames" && count == ids) return "cut (nothing)";
    else if (name == "cut frames") CutCommand().execute();
    else DeleteCommand().execute();
    if (name == "duplicate" || name == "cut all frames") return name;
    return name + (by ? std::to_string(by) : "") + what;
  }

  // A click on a strip frame whose drawing a row of the open sheet's main
  // column shows makes a cell that shows it current, where the next stroke
  // goes.
  void judgeClick(size_t position) {
    TXshLevel *xl = m_strip->getLevel();
    TLevelP level = xl ? xl->getLevel() : TLevelP();
    const std::vector<TFrameId> ids = level ? level->getFrameIds() : std::vector<TFrameId>();
    if (position >= ids.size() || !m_wrong.empty()) return;
    const TImageP clicked = level->frame(ids[position]);
    TApplication *app = TApplication::instance();
    TXsheet *sheet = app->getXsheet();
    TXshColumn *main = sheet->getColumn(1);
    bool shown = false;
    for (int r = 0, last = main ? main->getMaxFrame() : -1; r <= last && clicked; ++r)
      shown = shown || sheet->getCell(r, 1).getImage() == clicked;
    const int column = app->getCurrentColumn();
    if (shown && (column < 0 || sheet->getCell(app->getCurrentRow(), column).getImage() != clicked))
      m_wrong = "the click on strip frame " + std::to_string(position + 1) + " makes current row " +
                std::to_string(app->getCurrentRow() + 1) + " of column " + std::to_string(column + 1) +
                ", which shows another drawing";
  }

  // Level-frame mode as the user enters and moves in it: a click on a strip
  // frame whose drawing no row of the open sheet's main column shows (now
  // and then just below the strip's last frame), Up and Down across the
  // level's ends, Clone Level of the current row's cell (the mode stays),
  // and the strip's Duplicate and Cut of the drawing shown.
  std::string levelFrameEdit() {
    TApplication *app = TApplication::instance();
    TXshLevel *xl = m_strip ? m_strip->getLevel() : nullptr;
    const TLevelP level = xl ? xl->getLevel() : TLevelP();
    const size_t count = level ? size_t(level->getFrameCount()) : 0;
    if (!count) return "level frame (nothing)";
    const int shownAt = app->isLevelMode() && app->getCurrentLevel() == xl
                            ? m_strip->getFrameSelection().positionOf(app->getCurrentLevelFrame())
                            : -1;
    switch (m_rng() % 10) {
    case 0:
    case 1:
    case 2: {
      TXsheet *sheet = app->getXsheet();
      std::set<TImageP> shown;
      for (int row : rowsWithCells()) shown.insert(sheet->getCell(row, 1).getImage());
      std::vector<size_t> unshown;
      size_t k = 0;
      for (const auto &frame : *level) {
        if (!shown.count(frame.second)) unshown.push_back(k);
        ++k;
      }
      const size_t at = m_rng() % 6 == 0 ? count
                        : unshown.empty() ? m_rng() % count
                                          : unshown[m_rng() % unshown.size()];
      TSelection::makeCurrent(nullptr);
      clickFrame(m_strip, at, 0);
      judgeClick(at);
      return "strip frame " + std::to_string(at + 1);
    }
    case 3: {
      const bool up = m_rng() % 2;
      const int times = 1 + int(m_rng() % 3);
      TSelection::makeCurrent(nullptr);
      for (int k = 0; k < times; ++k) up ? app->goToPrevFrame() : app->goToNextFrame();
      return std::string(up ? "up " : "down ") + std::to_string(times);
    }
    case 4:
    case 5: {
      // The current row's cell, or every cell of the main column: then no
      // cell of the open sheet shows the strip's level.
      const std::vector<int> rows = rowsWithCells();
      if (!m_cells || rows.empty()) return "cells (nothing)";
      const int row = app->getCurrentRow();
      return m_rng() % 2 ? cellCommand("CloneLevel", row, row, 1) : cellCommand("CloneLevel", 0, rows.back(), 1);
    }
    case 6:
    case 7:
    case 8:
      return frameCommand("duplicate", shownAt >= 0 ? size_t(shownAt) : m_rng() % count, 1, 0);
    default:
      if (count < 2) return "cut (nothing)";
      return frameCommand("cut frames", shownAt >= 0 ? size_t(shownAt) : m_rng() % count, 1, 0);
    }
  }

public:
  // What a click of the steps showed wrongly, once; "" when nothing.
  std::string takeWrong() { return std::exchange(m_wrong, std::string()); }

private:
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
    std::vector<int> rows = rowsWithCells();
    if (rows.empty()) return "row (nothing)";
    const int row = rows[m_rng() % rows.size()];
    TSelection::makeCurrent(nullptr);
    TApplication::instance()->setCurrentRow(row);
    return "row " + std::to_string(row + 1);
  }

  // A click on an empty row of the main column, where the next stroke
  // makes its drawing: just below the level's last cell or a few rows
  // further, just above its first cell, in a gap between its cells.
  std::string emptyRow() {
    std::vector<int> rows = rowsWithCells(), empty;
    if (rows.empty()) {
      empty = {0, 1, 3};
    } else {
      empty = {rows.back() + 1, rows.back() + 1, rows.back() + 2 + int(m_rng() % 3)};
      if (rows.front() > 0) empty.insert(empty.end(), {rows.front() - 1, rows.front() - 1, 0});
      for (size_t k = 1; k < rows.size(); ++k)
        if (rows[k] > rows[k - 1] + 1) empty.push_back(rows[k - 1] + 1 + int(m_rng() % (rows[k] - rows[k - 1] - 1)));
    }
    const int row = empty[m_rng() % empty.size()];
    TSelection::makeCurrent(nullptr);
    TApplication::instance()->setCurrentRow(row);
    return "empty row " + std::to_string(row + 1);
  }

  // A command of the sheet's cells on one to four rows of the main column
  // (now and then of a column after the fixed ones), the cells selected as
  // the user drags over them.
  std::string cellEdit() {
    if (!m_cells) return "cells (nothing)";
    TXsheet *sheet = TApplication::instance()->getXsheet();
    const int c = m_rng() % 5 ? 1 : 3 + int(m_rng() % 2);
    TXshColumn *column = sheet->getColumn(c);
    const int last = std::max(column ? column->getMaxFrame() : 0, 0);
    const int r0 = int(m_rng() % unsigned(last + 2)), r1 = r0 + int(m_rng() % 4);
    static const char *const commands[] = {"Copy", "Copy",  "Cut",   "Paste", "Paste",      "Clear",      "Insert",
                                           "Reverse", "Swing", "Step2", "Step3", "Each2", "Each3", "CloneLevel",
                                           "SetKeyframes"};
    return cellCommand(commands[m_rng() % std::size(commands)], r0, r1, c);
  }

  // The sheet's command MI_<command> on rows r0 to r1 of column c.
  std::string cellCommand(const std::string &command, int r0, int r1, int c) {
    XshCellSelection &cells = m_cells->getCellSelection();
    cells.selectCells(r0, c, r1, c);
    TSelection::makeCurrent(&cells);
    TGuiCommand::execute("MI_" + command);
    return "cells " + command + " " + std::to_string(r0 + 1) + "-" + std::to_string(r1 + 1) + " of column " +
           std::to_string(c + 1);
  }

  // A command of the sheet's cells on one to four rows of any of the
  // first seven columns: pastes (of cells copied from the main column or
  // any other), clones of levels, cuts.
  std::string cellsAnywhere() {
    if (!m_cells) return "cells (nothing)";
    TXsheet *sheet = TApplication::instance()->getXsheet();
    static const char *const commands[] = {"Copy", "Paste", "Paste", "Paste", "CloneLevel", "Cut", "Clear"};
    const std::string command = commands[m_rng() % std::size(commands)];
    // Copies mostly of the main column.
    const int c = command == "Copy" && m_rng() % 2 ? 1 : int(m_rng() % 7);
    TXshColumn *column = sheet->getColumn(c);
    const int last = std::max(column ? column->getMaxFrame() : 0, 0);
    const int r0 = int(m_rng() % unsigned(last + 2)), r1 = r0 + int(m_rng() % 4);
    return cellCommand(command, r0, r1, c);
  }

  // A command of the sheet's cells on the current cell, the one a stroke
  // has just drawn in, maybe making its drawing there.
  std::string drawnCellEdit() {
    if (!m_cells) return "cells (nothing)";
    static const char *const commands[] = {"Clear", "Cut", "Paste", "Insert", "CloneLevel", "Copy"};
    TApplication *app = TApplication::instance();
    const int row = app->getCurrentRow();
    return cellCommand(commands[m_rng() % std::size(commands)], row, row, std::max(app->getCurrentColumn(), 0));
  }

  // A click on a cell of any of the first seven columns of the open sheet,
  // where the next stroke draws: one that shows a drawing, or an empty one
  // at most two rows below the column's last cell.
  std::string anyCell() {
    TApplication *app = TApplication::instance();
    TXsheet *sheet = app->getXsheet();
    const int c = int(m_rng() % 7);
    TXshColumn *column = sheet->getColumn(c);
    const int last = column && !column->isEmpty() ? column->getMaxFrame() : -1;
    const int row = int(m_rng() % unsigned(last + 3));
    TSelection::makeCurrent(nullptr);
    app->setCurrentCell(row, c);
    return "cell " + std::to_string(row + 1) + " of column " + std::to_string(c + 1);
  }

  // A sound file loaded as the soundtrack, as the load dialog or a drop
  // gives it: in place of the one there, the question to replace it
  // answered yes.
  std::string loadSound(int k) {
    loadFile(LoadFiles::Sound, k);
    return "sound " + std::to_string(k + 1);
  }

  // A picture loaded as the background, as a drop gives it: not
  // vectorized, in place of the one there.
  std::string loadBackground(int k) {
    loadFile(LoadFiles::Background, k);
    return "background file " + std::to_string(k + 1);
  }

  // The file loaded as the load dialog or a drop gives it; true when the
  // load made a step.
  bool loadFile(LoadFiles::Kind kind, int k) {
    TSelection::makeCurrent(nullptr);
    return IoManager::instance()->loadLevel(LoadFiles::instance().path(kind, k));
  }

  // A file of any kind loaded, the load undone, the file replaced by
  // another of its kind or removed, and the load redone: the undo gives
  // back the scene before the load, the redo the one the load left,
  // reading no file.
  std::string loadOverAChangedFile() {
    const auto kind = LoadFiles::Kind(m_rng() % 3);
    const int k = int(m_rng() % 2);
    const bool removed = m_rng() % 2;
    std::string name = kind == LoadFiles::Level        ? "level file "
                       : kind == LoadFiles::Background ? "background file "
                                                       : "sound ";
    name += std::to_string(k + 1) + ", the file " + (removed ? "removed" : "replaced") + " before the redo";
    const std::string before = sceneState();
    const std::set<TXshLevel *> castBefore = castNow();
    if (!(kind == LoadFiles::Level ? loadMainLevel(k) : loadFile(kind, k))) return name + " (not loaded)";
    const std::string after = sceneState();
    const std::set<TXshLevel *> castAfter = castNow();
    TUndoManager::manager()->undo();
    std::string wrong = differenceFrom(before, castBefore);
    if (!wrong.empty() && m_wrong.empty()) m_wrong = "the undo gives another scene: " + wrong;
    if (removed)
      LoadFiles::instance().remove(kind, k);
    else
      LoadFiles::instance().replace(kind, k);
    TUndoManager::manager()->redo();
    wrong = differenceFrom(after, castAfter);
    if (!wrong.empty() && m_wrong.empty()) m_wrong = "the redo gives another scene: " + wrong;
    return name;
  }

  // A vector level file loaded as the main level, as a drop gives it, the
  // question to replace the one there answered yes. At the root the
  // outgoing main level's cells leave column 1 (the user's other cells
  // stay); a failure when they do not.
  std::string loadLevelFile(int k) {
    loadMainLevel(k);
    return "level file " + std::to_string(k + 1);
  }
  bool loadMainLevel(int k) {
    TSelection::makeCurrent(nullptr);
    TSceneModel &scene = TApplication::instance()->getScene();
    TXsheet *root = scene.getParentXsheet();
    TXshLevel *outgoing = scene.getChildDepth() == 0 ? scene.getMainLevel() : nullptr;
    auto cellsOf = [&](int c0, int c1) {
      int n = 0;
      for (int c = c0; c <= c1; ++c)
        for (int r = 0; r < root->getFrameCount(); ++r) n += outgoing && root->getCell(r, c).getLevel() == outgoing;
      return n;
    };
    const int all = cellsOf(0, root->getColumnCount() - 1), inMain = cellsOf(1, 1);
    const bool loaded = loadFile(LoadFiles::Level, k);
    if (!loaded || !outgoing || scene.getMainLevel() == outgoing) return loaded;
    const int left = cellsOf(0, root->getColumnCount() - 1);
    if (left != all - inMain)
      ADD_FAILURE() << "level file " << k + 1 << ": " << left << " cells still show the outgoing main level "
                    << narrow(outgoing->getName()) << ", expected " << all - inMain;
    return loaded;
  }

  // A cell command of the user's beside the soundtrack: the main column's
  // cells copied, pasted into column 3 (or after the last sound), cells of
  // column 3 cleared or cut, rows of the last sound column cut or cleared.
  std::string soundCellEdit() {
    if (!m_cells) return "cells (nothing)";
    TXsheet *sheet = TApplication::instance()->getXsheet();
    TXshSoundColumn *sound = nullptr;
    int at = 2;
    for (int c = 0; c < sheet->getColumnCount(); ++c)
      if (TXshColumn *column = sheet->getColumn(c); column && column->getSoundColumn())
        sound = column->getSoundColumn(), at = c;
    const int r0 = int(m_rng() % 3), r1 = r0 + int(m_rng() % 2);
    switch (m_rng() % 5) {
    case 0:
      return cellCommand("Copy", r0, r1, 1);
    case 1:
      return cellCommand("Paste", r0, r0, !sound || at > 2 || m_rng() % 2 ? 2 : at + 1);
    case 2:
      return cellCommand(m_rng() % 2 ? "Clear" : "Cut", r0, r1, 2);
    default: {
      if (!sound || sound->getRowCount() <= 0) return "cells (nothing)";
      const int first = sound->getFirstRow() + int(m_rng() % unsigned(sound->getRowCount()));
      return cellCommand(m_rng() % 2 ? "Clear" : "Cut", first, first + int(m_rng() % 4), at);
    }
    }
  }

  // The camera's pegbar or a column's of the first seven: its key at the
  // current row toggled in pegbar mode, or a motion path drawn for it (which
  // keys where it starts and ends); or a click in the camera header's plain
  // area. Then the user clicks a cell of the main column again.
  std::string pegbarEdit() {
    TApplication *app = TApplication::instance();
    const int c = int(m_rng() % 8) - 1;
    const TPegbarId id = c < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(c);
    const std::string pegbar = c < 0 ? std::string("camera") : "column " + std::to_string(c + 1);
    const int row = app->getCurrentRow();
    TSelection::makeCurrent(nullptr);
    std::string name;
    switch (m_rng() % 3) {
    case 0:
      app->setCurrentPegbar(id);
      app->toggleKeyFrame();
      name = "key of " + pegbar + " toggled in pegbar mode";
      break;
    case 1: {
      app->editPegbarSpline(id);
      select<PenTool>("T_Pen");
      const TPointD p = point(), d(coord(m_rng) / 2, coord(m_rng) / 2);
      drag({p, p + d, p + 2 * d + TPointD(d.y, -d.x) * 0.5});
      name = "key of " + pegbar + " along a motion path drawn";
      break;
    }
    default: {
      if (!m_headers) return "camera header (nothing)";
      // Below the path row, above it, or beside the link mark.
      static const TPoint plain[] = {TPoint(20, 50), TPoint(25, 75), TPoint(20, 5)};
      const TMouseEvent click(plain[m_rng() % 3] + m_headers->getScrollPosition(), 255, TMouseEvent::LeftButton);
      m_headers->leftButtonDown(click);
      m_headers->leftButtonUp(click);
      name = "camera header";
    }
    }
    app->leavePegbarModes();
    app->setCurrentCell(row, 1);
    return name + ", then cell " + std::to_string(row + 1) + " of column 2";
  }

  // The camera's pegbar or a column's of the first seven moved by the
  // pegbar arrow at the current row, which keys it there.
  std::string keyEdit() {
    const int c = int(m_rng() % 8) - 1;
    const TPointD d(std::round(coord(m_rng) / 2), std::round(coord(m_rng) / 2));
    return keyCommand(c, d);
  }

  std::string keyCommand(int c, const TPointD &d) {
    TApplication *app = TApplication::instance();
    TSelection::makeCurrent(nullptr);
    ArrowTool *arrow = select<ArrowTool>("T_Arrow");
    arrow->onActivate();
    app->setCurrentPegbar(c < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(c));
    drag({TPointD(0, 0), d * 0.5, d});
    // The user clicks a cell again.
    app->leavePegbarMode();
    app->setCurrentCell(app->getCurrentRow(), 1);
    char by[64];
    std::snprintf(by, sizeof by, " by %g,%g", d.x, d.y);
    return "key of " + (c < 0 ? std::string("camera") : "column " + std::to_string(c + 1)) + by;
  }

  // At the root, the main column's cells (or the background's) copied, a
  // new sub-sheet opened from column 4 and the cells pasted into its column
  // 2 (or 1), where the strip then shows the main level; in a sub-sheet,
  // that closed.
  std::string mainIntoSubSheet(int c = 1) {
    TApplication *app = TApplication::instance();
    if (app->getScene().getChildDepth() > 0) {
      TSelection::makeCurrent(nullptr);
      TGuiCommand::execute("MI_CloseChild");
      return "close sub-sheet";
    }
    std::vector<int> rows = rowsWithCells(c);
    if (!m_cells || rows.empty()) return "cells (nothing)";
    cellCommand("Copy", rows.front(), rows.back(), c);
    TSelection::makeCurrent(nullptr);
    app->setCurrentCell(0, 3);
    TGuiCommand::execute("MI_OpenChild");
    cellCommand("Paste", 0, 0, c);
    TSelection::makeCurrent(nullptr);
    app->setCurrentCell(0, 1);
    return c == 1 ? "main cells into a new sub-sheet" : "background cells into a new sub-sheet";
  }

  // The cast's Remove of the background or the soundtrack, as its context
  // menu gives it, whichever sheet is open.
  std::string castRemove() {
    const bool sound = m_rng() % 2;
    const std::string name = sound ? "cast remove of the soundtrack" : "cast remove of the background";
    return casttest::removeInCast(sound) ? name : name + " (none)";
  }

  // At the root, the main column's cells copied, a new sub-sheet opened
  // from column 4, two drawings of its own drawn in its rows 1 and 2 and
  // the cells pasted below them, the first of them current: the sub-sheet's
  // main column shows two levels. In a sub-sheet, that closed.
  std::string ownAndMainSubSheet() {
    TApplication *app = TApplication::instance();
    if (app->getScene().getChildDepth() > 0) {
      TSelection::makeCurrent(nullptr);
      TGuiCommand::execute("MI_CloseChild");
      return "close sub-sheet";
    }
    std::vector<int> rows = rowsWithCells();
    if (!m_cells || rows.empty()) return "cells (nothing)";
    cellCommand("Copy", rows.front(), rows.back(), 1);
    TSelection::makeCurrent(nullptr);
    app->setCurrentCell(0, 3);
    TGuiCommand::execute("MI_OpenChild");
    for (int row = 0; row < 2; ++row) {
      TSelection::makeCurrent(nullptr);
      app->setCurrentCell(row, 1);
      select<PenTool>("T_Pen");
      const TPointD p = point();
      drag({p, p + TPointD(15, 10), p + TPointD(30, 0)});
    }
    cellCommand("Paste", 2, 2, 1);
    TSelection::makeCurrent(nullptr);
    app->setCurrentCell(2, 1);
    return "main cells below a new sub-sheet's own drawings";
  }

  // A sub-sheet opened (a new one from the current column, or that of a
  // child column) or the open one closed.
  std::string subSheet() {
    TSceneModel &scene = TApplication::instance()->getScene();
    TSelection::makeCurrent(nullptr);
    if (scene.getChildDepth() >= 2 || (scene.getChildDepth() > 0 && m_rng() % 2)) {
      TGuiCommand::execute("MI_CloseChild");
      return "close sub-sheet";
    }
    std::vector<int> children;
    TXsheet *sheet = scene.getXsheet();
    for (int c = 0; c < sheet->getColumnCount(); ++c)
      if (sheet->getColumn(c) && sheet->getColumn(c)->getChildColumn()) children.push_back(c);
    if (!children.empty() && m_rng() % 2) {
      const int c = children[m_rng() % children.size()];
      openChildSheet(c);
      return "open sub-sheet of column " + std::to_string(c + 1);
    }
    TGuiCommand::execute("MI_OpenChild");
    return "new sub-sheet";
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
  TXshCellViewer22 *m_cells;
  bool m_stripInPane;
  TXshCellViewer12 *m_headers;
  std::string m_wrong;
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
    // The level's three drawings still show, the dot in its row.
    std::set<int> shown;
    for (int r = 0; r < app->getXsheet()->getFrameCount(); ++r)
      if (TXshLevel *level = app->getXsheet()->getCell(r, 1).getLevel())
        if (level->getName() == L"a") shown.insert(app->getXsheet()->getCell(r, 1).getFrameId().getNumber());
    EXPECT_TRUE(shown.count(1) && shown.count(2) && shown.count(3))
        << expanded(after).substr(0, expanded(after).find("\nstyles"));
    EXPECT_EQ(app->getCurrentRow(), c.dotRow);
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


namespace {

// The seeds a variable names: "N" for 1 to N, "A-B" for A to B; the
// default count without it.
std::pair<int, int> seedRange(const char *variable, int count) {
  const char *text = std::getenv(variable);
  if (!text || !*text) return {1, count};
  const char *dash = std::strchr(text, '-');
  if (!dash) return {1, std::max(1, std::atoi(text))};
  return {std::max(1, std::atoi(text)), std::max(1, std::atoi(dash + 1))};
}

// The scenes a sequence starts from: a new scene, one empty drawing, or
// four drawings with strokes and fills (numbered 1, 3, 5, 7 as a level
// read with gaps for `gaps`).
enum Start { NewScene, OneDrawing, FourDrawings };

void startScene(Start start, bool gaps) {
  TApplication *app = TApplication::instance();
  if (start == NewScene) {
    app->resetScene();
    TUndoManager::manager()->reset();
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    return;
  }
  makeScene(start == OneDrawing ? 1 : 4);
  // Laid out as the program keeps a scene.
  app->getScene().updateLayout();
  app->updateCurrentImage();
  if (start == OneDrawing) return;
  TXshLevelP xl = app->getXsheet()->getCell(0, 1).m_level;
  TVectorImageP image = currentVectorImage();
  addSplitSquare(image);
  image->addStroke(square(-30, 50, 10, 80));
  image->addStroke(segment(20, 50, 60, 90));
  image->fill(TPointD(-10, 65), 4);
  // Frames 2 to 4 hold copies of the first drawing, moved.
  TLevelP frames = xl->getLevel();
  const int step = gaps ? 2 : 1;
  for (int f = 2; f <= 4; ++f) {
    TVectorImageP copy(image->clone());
    copy->transform(TTranslation(8 * f, -5 * f));
    frames->removeFrame(TFrameId(f));
    frames->setFrame(TFrameId(1 + step * (f - 1)), copy);
    app->getXsheet()->setCell(f - 1, 1, TXshCell(xl, TFrameId(1 + step * (f - 1))));
  }
  app->updateCurrentImage();
}

// A set of commands the random sequences pick from, how many steps each
// takes and how many seeds run.
struct CommandSet {
  const char *name;
  std::vector<Tool> tools;
  int steps;  // 0: 20 to 30
  const char *seedVariable;
  int seeds;
  // The scene every sequence starts from; by the seed without one.
  std::optional<Start> start = std::nullopt;
  // Saved and loaded after every k-th step (see saveEvery): a save and a
  // load cost as much as several steps.
  int saveEvery = 20;
};

std::ostream &operator<<(std::ostream &out, const CommandSet &set) { return out << set.name; }

const std::vector<Tool> allTools{Pen,    Fill,  Eraser,   Cutter,      Joiner, Bender, LevelArrow, Move,
                                 Rotate, Scale, Mirror,   Nudge,       Delete, Paste,  Smoother,   Thickness,
                                 StrokePoint, Magnet, Text, Frames, Frames, Frames, Styles, Row,
                                 Row,    EmptyRow, EmptyRow, Cells, Cells, SubSheet, Sound, Keys,
                                 CellsAnywhere, CellsAnywhere, DrawnCell};

const CommandSet commandSets[] = {
    // Saved and loaded after every 30th step: its drawings make a save
    // cost as much as many steps.
    {"FullMix", allTools, 300, "KOV_TOOLUNDO_SEEDS", 2, std::nullopt, 30},
    {"PenAndFilm", {Pen, Pen, Frames, Frames, Row, EmptyRow}, 0, "KOV_TOOLUNDO_SET_SEEDS", 40},
    {"TextAndFilm", {Text, Text, Frames, Frames, Row, EmptyRow}, 0, "KOV_TOOLUNDO_SET_SEEDS", 40},
    {"PenTextAndFilm", {Pen, Text, Frames, Frames, Row, EmptyRow}, 0, "KOV_TOOLUNDO_SET_SEEDS", 40},
    {"PenAndCells",
     {Pen, Cells, Cells, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    {"PenFilmAndCells",
     {Pen, Text, Frames, Cells, Cells, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    {"SubSheets",
     {Pen, SubSheet, SubSheet, Cells, Frames, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    // What rebuilds the layout: sounds loaded and replaced, cells pasted
    // into any column, clones; and cell edits where a stroke drew.
    {"LayoutRebuilds",
     {Pen, Pen, Sound, CellsAnywhere, CellsAnywhere, DrawnCell, Frames, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    // Seeds 4 and 34: a stroke's layout rebuild moves a column onto an
    // empty column whose pegbar has keys, and those keys go.
    {"KeysAndDrawings",
     {Pen, Keys, Keys, DrawnCell, Frames, Frames, Cells, CellsAnywhere, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    // Strokes in any column, in sub-sheets, and cell edits where they drew:
    // first drawings kept for a redo in columns emptied since.
    {"StrokesAnywhere",
     {Pen, Pen, AnyCell, AnyCell, DrawnCell, CellsAnywhere, Cells, SubSheet, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    // Sounds loaded beside the user's cells in column 3 and over a
    // soundtrack whose column cells were cut from, those cells cleared, and
    // the rebuilds of strokes and film commands after them.
    {"SoundsBesideCells",
     {Pen, Pen, Sound, SoundCells, SoundCells, SoundCells, SoundCells, Frames, Row, EmptyRow, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20},
    // Vector level files loaded over the main level, strokes and cell edits
    // around them.
    {"LevelLoads", {Pen, LevelLoad, Frames, Cells, Row, EmptyRow}, 0, "KOV_TOOLUNDO_SET_SEEDS", 12},
    // Level files and sounds loaded among sound cells, sub-sheets, keys and
    // film commands: the loads' undos and redos around what changed since.
    // Seed 7: a level file loaded in a sub-sheet becomes the main level a
    // later Duplicate at the root lays out in the main column, moving the
    // root's own onto a keyed empty column, whose keys go.
    {"LoadsAmongSheetsAndKeys",
     {Pen, Pen, LevelLoad, LevelLoad, Sound, SoundCells, SoundCells, SubSheet, SubSheet, Keys, Frames, Frames, Frames,
      Cells, CellsAnywhere, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     32},
    // The film strip's commands where the main level's cells are pasted
    // into sub-sheets and other columns and clones share the main column.
    {"FilmAcrossSheets",
     {Pen, Pen, Frames, Frames, Frames, MainIntoSubSheet, SubSheet, CellsAnywhere, CellsAnywhere, Cells, Row,
      EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20},
    // Level files, pictures and sounds loaded while sub-sheets are open,
    // some redone after their file was replaced or removed, among strokes,
    // film commands and the main level's cells in sub-sheets.
    // Saved and loaded after every fourth step: cells cleared beside a
    // background.
    {"LoadsInSubSheets",
     {Pen, Pen, LevelLoad, BackgroundLoad, Sound, ChangedFileLoad, ChangedFileLoad, SubSheet, SubSheet,
      MainIntoSubSheet, Frames, Cells, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20,
     std::nullopt,
     4},
    // The strip's Cut, Delete, Copy and Paste, also of the frame the current
    // cell shows, in sub-sheets whose main column shows their own level
    // above the main level's cells, the strip following the current cell
    // from one to the other.
    {"StripInSubSheets",
     {Pen, OwnAndMainSubSheet, StripCutAndPaste, StripCutAndPaste, StripCutAtCurrent, StripCutAtCurrent, SubSheet,
      Row, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20,
     FourDrawings},
    // The strip's commands on a clone of all the main column's cells, which
    // their layout rebuild moves out of the main column, the current cell
    // then showing the main level's drawing and the strip following it.
    {"StripOnAClone",
     {Pen, CloneMainColumn, Frames, Frames, StripDeleteOrInbetween, StripDeleteOrInbetween, Row, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20,
     FourDrawings},
    // Level-frame mode entered by strip clicks on drawings no row shows,
    // Up and Down across the level's ends, the pen and the text there, and
    // Clone Level, Cut and Duplicate around it, at the root and in
    // sub-sheets.
    {"LevelFrameMode",
     {Pen, Pen, Text, LevelFrames, LevelFrames, LevelFrames, LevelFrames, Frames, SubSheet, SubSheet, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20},
    // Keys toggled in pegbar mode, motion paths drawn, the camera header
    // clicked, among strokes, keys, cell commands (Set Keyframe among
    // them) and film commands: each edit marks the scene changed.
    {"PegbarEdits",
     {Pen, Pegbars, Pegbars, Keys, Cells, Frames, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20},
    // Strokes, dots and letters in the rows of sub-sheets below the main
    // level's cells, and the strip's commands there, beside a background
    // and clones in the root's main column: the root's main and background
    // columns are laid out in the step.
    {"DrawingsInSubSheets",
     {Pen, Text, BackgroundLoad, MainIntoSubSheet, MainIntoSubSheet, Cells, Frames, Frames, EmptyRow, EmptyRow, Row},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     40},
    // The cast's Remove of the background and the soundtrack, at the root
    // and in sub-sheets, some showing the background's cells, among loads,
    // strokes, cell edits and film commands; saved and loaded after every
    // third step.
    {"CastRemovals",
     {Pen, Pen, BackgroundLoad, Sound, CastRemove, CastRemove, BackgroundIntoSubSheet, SubSheet, Cells,
      CellsAnywhere, Frames, Row, EmptyRow},
     0,
     "KOV_TOOLUNDO_SET_SEEDS",
     20,
     std::nullopt,
     3},
    {"DrawingTools",
     {Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow, Move, Rotate, Scale, Mirror, Nudge, Delete, Paste,
      Smoother, Thickness, StrokePoint, Magnet, Text, Row, EmptyRow, EmptyRow},
     0, "KOV_TOOLUNDO_SET_SEEDS", 40},
};

// Text left pending (no drawing took it) written into a scene of its own,
// not into the first drawing of the next sequence or test.
void writePendingText() {
  const std::string current = TToolManager::instance()->getCurrentToolName();
  TextTool *text = selectTool<TextTool>("T_Text", nullptr);
  if (text && !text->getChars().empty()) {
    makeScene(1);
    text->commit();
    TUndoManager::manager()->reset();
  }
  TToolManager::instance()->setCurrentTool(current);
}

// The strip in its pane shows the level of the current cell, or of the
// nearest cell above it in its column, as the viewer takes it: "", else
// what it shows.
std::string stripWrong(FilmStripPanel *strip) {
  TApplication *app = TApplication::instance();
  const int column = app->getCurrentColumn();
  if (!app->isCellMode() || column < 0) return "";
  TXshLevel *level = nullptr;
  for (int r = app->getCurrentRow(); r >= 0 && !level; --r) level = app->getXsheet()->getCell(r, column).getLevel();
  if (strip->getLevel() == level) return "";
  auto name = [](TXshLevel *xl) { return xl ? "level " + narrow(xl->getName()) : std::string("no level"); };
  return "the strip shows " + name(strip->getLevel()) + ", the current cell " + name(level);
}

// A sequence of `count` steps, each given by `step` from the scene of the
// start, a checkpoint after each; undone and redone back and forth a few
// steps at a time (in the walk of the seed), then all the way. Answers the
// first undo or redo that does not give back its scene, "" when none; the
// steps' names go to `steps`. After every step, undo and redo the layout
// is judged (see layoutjudge.h), and after every step the scene's modified
// mark (see markjudge.h); with `stripInPane` the strip follows the
// current cell in its pane, and shows its level after each of them.
std::string undoAndRedoSequence(FakeViewer &viewer, int seed, Start start, bool gaps, int count,
                                const std::function<std::string(Edits &)> &step, const std::vector<Tool> &tools,
                                std::vector<std::string> &steps, bool stripInPane = false, int saveEvery = 1) {
  LoadFiles::instance().restore();
  startScene(start, gaps);
  // Panes of the sequence's own, as a strip scrolled by another would
  // take the clicks elsewhere.
  std::unique_ptr<TFilmStripView> pane;
  std::unique_ptr<FilmStripPanel> alone;
  FilmStripPanel *strip = nullptr;
  if (stripInPane) {
    pane = std::make_unique<TFilmStripView>(nullptr, "P_FilmStripView", 0);
    pane->setGeometry(TRect(0, 0, 129, 2039));
    pane->configureNotify(TDimension(130, 2040));
    strip = pane->getPanel();
    strip->configureNotify(strip->getSize());
    pane->activate();
  } else {
    alone = std::make_unique<FilmStripPanel>(nullptr, "filmstripPanel");
    strip = alone.get();
    strip->setGeometry(TRect(0, 0, 109, 1999));
    strip->configureNotify(TDimension(110, 2000));
  }
  auto styles = std::make_unique<palettetest::Pane>();
  auto sheet = sheetPane();
  clipboard() = TDataP();
  // A sound loaded over the soundtrack replaces it, a level the main level;
  // a picture is not vectorized.
  TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); });
  AppQuestions::setAsker([](const std::string &key, const TMessage::ArgList &, bool) {
    return int(key == "Q_Vectorize_%1" ? TMessage::No : TMessage::Yes);
  });
  struct Asking {
    ~Asking() {
      TSceneModel::setQuestion(nullptr);
      AppQuestions::setAsker(nullptr);
    }
  } asking;
  TUndoManager::manager()->reset();
  const std::string first = sceneState();
  const std::set<TXshLevel *> firstCast = castNow();
  MarkJudge marks;
  Edits edits(seed, &viewer, tools, {strip, styles.get(), sheet->getCellArea(), stripInPane, sheet->getColumnArea()});
  // What each step, undo and redo edits is of the cast (see castjudge.h).
  CastJudge castJudge;
  auto stripLevel = [&]() -> const TXshLevel * { return stripInPane ? strip->getLevel() : nullptr; };
  castJudge.judge(stripLevel());
  // The layout of a state: every sheet's count a recount's, the strip
  // showing the current cell's level and, where the state was made so,
  // the root's layout one a rebuild keeps. A state given back with the
  // inputs it was judged with is as it was then.
  auto judgeOf = [&](bool kept, const std::set<TXshLevel *> &cast,
                     const std::string &inputs) -> std::function<std::string()> {
    return [&, kept, cast, inputs] {
      const LayoutLeft left = layoutInputs() == inputs ? LayoutLeft() : layoutLeft(kept, &cast);
      std::string wrong = left.count.empty() ? left.rebuild : left.count;
      if (wrong.empty() && stripInPane) wrong = stripWrong(strip);
      if (wrong.empty()) wrong = castJudge.judge(stripLevel());
      return wrong;
    };
  };
  // A judge followed, on the checkpoint's first undo and first redo (they
  // alternate), by a save and load of the scene judged.
  auto savedToo = [](std::function<std::string()> judge) -> std::function<std::string()> {
    auto calls = std::make_shared<int>(0);
    return [judge, calls] {
      const std::string wrong = judge();
      if (!wrong.empty() || ++*calls > 2) return wrong;
      const std::string saved = savedAndLoadedDifference();
      return saved.empty() ? saved : "saved and loaded: " + saved;
    };
  };
  // The last layout judged, with its inputs, and whether the last step
  // left one a rebuild keeps. A step must not leave waiting a layout it
  // found complete, whatever sheet is open, the sheet's cell commands
  // included. (A start whose main column shows a frame its level lacks, a
  // level read with gaps, is no layout a rebuild keeps.)
  LayoutLeft judged = layoutLeft();
  std::string judgedInputs = layoutInputs();
  const std::string startInputs = judgedInputs;
  const bool startKept = judged.rebuild.empty();
  bool kept = startKept;
  std::string firstWrong;
  Checkpoint *last = nullptr;
  // What the cells show after the last step.
  ShownCells shown = shownCells(stripInPane ? strip->getLevel() : nullptr);
  for (int i = 0; i < count; ++i) {
    marks.before();
    steps.push_back(std::to_string(i + 1) + ". " + step(edits));
    if (firstWrong.empty()) {
      ShownCells now = shownCells(stripInPane ? strip->getLevel() : nullptr);
      std::string lost = edits.takeWrong();
      if (lost.empty()) lost = stepLoss(shown, now, steps.back());
      const std::string inputs = layoutInputs();
      if (inputs != judgedInputs) {
        judged = layoutLeft();
        judgedInputs = inputs;
      }
      const LayoutLeft &left = judged;
      if (lost.empty()) lost = left.count;
      if (lost.empty() && kept) lost = left.rebuild;
      if (lost.empty() && stripInPane) lost = stripWrong(strip);
      if (lost.empty()) lost = castJudge.judge(stripLevel());
      kept = left.rebuild.empty();
      if (!lost.empty()) firstWrong = "step " + steps.back() + ": " + lost;
      shown = std::move(now);
    }
    // The scene's modified mark after the step (see markjudge.h).
    if (firstWrong.empty()) {
      const std::string mark = marks.after(steps.back());
      if (!mark.empty()) firstWrong = "step " + steps.back() + ": " + mark;
    }
    // Saved and loaded after every `saveEvery`-th step, as after its undo
    // and redo (the checkpoint's judge).
    const bool saving = saveEvery > 0 && (i + seed) % saveEvery == 0;
    if (firstWrong.empty() && saving) {
      const std::string saved = savedAndLoadedDifference();
      if (!saved.empty()) firstWrong = "step " + steps.back() + ": saved and loaded: " + saved;
    }
    if (last) last->setNext(steps.back());
    // The step and the few before it name the place.
    std::string place;
    for (size_t k = steps.size() > 6 ? steps.size() - 6 : 0; k < steps.size(); ++k) place += steps[k] + ", ";
    TUndoManager::manager()->add(last = new Checkpoint(sceneState(), place, &firstWrong,
                                                       saving ? savedToo(judgeOf(kept, castNow(), judgedInputs))
                                                              : judgeOf(kept, castNow(), judgedInputs)));
  }
  const std::string end = sceneState();
  // Saved and loaded again, the scene is the one saved (judged apart from
  // the undos).
  std::string savedWrong = savedAndLoadedDifference();
  if (!savedWrong.empty()) savedWrong = "save after the steps: " + savedWrong;
  // Back and forth as the user goes, then all the way.
  std::mt19937 walk{unsigned(seed)};
  for (int round = 0; round < 4 && firstWrong.empty(); ++round) {
    const int back = 1 + int(walk() % 12), forth = int(walk() % unsigned(back + 1));
    for (int k = 0; k < back; ++k) TUndoManager::manager()->undo();
    for (int k = 0; k < forth; ++k) TUndoManager::manager()->redo();
  }
  while (TUndoManager::manager()->undo()) {
  }
  if (firstWrong.empty()) {
    std::string difference = differenceFrom(first, firstCast);
    if (difference.empty()) difference = judgeOf(startKept, firstCast, startInputs)();
    if (!difference.empty()) firstWrong = "undo all: " + difference;
  }
  while (TUndoManager::manager()->redo()) {
  }
  if (firstWrong.empty() && sceneState() != end) firstWrong = "redo all: " + firstDifference(end, sceneState());
  if (savedWrong.empty()) {
    const std::string again = savedAndLoadedDifference();
    if (!again.empty()) savedWrong = "save after all was undone and redone: " + again;
  }
  if (!savedWrong.empty()) firstWrong += (firstWrong.empty() ? "" : "\n  and ") + savedWrong;
  TSelection::makeCurrent(nullptr);
  TUndoManager::manager()->reset();
  drawings() = Drawings();
  writePendingText();
  return firstWrong;
}

// The strokes of each drawing of the main level, of the cast and of those
// the open sheet's cells show.
std::map<TImageP, int> strokeCounts() {
  TApplication *app = TApplication::instance();
  std::map<TImageP, int> counts;
  LevelSet *cast = app->getScene().getLevelSet();
  std::vector<TXshLevel *> levels{app->getScene().getMainLevel()};
  for (int i = 0; i < cast->getLevelCount(); ++i) levels.push_back(cast->getLevel(i));
  for (TXshLevel *xl : levels)
    if (TLevelP level = xl ? xl->getLevel() : TLevelP())
      for (const auto &frame : *level)
        if (TVectorImageP image = frame.second) counts[frame.second] = image->getStrokeCount();
  TXsheet *sheet = app->getXsheet();
  for (int c = 0; c < sheet->getColumnCount(); ++c)
    for (int r = 0; r < sheet->getFrameCount(); ++r)
      if (TVectorImageP image = sheet->getCell(r, c).getImage()) counts[image] = image->getStrokeCount();
  return counts;
}

// The current cell shows the drawing drawn in with one stroke more than it
// had (none when it is new); else what it shows.
std::string strokeShown(const std::map<TImageP, int> &before) {
  TApplication *app = TApplication::instance();
  TVectorImageP image = app->getCurrentImage();
  const int row = app->getCurrentRow(), column = app->getCurrentColumn();
  const std::string cell = "row " + std::to_string(row + 1) + " of column " + std::to_string(column + 1);
  if (!image) return cell + " shows no drawing";
  if (app->getXsheet()->getCell(row, column).getImage() != image) return cell + " does not show the drawing";
  auto known = before.find(image);
  const int had = known == before.end() ? 0 : known->second;
  if (image->getStrokeCount() == had + 1) return "";
  return "the drawing at " + cell + " has " + std::to_string(image->getStrokeCount()) + " strokes, had " +
         std::to_string(had);
}

void setUpSequences() {
  useDejaVuOnly();
  // A refused style delete says why in a box: logged, never shown.
  ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
  writePendingText();
}

class ToolUndoSets : public ::testing::TestWithParam<CommandSet> {};

// How often a sequence of the set saves and loads the scene: after every
// k-th step, its undo and its redo (0: only after the steps and after all
// is undone and redone). KOV_TOOLUNDO_SAVE_EVERY gives k for every set.
int saveEvery(const CommandSet &set) {
  if (const char *every = std::getenv("KOV_TOOLUNDO_SAVE_EVERY")) return std::atoi(every);
  return set.saveEvery;
}

}  // namespace

// Seeded sequences of the set's commands, each step followed by a
// checkpoint; undone and redone back and forth a few steps at a time, then
// all the way: every single undo gives back the scene before its step,
// every redo the scene after it. The variable of the set gives the seeds
// ("N" or "A-B"); a failure names its seed and steps.
TEST_P(ToolUndoSets, RandomEditsUndoAndRedoExactly) {
  const CommandSet &set = GetParam();
  setUpSequences();
  FakeViewer viewer;
  const auto [firstSeed, lastSeed] = seedRange(set.seedVariable, set.seeds);
  for (int seed = firstSeed; seed <= lastSeed; ++seed) {
    const bool fullMix = set.steps > 0;
    std::vector<std::string> steps;
    const std::string firstWrong =
        undoAndRedoSequence(viewer, seed, fullMix ? FourDrawings : set.start.value_or(Start(seed % 3)), seed % 2 == 0,
                            fullMix ? set.steps : 20 + seed % 11, [](Edits &edits) { return edits.edit(); },
                            set.tools, steps, true, saveEvery(set));
    std::string all;
    if (!fullMix)
      for (const std::string &step : steps) all += "\n    " + step;
    EXPECT_TRUE(firstWrong.empty()) << set.name << " seed " << seed << ": " << firstWrong
                                    << (fullMix ? "" : "\n  steps:") << all;
  }
  TToolManager::instance()->setCurrentTool("T_Pen");
}

// Steps named as the sets name them, around the sheet's cell commands, each
// list the least that showed its fault: every single undo gives back the
// scene before its step, every redo the scene after it.
TEST(ToolUndo, DrawingsMadeAroundTheSheetsCellCommandsUndoAndRedoExactly) {
  struct Case {
    const char *what;
    Start start;
    bool gaps;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      // The stroke goes into the main level's drawing the layout shows
      // again: its undo empties the column, the level stays in the cast.
      {"a stroke in a main column the sheet emptied", NewScene, false,
       {"pen dot", "cells Clear 1-1 of column 2", "pen"}},
      // The layout update would let go of drawings of the cloned level made
      // below it: the stroke goes below the main level's drawings the
      // layout shows again, its undo gives back the clone's cells.
      {"a stroke below a level cloned in the main column", OneDrawing, false,
       {"cells CloneLevel 1-3 of column 2", "empty row 3", "pen"}},
      // The layout update lets go of the clone the sheet emptied and shows
      // the main level again: the redo lets go of the clone again.
      {"a stroke after the cells of a clone were cleared", NewScene, false,
       {"pen dot", "cells CloneLevel 1-1 of column 2", "cells Clear 1-1 of column 2", "pen"}},
      // The layout update makes the column of the main level's cells the
      // main column, and the keyed one showing the clone goes: the undo
      // gives back its keys.
      {"a stroke that moves a keyed column away", NewScene, false,
       {"pen dot", "cells Copy 1-1 of column 2", "cells CloneLevel 1-1 of column 2", "cells Paste 2-2 of column 4",
        "cells SetKeyframes 1-1 of column 2", "empty row 3", "pen"}},
      // In a sub-sheet a stroke makes a level whose cell is cut: the level
      // stays in the cast until a dot in the main column makes the layout
      // update let go of it. The dot's undo gives it back, its redo lets it
      // go again.
      {"a dot after a sub-sheet's level was cut", NewScene, false,
       {"new sub-sheet", "pen", "cells Cut 1-1 of column 2", "empty row 4", "close sub-sheet", "pen dot"}},
      {"a dot after a sub-sheet's level was cut, the sheet with gaps", NewScene, true,
       {"new sub-sheet", "pen", "cells Cut 1-1 of column 2", "empty row 4", "close sub-sheet", "pen dot"}},
      // The stroke's layout update lets go of the clone whose cells were
      // cut; their paste puts it back in the cast, the paste's undo takes it
      // out again, and the next stroke's undo leaves the cast as it was.
      {"a stroke after cells of a level the cast let go of were pasted", FourDrawings, false,
       {"cells Clear 2-5 of column 2", "cells CloneLevel 1-4 of column 2", "cells Cut 1-4 of column 2", "pen",
        "row 2", "cells Paste 1-3 of column 2", "pen"}},
      // A film command's layout update makes the column of the main level's
      // cells the main column, and the keyed one showing the clone goes:
      // the undo gives back its keys.
      {"a film command that moves a keyed column away", NewScene, false,
       {"pen", "empty row 6", "pen", "copy frames 2+2", "cells CloneLevel 1-2 of column 2",
        "cells Paste 2-2 of column 4", "cells SetKeyframes 2-2 of column 2", "reverse 1+2"}},
      {"a dot after cells of a level the cast let go of were pasted", FourDrawings, true,
       {"cells CloneLevel 3-5 of column 2", "cells Cut 1-3 of column 4", "cells Paste 1-1 of column 2",
        "cells Copy 5-8 of column 2", "pen", "cells Paste 1-2 of column 2", "empty row 8", "pen dot"}},
      // The dot goes into the drawing of the main level the layout shows
      // again, which a film command's update took out of the cast: its
      // undo empties the column and takes the level out again.
      {"a dot in the main column after its level left the cast", FourDrawings, true,
       {"cells Cut 1-4 of column 2", "new sub-sheet", "pen", "empty row 2", "pen", "delete frames 1+2",
        "close sub-sheet", "pen dot"}},
      // A sub-sheet's level, its cell cleared, leaves the cast at a film
      // command, and a level of another sub-sheet takes its name. Undone,
      // that one's kept drawing holds the name when the first comes back:
      // its stroke redone, the first takes the name back.
      {"a sub-sheet's level redone where a level kept for a later redo holds its name", OneDrawing, false,
       {"empty row 2", "pen", "new sub-sheet", "close sub-sheet", "new sub-sheet", "pen", "cells Clear 1-2 of column 2",
        "close sub-sheet", "reverse 1+2", "open sub-sheet of column 4", "pen"}},
      // A stroke below the main level's cell makes its drawings and the
      // layout update lets go of a sub-sheet's level whose cell was
      // cleared; a stroke in that sub-sheet makes a level of its name.
      // Undone, that one's kept drawing holds the name: the undo of the
      // first stroke gives the cast back the level it let go of.
      {"a level let go of by a stroke comes back where a kept one holds its name", NewScene, false,
       {"pen dot", "new sub-sheet", "pen", "cells Clear 1-1 of column 2", "close sub-sheet", "empty row 4", "pen",
        "open sub-sheet of column 4", "pen"}},
      // The main level's drawings all cut, a stroke in the emptied main
      // column lays the column out first, which lets go of a clone no cell
      // shows, and makes a level under the clone's name. The undo puts the
      // clone back under its name, the kept drawing's level taking another;
      // the redo lets the clone go before that level takes the name back:
      // the next undo puts the clone back under its own name, not a third.
      {"a stroke making a level under the name of a clone it lets go of", OneDrawing, false,
       {"empty row 2", "pen dot", "delete frames 2+1", "cells CloneLevel 2-2 of column 2", "cut all frames",
        "cells Clear 1-2 of column 2", "row 1", "pen"}},
      {"a stroke after frames of a level the cast let go of were pasted", NewScene, false,
       {"pen", "empty row 2", "pen", "cells CloneLevel 1-2 of column 2", "copy frames 1+2",
        "cells Clear 1-2 of column 2", "pen", "cells Paste 1-1 of column 4", "empty row 3", "pen"}},
      // Below where the layout lays the main level out again, or below a
      // clone of it, a stroke makes drawings of the main level to its row.
      {"a stroke in the main column below where the layout puts the main level", NewScene, false,
       {"pen", "empty row 2", "pen", "cells Cut 1-2 of column 2", "empty row 6", "pen"}},
      {"a stroke below a clone of the main level in the main column", NewScene, false,
       {"pen", "empty row 2", "pen", "cells CloneLevel 1-2 of column 2", "empty row 3", "pen"}},
      // The cast lets go of a level a paste of strokes made at a film
      // command, and a stroke in a sub-sheet makes a level of its name.
      // Undone, that one's kept drawing holds the name, takes it back when
      // the paste's undo takes the pasted level out, and gives it up again
      // at the paste's redo.
      {"a paste of strokes redone where a level kept for a later redo holds its name", FourDrawings, false,
       {"new sub-sheet", "close sub-sheet", "copy strokes", "cells Paste 2-2 of column 2", "reverse 1+2",
        "open sub-sheet of column 4", "pen"}},
      // The same, where the paste puts back a clone the cast let go of.
      // Cells of a level pasted into the soundtrack's column change
      // nothing: their undo cuts no rows of the sound.
      {"cells pasted into the soundtrack's column", FourDrawings, false,
       {"sound 1", "cells Copy 1-2 of column 2", "cells Paste 3-4 of column 3"}},
      // Rows of the soundtrack cleared within it, at its start and at its
      // end (its silence trimmed): their undo gives back the rows there.
      {"rows cleared within the soundtrack", FourDrawings, false, {"sound 1", "cells Clear 3-4 of column 3"}},
      {"rows cleared at the start of the soundtrack", FourDrawings, false, {"sound 1", "cells Clear 1-2 of column 3"}},
      {"rows cleared at the end of the soundtrack", FourDrawings, false, {"sound 1", "cells Clear 32-35 of column 3"}},
      // A cut leaves the silence before the rows it took at the sound's
      // start: the undo of a later clear keeps that silence.
      {"rows cleared in a soundtrack a cut left starting with silence", FourDrawings, false,
       {"sound 1", "cells Clear 2-2 of column 3", "cells Cut 1-1 of column 3", "cells Clear 3-3 of column 3"}},
      // Copied rows of silence pasted above the sound's first row: the
      // paste's undo gives back the sound without the rows it added.
      {"rows starting with silence pasted above the soundtrack's first row", FourDrawings, false,
       {"sound 1", "cells Clear 1-1 of column 3", "cells Cut 1-2 of column 3", "cells Paste 1-1 of column 3"}},
      {"rows cut from a soundtrack cleared and cut before", NewScene, false,
       {"sound 1", "empty row 2", "cells Clear 1-1 of column 3", "cells Cut 33-33 of column 3",
        "cells Clear 31-33 of column 3", "row 1", "cells Cut 1-1 of column 3", "pen", "cells Cut 1-2 of column 3"}},
      {"a paste of cells redone where a level kept for a later redo holds its level's name", FourDrawings, false,
       {"new sub-sheet", "close sub-sheet", "cells CloneLevel 1-1 of column 2", "cells Cut 1-1 of column 2",
        "reverse 1+2", "cells Paste 2-2 of column 2", "cells Clear 2-2 of column 2", "reverse 1+2",
        "open sub-sheet of column 4", "empty row 1", "pen"}},
      // The stroke's undo keeps its level, of one empty drawing, in the
      // cast for the redo: the sound's undo leaves it there.
      {"a sound's undo after that of a stroke making a level", NewScene, false, {"sound 1", "pen"}},
      // Saved with its main column emptied, the main level shown in another
      // column, the scene loads with the main column empty.
      {"a scene saved with its main column emptied", OneDrawing, false,
       {"cells Copy 1-1 of column 2", "cells Paste 2-2 of column 7", "cells Clear 1-1 of column 2"}},
      // The main level's cells cloned over, the main slot holds a level the
      // main column shows not: the load takes the clone's.
      {"a scene saved with its main level cloned over", NewScene, false, {"pen", "cells CloneLevel 1-1 of column 2"}},
      {"a scene saved with its main level cloned over, shown in another column", OneDrawing, false,
       {"cells Copy 1-1 of column 2", "cells Paste 1-1 of column 6", "cells CloneLevel 1-1 of column 2"}},
      // A sound loaded while column 3 held cells takes column 4; those cells
      // cleared, the layout update of a stroke and of a film command leaves
      // it there, as their undos put back cells, not columns.
      {"a stroke after the cells before the soundtrack's column were cleared", NewScene, false,
       {"pen", "cells Copy 1-1 of column 2", "cells Paste 1-1 of column 3", "sound 1", "cells Clear 1-1 of column 3",
        "empty row 2", "pen"}},
      {"a film command after the cells before the soundtrack's column were cleared", NewScene, false,
       {"pen", "empty row 2", "pen", "cells Copy 1-1 of column 2", "cells Paste 1-1 of column 3", "sound 1",
        "cells Clear 1-1 of column 3", "reverse 1+2"}},
      // The main column's cells cloned, or cloned after a copy of them went
      // into another column: the file holds no main slot, and the scene
      // loads with the level column 1 shows as its main level.
      {"the main column's cells cloned", OneDrawing, false, {"cells CloneLevel 1-1 of column 2"}},
      {"the main level's cells pasted into another column, the main column cloned", OneDrawing, false,
       {"cells Copy 1-1 of column 2", "cells CloneLevel 1-1 of column 2", "cells Paste 1-1 of column 5"}},
      // A cell of a clone in the main column among the main level's: a
      // film command that adds or takes away drawings lays the main level
      // out again around it; a copy in column 6 and the clone's own cells
      // show the drawings they showed.
      {"a swing after a clone in the main column", FourDrawings, false,
       {"cells CloneLevel 3-3 of column 2", "swing 1+2"}},
      {"a step after a clone in the main column", FourDrawings, false,
       {"cells CloneLevel 3-3 of column 2", "step2 1+2"}},
      {"a duplicate after a clone in the main column", FourDrawings, false,
       {"cells CloneLevel 3-3 of column 2", "duplicate"}},
      {"an insert after a clone in the main column, a copy in column 6", FourDrawings, false,
       {"cells Copy 4-4 of column 2", "cells Paste 1-1 of column 6", "cells CloneLevel 3-3 of column 2",
        "insert 1+2"}},
      {"a paste of frames after a clone in the main column", FourDrawings, false,
       {"cells CloneLevel 3-3 of column 2", "copy frames 1+1", "paste frames 2+1"}},
      {"an insert into the clone atop the main column", FourDrawings, false,
       {"cells CloneLevel 1-2 of column 2", "insert 1+1"}},
      // The main column's cells cloned after its pegbar was keyed: the cut's
      // layout update moves the column away, keys and all, and lays the main
      // level out in its place; the undo gives the keys back to the column.
      {"a film command that moves a keyed column of a clone away", NewScene, false,
       {"pen", "empty row 2", "pen", "key of column 2 by -7,-19", "cells CloneLevel 1-2 of column 2", "cut frames 2+1"}},
      // A level file loaded over a keyed main column: the load's layout
      // rebuild takes the column's keys away, its undo gives them back.
      {"a level file loaded over a keyed main column", NewScene, false,
       {"cells SetKeyframes 1-4 of column 2", "level file 1"}},
      {"a level file loaded over a keyed main column after a clone", NewScene, false,
       {"level file 2", "cells CloneLevel 1-4 of column 2", "cells SetKeyframes 3-6 of column 2", "level file 2"}},
      // Cells of a level the main level replaced pasted atop the main
      // column: a level file loaded then replaces the main level, and those
      // cells stay, in a column of their own.
      // A strip command that takes away all the drawings of a clone beside
      // the main level's cell in the main column leaves that column showing
      // the main level alone: the root is laid out in the step.
      {"a cut of all a clone's drawings beside the main level's cell", FourDrawings, true,
       {"cells CloneLevel 1-3 of column 2", "row 1", "cut frames 1+3"}},
      // A strip command's rebuild fills the empty background slot from a
      // cell pasted into the background column: its undo empties the slot
      // again, and the paste's undo leaves a layout a rebuild keeps.
      {"a film command after a background cell was pasted where the slot is empty", NewScene, false,
       {"background file 1", "background cells into a new sub-sheet", "cast remove of the background",
        "close sub-sheet", "cells Paste 1-1 of column 1", "pen", "empty row 2", "pen", "reverse 1+2"}},
      // A strip command's undo shows a drawing of a level a paste of cells
      // put back in the cast, in level-frame mode; the paste's undo takes
      // the level out again, and the mode gives way to the current cell.
      {"a paste's undo after a strip command showed its level in level-frame mode", NewScene, true,
       {"level file 1", "empty row 3", "level file 2", "insert 2+1", "empty row 5", "row 1", "delete frames 1+2",
        "level file 2", "empty row 3", "cells Cut 2-5 of column 2", "cells Clear 2-3 of column 2", "empty row 5",
        "cells Swing 2-5 of column 2", "delete frames 1+1", "level file 1", "level file 2", "pen dot", "row 2",
        "cells Paste 1-1 of column 2", "cells CloneLevel 6-9 of column 2", "reverse 1+2"}},
      {"a level file loaded over a main column that starts with another level", NewScene, false,
       {"level file 2", "cells Copy 1-2 of column 2", "level file 2", "pen", "cells Paste 1-2 of column 2",
        "level file 1"}},
      // Cells of the background the cast let go of pasted past the fixed
      // columns stay the user's there: no rebuild makes the level the
      // background again and lays it out in column 1.
      {"background cells pasted further on after the background's removal", NewScene, false,
       {"background file 1", "cells Copy 1-1 of column 1", "cast remove of the background",
        "cells Paste 1-1 of column 6", "pen"}},
      // A paste of strokes at the root, where no level holds the main slot,
      // makes the level that takes it: the paste's undo empties the slot
      // again, its redo gives it back.
      {"strokes pasted into the main column where the main slot is empty", NewScene, false,
       {"new sub-sheet", "pen", "copy strokes", "close sub-sheet", "cells Paste 1-1 of column 2"}},
      // Text typed on a picture's cell stays with the text tool, no drawing
      // taking it; leaving the tool in an empty row writes it into a new
      // drawing there, the step an edit.
      {"text typed where no drawing takes it, set on leaving the tool", NewScene, false,
       {"background file 1", "cells Copy 1-1 of column 1", "cells Paste 3-3 of column 2", "row 3", "text",
        "empty row 1", "copy strokes"}},
  };
  setUpSequences();
  FakeViewer viewer;
  for (const Case &c : cases) {
    std::vector<std::string> steps;
    size_t next = 0;
    // Each stroke or dot shows in a drawing of the open sheet.
    auto replay = [&](Edits &edits) {
      const std::string &step = c.steps[next++];
      const std::map<TImageP, int> before = strokeCounts();
      const std::string done = edits.replay(step);
      if (step == "pen" || step == "pen dot")
        EXPECT_EQ(strokeShown(before), "") << c.what << ": the " << step << " of step " << next << " is lost";
      return done;
    };
    const std::string wrong = undoAndRedoSequence(viewer, 1, c.start, c.gaps, int(c.steps.size()), replay, {}, steps);
    EXPECT_TRUE(wrong.empty()) << c.what << ": " << wrong;
  }
  TToolManager::instance()->setCurrentTool("T_Pen");
}

// A drawing made in a sub-sheet's empty row below the main level's cells
// adds one to the main level, and a strip Insert there one more, beside a
// background: the root's main and background columns, one cell a drawing,
// are laid out in the step. After each step a rebuild of the root's layout
// changes nothing, every undo gives back the scene before its step, every
// redo the one after it, and the scene saved loads as it was.
TEST(ToolUndo, DrawingsMadeInASubSheetLayTheRootOutInTheirStep) {
  struct Case {
    const char *what;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"a stroke", {"main cells into a new sub-sheet", "empty row 6", "pen"}},
      {"a dot", {"main cells into a new sub-sheet", "empty row 5", "pen dot"}},
      {"a letter", {"main cells into a new sub-sheet", "empty row 7", "text"}},
      {"a stroke, the sub-sheet closed", {"main cells into a new sub-sheet", "empty row 6", "pen", "close sub-sheet"}},
      // The root's main column shows a clone's cell below the main
      // level's: the strip's commands lay it out in place, the background
      // column follows the main level's count.
      {"a strip insert beside a background",
       {"background file 1", "cells CloneLevel 4-4 of column 2", "main cells into a new sub-sheet", "insert 1+1"}},
      {"a stroke beside a background",
       {"background file 1", "main cells into a new sub-sheet", "empty row 6", "pen"}},
  };
  setUpSequences();
  FakeViewer viewer;
  for (const Case &c : cases) {
    std::vector<std::string> steps;
    size_t next = 0;
    auto replay = [&](Edits &edits) {
      const std::string &step = c.steps[next++];
      const std::string done = edits.replay(step);
      EXPECT_EQ(done.find("nothing"), std::string::npos) << c.what << ": step " << step << " did nothing";
      return done;
    };
    const std::string wrong =
        undoAndRedoSequence(viewer, 1, FourDrawings, false, int(c.steps.size()), replay, {}, steps);
    EXPECT_TRUE(wrong.empty()) << c.what << ": " << wrong;
  }
  TToolManager::instance()->setCurrentTool("T_Pen");
}

INSTANTIATE_TEST_SUITE_P(CommandSets, ToolUndoSets, ::testing::ValuesIn(commandSets),
                         [](const ::testing::TestParamInfo<CommandSet> &info) { return std::string(info.param.name); });


// A new scene, a stroke (or a letter) making frame 1, another in row 2
// making frame 2 (and one in row 3 making frame 3 for Each), the frames
// selected in the strip and one of its commands: two undos and two redos
// give back each scene, the last frame made with its stroke.
TEST(ToolUndo, AFilmCommandRedoneAfterTheStepThatMadeItsDrawingKeepsThatDrawing) {
  useDejaVuOnly();
  FakeViewer viewer;
  setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
  struct Command {
    const char *name;
    void (*run)(FilmStripSelection &);
    int frames;
  };
  const Command commands[] = {{"swing", [](FilmStripSelection &s) { s.swingFrames(); }, 2},
                              {"reverse", [](FilmStripSelection &s) { s.reverseFrames(); }, 2},
                              {"step 2", [](FilmStripSelection &s) { s.stepFrames(2); }, 2},
                              {"each 2", [](FilmStripSelection &s) { s.eachFrames(2); }, 3},
                              {"duplicate", [](FilmStripSelection &s) { s.duplicateCurrentFrame(); }, 2}};
  for (const bool text : {false, true})
    for (const auto &[name, command, frames] : commands) {
      const std::string what = std::string(name) + (text ? " after letters" : " after strokes");
      startScene(NewScene, false);
      TApplication *app = TApplication::instance();
      FilmStripPanel strip(nullptr, "filmstripPanel");
      strip.setGeometry(TRect(0, 0, 109, 999));
      strip.configureNotify(TDimension(110, 1000));
      Steps steps;
      for (int row = 0; row < frames; ++row) {
        app->setCurrentRow(row);
        if (text) {
          ASSERT_TRUE(write(&viewer, TPointD(-20, 10 * row), char('A' + row)));
        } else {
          selectTool<PenTool>("T_Pen", &viewer);
          drag({{-20, 20.0 * row}, {0, 20.0 * row + 10}, {20, 20.0 * row}});
        }
        steps.done();
      }
      strip.setLevel(app->getXsheet()->getCell(0, 1).getLevel());
      clickFrame(&strip, 0, 0);
      clickFrame(&strip, size_t(frames - 1), TMouseEvent::ShiftKey);
      command(strip.getFrameSelection());
      steps.done();
      ASSERT_NE(steps.states.back(), steps.states[steps.states.size() - 2]) << what;
      steps.undoAndRedo(2, what);
      TSelection::makeCurrent(nullptr);
      TUndoManager::manager()->reset();
      drawings() = Drawings();
    }
}

// Drawings in rows 1 to 3 moved down to rows 5 to 7 by the sheet's Insert
// on rows 1 to 4, and a dot in row 4: it is drawn there, the cells stay
// where they were, and its undo gives back the scene before it.
TEST(ToolUndo, ADotJustAboveALevelsFirstCellIsDrawnThereAndUndoesExactly) {
  FakeViewer viewer;
  setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
  startScene(NewScene, false);
  TApplication *app = TApplication::instance();
  auto sheet = sheetPane();
  selectTool<PenTool>("T_Pen", &viewer);
  for (int row = 0; row < 3; ++row) {
    app->setCurrentRow(row);
    drag({{-20, 10.0 * row}, {0, 10.0 * row + 10}, {20, 10.0 * row}});
  }
  XshCellSelection &cells = sheet->getCellArea()->getCellSelection();
  cells.selectCells(0, 1, 3, 1);
  TSelection::makeCurrent(&cells);
  TGuiCommand::execute("MI_Insert");
  // Rows 4 to 8 of the main column, from the one above the cells.
  auto column = [&](int from) {
    std::string out;
    for (int r = from; r < 8; ++r) out += cellText(app->getXsheet()->getCell(r, 1));
    return out;
  };
  ASSERT_EQ(column(0), " . . . . A1 A2 A3 .");
  Steps steps;
  TSelection::makeCurrent(nullptr);
  app->setCurrentRow(3);
  selectTool<PenTool>("T_Pen", &viewer);
  drag({{30, 30}});
  steps.done();
  // The cells below stay; row 4 shows the dot.
  EXPECT_EQ(column(4), " A1 A2 A3 .");
  TVectorImageP dot(app->getXsheet()->getCell(3, 1).getImage());
  EXPECT_TRUE(dot && dot->getStrokeCount() == 1) << "row 4 shows no dot";
  for (int round = 0; round < 2; ++round) steps.undoAndRedo(1, "round " + std::to_string(round + 1));
  TSelection::makeCurrent(nullptr);
  TUndoManager::manager()->reset();
  drawings() = Drawings();
}

// A stroke in an empty row below a level numbered with gaps (1, 5, 7), one
// of its cells showing the frame 3 it lacks: the drawing is never made over
// one numbered with the level's count plus one, and the stroke is kept in
// the drawing the current cell shows when the layout rebuild lays the
// column out one drawing a row; its undo and redo give back each scene.
TEST(ToolUndo, AStrokeBelowALevelNumberedWithGapsKeepsItsDrawings) {
  FakeViewer viewer;
  startScene(FourDrawings, true);
  TApplication *app = TApplication::instance();
  TUndoManager::manager()->reset();
  app->setCurrentCell(7, 1);
  app->updateCurrentImage();
  Steps steps;
  selectTool<PenTool>("T_Pen", &viewer);
  drag({{0, 0}, {10, 10}, {20, 0}});
  steps.done();
  TLevelP level = app->getXsheet()->getCell(0, 1).getLevel()->getLevel();
  std::string frames;
  for (const auto &[fid, image] : *level)
    frames += " " + std::to_string(fid.getNumber()) + ":" + std::to_string(TVectorImageP(image)->getStrokeCount());
  EXPECT_EQ(frames.substr(0, 12), " 1:4 5:4 7:4");
  TVectorImageP drawn(currentVectorImage());
  ASSERT_TRUE(drawn) << "no drawing at the current cell:" << frames;
  EXPECT_EQ(drawn->getStrokeCount(), 1) << frames;
  for (int round = 0; round < 2; ++round) steps.undoAndRedo(1, "round " + std::to_string(round + 1));
  TUndoManager::manager()->reset();
  drawings() = Drawings();
}

// In a child sheet: a stroke in row 1 making level A, its cell cleared (A
// stays in the cast, no cell showing it), a stroke in row 1 again making
// level B there, one in row 2. Undone and redone back and forth, each undo
// gives back the scene before its step, A in the cast (B's first drawing
// stays, empty, for the redo), each redo the scene after it, and all redone
// the scene the steps left, B in its cells with its strokes.
TEST(ToolUndo, StrokesInAChildSheetAfterItsCellsWereClearedUndoAndRedoExactly) {
  FakeViewer viewer;
  startScene(NewScene, false);
  TApplication *app = TApplication::instance();
  auto sheet = sheetPane();
  TGuiCommand::execute("MI_OpenChild");
  ASSERT_EQ(app->getScene().getChildDepth(), 1);
  TUndoManager::manager()->reset();
  // Each step's scene, and as it shows (levels kept empty left out).
  std::vector<std::string> states{sceneState()}, shown{sceneState(false)};
  auto done = [&] {
    states.push_back(sceneState());
    shown.push_back(sceneState(false));
  };
  auto stroke = [&](int row) {
    TSelection::makeCurrent(nullptr);
    app->setCurrentRow(row);
    selectTool<PenTool>("T_Pen", &viewer);
    drag({{-20, 10.0 * row}, {0, 10.0 * row + 10}, {20, 10.0 * row}});
    done();
  };
  stroke(0);
  XshCellSelection &cells = sheet->getCellArea()->getCellSelection();
  cells.selectCells(0, 1, 0, 1);
  TSelection::makeCurrent(&cells);
  TGuiCommand::execute("MI_Clear");
  done();
  stroke(0);
  stroke(1);
  LevelSet *cast = app->getScene().getLevelSet();
  ASSERT_EQ(cast->getLevelCount(), 2);
  ASSERT_EQ(app->getXsheet()->getCell(1, 1).getLevel(), cast->getLevelByName(L"B"));
  for (int round = 0; round < 2; ++round)
    for (const size_t back : {1u, 3u, 4u}) {
      const std::string what = "round " + std::to_string(round + 1) + ", " + std::to_string(back) + " back";
      size_t at = states.size() - 1;
      for (size_t k = 0; k < back; ++k, --at) {
        ASSERT_TRUE(TUndoManager::manager()->undo()) << what;
        EXPECT_TRUE(sceneState(false) == shown[at - 1])
            << what << ", undo " << k + 1 << ": " << firstDifference(shown[at - 1], sceneState(false));
      }
      for (size_t k = 0; k < back; ++k, ++at) {
        ASSERT_TRUE(TUndoManager::manager()->redo()) << what;
        EXPECT_TRUE(sceneState(false) == shown[at + 1])
            << what << ", redo " << k + 1 << ": " << firstDifference(shown[at + 1], sceneState(false));
      }
      EXPECT_TRUE(sceneState() == states.back()) << what << ": " << firstDifference(states.back(), sceneState());
    }
  TSelection::makeCurrent(nullptr);
  TUndoManager::manager()->reset();
  drawings() = Drawings();
}

// A letter written, or a filled square's stroke pasted, over a closed
// square of a drawing whose regions were never found, across the square's
// line where its region is named: the merge finds the drawing's regions,
// the piece inside the merged strokes filled. Undone, the square's region
// is whole again and unfilled as it was; redone, the piece is filled again.
TEST(ToolUndo, StrokesMergedIntoADrawingWhoseRegionsWereNeverFoundUndoExactly) {
  setUpSequences();
  FakeViewer viewer;
  TApplication *app = TApplication::instance();
  for (const bool letter : {true, false}) {
    const std::string what = letter ? "a letter" : "pasted strokes";
    makeScene(2);
    TVectorImageP filled = currentVectorImage();
    filled->addStroke(closedSquare(17, 0, 24, 22));
    filled->findRegions();
    filled->fill(TPointD(20, 10), 2);
    StrokeArrowTool *arrow = selectTool<StrokeArrowTool>("T_StrokeArrow", &viewer);
    arrow->onActivate();
    TSelection::makeCurrent(&arrow->getSelection());
    arrow->selectStroke(0, false);
    CopyCommand().execute();
    app->setCurrentRow(1);
    TVectorImageP image = currentVectorImage();
    image->addStroke(closedSquare(-20, -20, 20, 20));
    ASSERT_FALSE(image->isComputedRegionAlmostOnce()) << what;
    TUndoManager::manager()->reset();
    Steps steps;
    if (letter) {
      ASSERT_TRUE(write(&viewer, TPointD(15, 0), 'I'));
    } else {
      TSelection::makeCurrent(&arrow->getSelection());
      PasteCommand().execute();
    }
    steps.done();
    ASSERT_EQ(image->getStrokeCount(), 2) << what;
    ASSERT_TRUE(image->isComputedRegionAlmostOnce()) << what;
    for (int round = 0; round < 2; ++round) steps.undoAndRedo(1, what + ", round " + std::to_string(round + 1));
    TSelection::makeCurrent(nullptr);
    TUndoManager::manager()->reset();
    drawings() = Drawings();
  }
}
