#pragma once
// The scene as the undo tests compare it, and the step they put after each
// edit to check it on every single undo and redo: every level of the cast
// with its frame ids and drawings (strokes, ids, control points, fills),
// every sheet from the root through its child sheets with
// every column's cells and keys (with their values), which sheet is open,
// and the palette; and the judge of a scene saved and loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "edittest.h"
#include "testpaths.h"
#include "texception.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tpegbarimp.h"
#include "tpegbartree.h"
#include "tregion.h"
#include "tvectorpalette.h"
#include "txshchildcolumn.h"
#include "txshcolumn.h"
#include "txshsoundcolumn.h"

namespace undotest {

inline std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The drawings described so far in a sequence, each under its number, found
// by its description and by its file's bytes (which also hold what the
// description leaves out, such as the order of the regions): most are as
// they were a step before, and a state names them by number.
struct Drawings {
  std::map<std::string, int> numbers, byBytes;
  std::vector<std::string> texts;
};
inline Drawings &drawings() {
  static Drawings known;
  return known;
}

// The filled regions of the drawing as the viewer shows them (its own
// regions, when it has computed them): the style and area of each, sorted.
// Regions found from another history of edits may differ in their last
// digits: the area counts in whole units.
inline std::string shownFills(const TVectorImageP &image) {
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

// The drawing as a fresh load of its level file shows it: each stroke (id,
// style, control points) and each filled region (style and the stroke
// pieces around it, in the order a computation from scratch lists them,
// which an edit's history does not change), and the fills shown.
// Without `shown`, the fills shown are left out (a drawing read from a
// file finds its regions when first asked).
inline std::string drawing(const TVectorImageP &image, bool shown = true) {
  const std::string fills = shown ? shownFills(image) : "";
  const std::string bytes = edittest::drawingBytes(image) + "\n" + fills;
  auto known = drawings().byBytes.find(bytes);
  if (known != drawings().byBytes.end()) return "#" + std::to_string(known->second);
  TPliLevel level = TPli::decode(edittest::drawingBytes(image));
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
inline std::string expanded(const std::string &state) {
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

inline std::string narrow(const std::wstring &name) { return std::string(name.begin(), name.end()); }

inline std::string cellText(const TXshCell &cell) {
  if (cell.isEmpty()) return " .";
  const TFrameId fid = cell.getFrameId();
  return " " + (cell.m_level ? narrow(cell.m_level->getName()) : std::string("?")) + std::to_string(fid.getNumber()) +
         std::string(fid.getLetter() ? 1 : 0, fid.getLetter());
}

// A level of one empty vector drawing: what the undo of the step that
// made a level's first drawing in an empty column leaves, to keep the
// level's place in the layout for the redo.
inline bool isKeptDrawing(TXshLevel *xl) {
  if (!xl || !xl->getLevel() || xl->getLevel()->getFrameCount() != 1) return false;
  TVectorImageP image(xl->getLevel()->begin()->second);
  return image && image->getStrokeCount() == 0;
}

// The keys of a pegbar: each one's row, channel values and eases, "" when
// it has none or is not made.
inline std::string keysOf(TXsheet *sheet, const TPegbarId &id) {
  TPegbarImp *pegbar = sheet->findPegbar(id);
  if (!pegbar) return "";
  std::map<int, PegbarKeyframe> keys;
  pegbar->getKeyframes(keys);
  std::string out;
  for (const auto &[row, key] : keys) {
    out += " " + std::to_string(row) + "(";
    for (int k = 0; k < PegbarKeyframe::ChannelCount; ++k) out += (k ? "," : "") + number(key.m_values[k]);
    out += ";" + number(key.m_easeIn) + "," + number(key.m_easeOut) + ")";
  }
  return out;
}

// A sheet's columns (each cell of a level column to its last one, a sound
// column's rows, a child column's offset and sheet; empty columns after the
// last are left out) and the keys of its camera and column pegbars (those
// of empty columns past the last included), then
// its child sheets in the order their columns come; "*" marks the sheet
// open for editing.
inline void addSheetState(std::string &out, TXsheet *sheet, const std::string &name, TXsheet *current,
                          const std::set<TXshLevel *> &left) {
  out += "\nsheet " + name + (sheet == current ? "*" : "") + " cells";
  std::vector<std::pair<std::string, TXsheet *>> children;
  std::vector<std::string> columns;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    std::string &text = columns.emplace_back();
    TXshColumn *column = sheet->getColumn(c);
    if (!column) continue;
    if (TXshChildColumn *child = column->getChildColumn()) {
      const std::string childName = name + "." + std::to_string(c);
      text = " child " + childName + " at " + std::to_string(child->getOffset());
      children.emplace_back(childName, child->getXsheet());
      continue;
    }
    if (TXshSoundColumn *sound = column->getSoundColumn()) {
      text = " sound " + std::to_string(sound->getFirstRow()) + "+" + std::to_string(sound->getRowCount());
      continue;
    }
    for (int r = 0, last = column->getMaxFrame(); r <= last; ++r) {
      const TXshCell &cell = sheet->getCell(r, c);
      text += left.count(cell.m_level.getPointer()) ? std::string(" .") : cellText(cell);
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, " .") == 0) text.resize(text.size() - 2);
  }
  while (!columns.empty() && columns.back().empty()) columns.pop_back();
  for (const std::string &column : columns) out += "|" + column;
  out += "\nsheet " + name + " keys|camera:" + keysOf(sheet, TPegbarId::CameraId);
  // Every column pegbar's, past the last column too: the sheet shows the
  // keys of empty columns, whatever its column count.
  std::set<int> keyed;
  sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    if (pegbar->getId().isColumn()) keyed.insert(pegbar->getId().getIndex());
  });
  for (int c : keyed) {
    const std::string keys = keysOf(sheet, TPegbarId::getColumnId(c));
    if (!keys.empty()) out += "|" + std::to_string(c) + ":" + keys;
  }
  for (const auto &[childName, childSheet] : children)
    if (childSheet) addSheetState(out, childSheet, childName, current, left);
}

// A scene as the edits see it: every level of the cast with its frame ids
// and drawings, every sheet's cells and keys ("*" marking `current`), and
// the palette's pages and styles. (The main slot is left out: a slot that
// no level holds yet is taken by the first level shown at the next layout
// rebuild, which an undo may do.) The levels `left` are left out, with the
// cells that show them (see Checkpoint).
inline std::string stateOf(TSceneModel &scene, TXsheet *current, const std::set<TXshLevel *> &left = {},
                           bool shown = true) {
  std::string out = "levels";
  LevelSet *cast = scene.getLevelSet();
  // In the cast's order of names: a redo puts a level back at the end.
  std::vector<TXshLevel *> levels;
  for (int i = 0; i < cast->getLevelCount(); ++i) levels.push_back(cast->getLevel(i));
  std::sort(levels.begin(), levels.end(),
            [](TXshLevel *a, TXshLevel *b) { return a->getName() < b->getName(); });
  for (TXshLevel *xl : levels) {
    if (left.count(xl)) continue;
    out += "|" + narrow(xl->getName()) + ":";
    if (xl->getLevel())
      for (const auto &[fid, image] : *xl->getLevel())
        out += " " + std::to_string(fid.getNumber()) + std::string(fid.getLetter() ? 1 : 0, fid.getLetter()) + "=" +
               (TVectorImageP(image) ? drawing(TVectorImageP(image), shown) : std::string(image ? "raster" : "none"));
  }
  addSheetState(out, scene.getParentXsheet(), "root", current, left);
  // The root's columns of the user's cells, which later rebuilds keep.
  if (scene.isPlaced(0) || scene.isPlaced(1))
    out += std::string("\nplaced") + (scene.isPlaced(0) ? " 0" : "") + (scene.isPlaced(1) ? " 1" : "");
  out += "\nstyles";
  TVectorPalette *palette = scene.getPalette();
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

// The levels of the cast of one empty drawing but those of `known`.
inline std::set<TXshLevel *> keptLevels(const std::set<TXshLevel *> &known = {}) {
  std::set<TXshLevel *> kept;
  LevelSet *cast = TApplication::instance()->getScene().getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i)
    if (isKeptDrawing(cast->getLevel(i)) && !known.count(cast->getLevel(i))) kept.insert(cast->getLevel(i));
  return kept;
}

// The scene being edited; without `kept`, the levels of the cast of one
// empty drawing are left out, with the cells that show them.
inline std::string sceneState(bool kept = true) {
  TSceneModel &scene = TApplication::instance()->getScene();
  return stateOf(scene, scene.getXsheet(), kept ? std::set<TXshLevel *>() : keptLevels());
}

// The main level a load of the scene finds where the slot holds none: the
// level of the cast that column 1 of the root shows first, else the vector
// level atop the first level column, or none.
inline std::string mainLevelFoundIn(TSceneModel &scene) {
  TXsheet *root = scene.getParentXsheet();
  auto levelColumn = [&](int c) {
    TXshColumn *column = root->getColumn(c);
    return column && column->getLevelColumn() && !column->isEmpty() ? column : nullptr;
  };
  std::set<TXshLevel *> inMain;
  if (TXshColumn *column = levelColumn(1))
    for (int r = 0; r <= column->getMaxFrame(); ++r)
      if (TXshLevel *level = root->getCell(r, 1).getLevel()) inMain.insert(level);
  LevelSet *cast = scene.getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i)
    if (inMain.count(cast->getLevel(i)) && !cast->getLevel(i)->isRaster()) return narrow(cast->getLevel(i)->getName());
  for (int c = 0; c < root->getColumnCount(); ++c)
    if (TXshColumn *column = levelColumn(c)) {
      int r0 = 0, r1 = -1;
      column->getRange(r0, r1);
      TXshLevel *level = root->getCell(r0, c).getLevel();
      if (level && !level->isRaster()) return narrow(level->getName());
    }
  return "none";
}

// The background a load of the scene finds where the slot holds none: the
// raster level atop the first level column that starts with one, or none.
inline std::string backgroundFoundIn(TSceneModel &scene) {
  TXsheet *root = scene.getParentXsheet();
  for (int c = 0; c < root->getColumnCount(); ++c) {
    TXshColumn *column = root->getColumn(c);
    int r0 = 0, r1 = -1;
    if (!column || !column->getLevelColumn() || column->isEmpty() || !column->getRange(r0, r1)) continue;
    TXshLevel *level = root->getCell(r0, c).getLevel();
    if (level && level->isRaster()) return narrow(level->getName());
  }
  return "none";
}

// The slots as a save keeps them and a load gives them back: each one's
// level, or where it holds none the one the cells give it; the soundtrack
// the root's last sound column gives, else the one without a column; and
// the frame count of every sheet.
inline std::string slotsAndCounts(TSceneModel &scene) {
  TXshLevel *background = scene.getBackgroundLevel(), *main = scene.getMainLevel();
  std::string out = "\nslots background " + (background ? narrow(background->getName()) : backgroundFoundIn(scene)) +
                    " main " + (main ? narrow(main->getName()) : mainLevelFoundIn(scene)) + " soundtrack ";
  std::string track = scene.getSoundtrack() ? narrow(scene.getSoundtrackName()) : "none";
  TXsheet *root = scene.getParentXsheet();
  for (int c = 0; c < root->getColumnCount(); ++c)
    if (TXshSoundColumn *sound = root->getColumn(c) ? root->getColumn(c)->getSoundColumn() : nullptr)
      track = narrow(sound->getName());
  out += track + "\nframes";
  for (TXsheet *sheet : sheetsOf(&scene)) out += " " + std::to_string(sheet->getFrameCount());
  return out;
}

// The first line where two states differ.
inline std::string firstDifference(const std::string &expectedState, const std::string &seenState) {
  const std::string expected = expanded(expectedState), seen = expanded(seenState);
  size_t at = 0;
  while (at < expected.size() && at < seen.size() && expected[at] == seen[at]) ++at;
  const size_t line = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = line == std::string::npos ? 0 : line + 1;
  // From the frame or column where they part.
  size_t item = expected.find_last_of("|{", at == 0 ? 0 : at - 1);
  item = item == std::string::npos || item < from ? from : expected.rfind(' ', item);
  item = item == std::string::npos || item < from ? from : item;
  // Long drawings: from a little before the place.
  if (at > item + 160) item = at - 120;
  // Named by the line's head (all of it when it has no item: "levels" of
  // an empty cast).
  return expected.substr(from, expected.find_first_of("|\n", from) - from) + " differ after " +
         std::to_string(at - item) +
         " characters of \n    expected \"" + expected.substr(item, at - item + 150) + "\"\n    seen     \"" +
         seen.substr(item, at - item + 150) + "\"";
}

inline bool strictUndo() {
  static const bool strict = std::getenv("KOV_TOOLUNDO_STRICT") != nullptr;
  return strict;
}

// The levels of the cast now.
inline std::set<TXshLevel *> castNow() {
  std::set<TXshLevel *> levels;
  LevelSet *cast = TApplication::instance()->getScene().getLevelSet();
  for (int i = 0; i < cast->getLevelCount(); ++i) levels.insert(cast->getLevel(i));
  return levels;
}

// The scene compared with one the edits left when the cast was `cast`:
// "" when it is that one, else where it differs. The undo of a step that
// made a level's first drawing in an empty column keeps that drawing,
// empty, by design, until that step is redone: a level of one empty
// drawing that the cast did not hold then is left out, with the cells that
// show it, where the scene expected shows none; the levels the cast held
// are judged as any other. Unless KOV_TOOLUNDO_STRICT is set (the scene
// after all is redone must be the one the steps left).
inline std::string differenceFrom(const std::string &expected, const std::set<TXshLevel *> &cast) {
  const std::string seen = sceneState();
  if (seen == expected) return "";
  if (strictUndo()) return firstDifference(expected, seen);
  TSceneModel &scene = TApplication::instance()->getScene();
  const std::string seenWithoutKept = stateOf(scene, scene.getXsheet(), keptLevels(cast));
  return seenWithoutKept == expected ? "" : firstDifference(expected, seenWithoutKept);
}

// Put after each edit: a step of no effect that, undone or redone, checks
// the scene is the one the edits left at that point, and names the first
// one that is not.
class Checkpoint final : public TUndo {
public:
  // `judge`, when given, judges the scene besides: "" when it holds.
  Checkpoint(const std::string &expected, const std::string &place, std::string *firstWrong,
             std::function<std::string()> judge = nullptr)
      : m_expected(expected), m_place(place), m_firstWrong(firstWrong), m_judge(std::move(judge)) {}
  int getSize() const override { return int(sizeof(*this) + m_expected.capacity()); }
  void undo() const override { check(("undo of " + m_next + " back to the scene after ").c_str()); }
  void redo() const override { check("redo of "); }
  // The step that follows, whose undo this one checks.
  void setNext(const std::string &step) { m_next = step; }

private:
  void check(const char *what) const {
    if (!m_firstWrong->empty()) return;
    std::string difference = differenceFrom(m_expected, m_cast);
    if (difference.empty() && m_judge) difference = m_judge();
    if (!difference.empty()) *m_firstWrong = what + m_place + "\n  " + difference;
  }

  std::string m_expected, m_place, m_next = "nothing";
  // The levels of the cast then (compared by address only).
  std::set<TXshLevel *> m_cast = castNow();
  std::string *m_firstWrong;
  std::function<std::string()> m_judge;
};

// The scene being edited saved to a file and loaded into a scene model of
// its own (the one edited keeps its history): "" when the scene loaded is
// the one saved (every sheet's cells and keys, the cast with each
// drawing's strokes and fills, the palette, the slots and every sheet's
// frame count), else where they differ.
inline std::string savedAndLoadedDifference() {
  static const std::string folder = kovtest::makeTempDir("toolundo");
  const TFilePath path(folder + "/scene.kov");
  auto state = [](TSceneModel &scene) { return stateOf(scene, nullptr, {}, false) + slotsAndCounts(scene); };
  TSceneModel &scene = TApplication::instance()->getScene();
  TSceneModel loaded;
  const std::string before = sceneState();
  std::string saved;
  try {
    scene.save(path);
    saved = state(scene);
    if (sceneState() != before) return "the save changed the scene: " + firstDifference(before, sceneState());
    loaded.load(path);
    if (sceneState() != before) return "the load changed the scene saved: " + firstDifference(before, sceneState());
  } catch (const TException &e) {
    return (saved.empty() ? "save: " : "load: ") + narrow(e.getMessage());
  }
  const std::string seen = state(loaded);
  return seen == saved ? "" : "loaded " + firstDifference(saved, seen);
}

// States after each step of a fixed sequence, checked against every undo
// and redo of a given order.
struct Steps {
  std::vector<std::string> states{sceneState()};
  void done() { states.push_back(sceneState()); }
  // Undoes `back` steps then redoes them, each compared.
  void undoAndRedo(size_t back, const std::string &what) {
    size_t at = states.size() - 1;
    for (size_t k = 0; k < back; ++k, --at) {
      ASSERT_TRUE(TUndoManager::manager()->undo()) << what;
      EXPECT_TRUE(sceneState() == states[at - 1])
          << what << ", undo " << k + 1 << ": " << firstDifference(states[at - 1], sceneState());
    }
    for (size_t k = 0; k < back; ++k, ++at) {
      ASSERT_TRUE(TUndoManager::manager()->redo()) << what;
      EXPECT_TRUE(sceneState() == states[at + 1])
          << what << ", redo " << k + 1 << ": " << firstDifference(states[at + 1], sceneState());
    }
  }
};

}  // namespace undotest
