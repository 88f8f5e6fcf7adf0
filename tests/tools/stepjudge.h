#pragma once
// The judge of a step's own result, taken around every step of the undo
// sequences, over every sheet of the scene whichever is open: each drawing,
// known by its strokes, that a cell showed before the step is shown by some
// cell after it, unless the step deleted or replaced it (a level file loaded
// replaces the main level, a picture the background); every cell of every
// sheet but those of the root's main column and its background pictures
// still shows what it showed, in some column of its sheet, unless the step
// targeted it; the keys of every sheet's pegbars stay, unless the step keys
// or loads a level or picture; after a film-strip command
// the root's main column shows each drawing of the main level it showed
// all of before, the drawings the command made among them, and the copy a
// Duplicate makes at the root is the current cell's; and a sound loaded at
// the root replaces the soundtrack there is.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tapplication.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "undostate.h"

namespace undotest {

// A drawing's strokes by their control points ("" for none, "-" for a cell
// that shows no vector drawing).
inline std::string strokesOf(const TImageP &image) {
  TVectorImageP vector = image;
  if (!vector) return "-";
  std::string out;
  for (int i = 0; i < vector->getStrokeCount(); ++i) {
    const TStroke *stroke = vector->getStroke(i);
    out += "|";
    for (int k = 0; k < stroke->getControlPointCount(); ++k) {
      const TThickPoint p = stroke->getControlPoint(k);
      out += " " + number(p.x) + "," + number(p.y);
    }
  }
  return out;
}

// What the cells show, before or after a step.
struct ShownCells {
  struct Cell {
    int row;
    std::string strokes;
    TImageP image;
  };
  TXsheet *open = nullptr, *rootSheet = nullptr;
  bool root = true;
  using Columns = std::map<int, std::vector<Cell>>;
  // Each drawing a cell of a sheet shows, with its strokes (held, so that
  // no other takes its address).
  std::map<TImageP, std::string> images;
  std::set<std::string> drawings;
  // Every sheet's level columns: the cells that show a vector drawing.
  std::map<TXsheet *, Columns> sheets;
  // Every sheet's pegbar keys, one text a pegbar (see keysOf).
  std::map<TXsheet *, std::multiset<std::string>> keys;
  // The main level's drawings, those the root's main column shows, and
  // the drawing of the current cell.
  TXshLevel *mainLevel = nullptr;
  std::vector<TImageP> mainImages;
  std::set<TImageP> inRootMain;
  TImageP current;
  // The drawings of the strip's level, in order.
  std::vector<std::string> strip;
  // The drawings of the scene's main level (the main column's first cell
  // may show another level the user placed there).
  std::vector<std::string> main;
  // The open sheet's sound columns that hold a sound, and whether the scene
  // has a soundtrack.
  int sounds = 0;
  bool soundtrack = false;
};

inline void addShownDrawings(TXsheet *sheet, ShownCells &out, std::set<TXsheet *> &seen) {
  if (!sheet || !seen.insert(sheet).second) return;
  std::multiset<std::string> &keys = out.keys[sheet];
  keys.insert("camera:" + keysOf(sheet, TPegbarId::CameraId));
  sheet->getPegbarTree()->forEach([&](TPegbarImp *pegbar) {
    if (pegbar->getId().isColumn()) {
      const std::string text = keysOf(sheet, pegbar->getId());
      if (!text.empty()) keys.insert(text);
    }
  });
  ShownCells::Columns &columns = out.sheets[sheet];
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (!column) continue;
    if (TXshChildColumn *child = column->getChildColumn()) {
      addShownDrawings(child->getXsheet(), out, seen);
      continue;
    }
    if (!column->getLevelColumn()) continue;
    std::vector<ShownCells::Cell> &cells = columns[c];
    for (int r = 0, last = column->getMaxFrame(); r <= last; ++r)
      if (TImageP image = sheet->getCell(r, c).getImage()) {
        auto it = out.images.find(image);
        if (it == out.images.end()) it = out.images.emplace(image, strokesOf(image)).first;
        if (!it->second.empty() && it->second != "-") out.drawings.insert(it->second);
        cells.push_back({r, it->second, image});
      }
  }
}

// What the cells show now; the strip shows `stripLevel`, without one the
// level of the main column's first cell.
inline ShownCells shownCells(TXshLevel *stripLevel = nullptr) {
  TApplication *app = TApplication::instance();
  TSceneModel &scene = app->getScene();
  ShownCells out;
  std::set<TXsheet *> seen;
  TXsheet *root = scene.getParentXsheet();
  addShownDrawings(root, out, seen);
  TXsheet *sheet = app->getXsheet();
  out.open = sheet;
  out.rootSheet = root;
  out.root = scene.getChildDepth() == 0;
  out.soundtrack = scene.getSoundtrack() != nullptr;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (column && column->getSoundColumn() && !column->isEmpty()) ++out.sounds;
  }
  out.mainLevel = scene.getMainLevel();
  if (TXshLevel *level = out.mainLevel)
    if (TLevelP frames = level->getLevel())
      for (const auto &frame : *frames) {
        out.main.push_back(strokesOf(frame.second));
        if (frame.second) out.mainImages.push_back(frame.second);
      }
  if (out.sheets.count(root) && out.sheets[root].count(1))
    for (const ShownCells::Cell &cell : out.sheets[root][1]) out.inRootMain.insert(cell.image);
  if (app->getCurrentColumn() >= 0) out.current = sheet->getCell(app->getCurrentRow(), app->getCurrentColumn()).getImage();
  TXshColumn *main = sheet->getColumn(1);
  for (int r = 0, last = main ? main->getMaxFrame() : -1; r <= last && !stripLevel; ++r)
    stripLevel = sheet->getCell(r, 1).getLevel();
  if (TLevelP level = stripLevel ? stripLevel->getLevel() : TLevelP())
    for (const auto &frame : *level) out.strip.push_back(strokesOf(frame.second));
  return out;
}

// Added to the name of a step that left the text tool while it held text
// typed where no drawing took it: leaving writes the text into the drawing
// current then, an edit whatever the step's own command found.
inline const std::string pendingTextSet = ", the pending text set";

// "" when the step kept what the cells showed, else what it lost. A drawing
// still shown, edited by a tool or not, is kept.
inline std::string stepLoss(const ShownCells &before, const ShownCells &after, std::string step) {
  const bool textSet = step.find(pendingTextSet) != std::string::npos;
  if (!textSet && (step.find("(nothing)") != std::string::npos || step.find("(no ") != std::string::npos)) return "";
  const size_t dot = step.find(". ");
  if (dot != std::string::npos && dot < 6) step = step.substr(dot + 2);
  std::set<std::string> gone;  // drawings the step may take out or replace
  int column = -1, fromRow = 0;  // the cells a cell command targets: that column from that row
  char name[32] = {};
  int r0 = 0, r1 = 0, c = 0, first = 0, count = 0;
  const size_t space = step.rfind(' ');
  if (std::sscanf(step.c_str(), "cells %31s %d-%d of column %d", name, &r0, &r1, &c) == 4) {
    column = c - 1;
    fromRow = r0 - 1;
    auto open = before.sheets.find(before.open);
    if (open != before.sheets.end() && open->second.count(column))
      for (const ShownCells::Cell &cell : open->second.at(column))
        if (cell.row >= fromRow) gone.insert(cell.strokes);
  } else if (step.rfind("level file", 0) == 0) {
    // A level file loaded in the main level's place replaces it, and its
    // cells with it.
    gone.insert(before.main.begin(), before.main.end());
  } else if (step.rfind("background file", 0) == 0) {
    // A picture replaces the background, and its cells with it.
    gone.insert("-");
  } else if (space != std::string::npos && std::sscanf(step.c_str() + space, " %d+%d", &first, &count) == 2) {
    // The strip's commands that take frames out, draw over them or swap
    // their drawings (a cell may then show one it did not).
    for (const char *taking : {"each", "cut frames", "delete frames", "inbetween", "reverse"})
      if (step.rfind(taking, 0) == 0)
        for (int k = first - 1; k < first - 1 + count && k < int(before.strip.size()); ++k)
          gone.insert(before.strip[size_t(k)]);
  }
  const bool film = step == "duplicate" || (space != std::string::npos && count > 0 && step.rfind("cells", 0) != 0);
  for (const auto &[image, strokes] : before.images)
    if (!strokes.empty() && strokes != "-" && !after.images.count(image) && !after.drawings.count(strokes) &&
        !gone.count(strokes))
      return "a drawing of " + std::to_string(std::count(strokes.begin(), strokes.end(), '|')) +
             " strokes is shown by no cell";
  if (step.rfind("sound ", 0) == 0 && before.root && after.root && before.soundtrack &&
      after.sounds > before.sounds)
    return "the sound went in beside the soundtrack";
  // Keys go only where the step keys, or with a level file's rebuild.
  if (step.rfind("key of", 0) != 0 && step.rfind("cells SetKeyframes", 0) != 0 && step.rfind("level file", 0) != 0 &&
      step.rfind("background file", 0) != 0)
    for (const auto &[sheet, keys] : before.keys) {
      auto now = after.keys.find(sheet);
      if (now == after.keys.end()) continue;
      for (const std::string &text : keys)
        if (now->second.count(text) < keys.count(text))
          return "the keys " + text.substr(0, 60) + " of a pegbar are gone";
    }
  // The root's main column that showed every drawing of the main level
  // shows every one after a film-strip command, those it made too.
  if (film && before.mainLevel && before.mainLevel == after.mainLevel &&
      std::all_of(before.mainImages.begin(), before.mainImages.end(),
                  [&](const TImageP &image) { return before.inRootMain.count(image) > 0; }))
    for (size_t k = 0; k < after.mainImages.size(); ++k)
      if (!after.inRootMain.count(after.mainImages[k]))
        return "drawing " + std::to_string(k + 1) + " of the main level is not shown in the root's main column";
  // The copy a Duplicate makes at the root is the one the current cell shows.
  if (step == "duplicate" && before.root && after.root && before.mainLevel == after.mainLevel &&
      after.mainImages.size() == before.mainImages.size() + 1) {
    std::set<TImageP> was(before.mainImages.begin(), before.mainImages.end());
    for (const TImageP &image : after.mainImages)
      if (!was.count(image) && after.current != image) return "the current cell shows not the duplicated drawing";
  }
  // Every sheet's cells, whichever is open, but the root's main column.
  TXsheet *root = before.rootSheet;
  for (const auto &[sheet, columns] : before.sheets) {
    auto now = after.sheets.find(sheet);
    if (now == after.sheets.end()) continue;
    const bool targeted = sheet == before.open && sheet == after.open;
    for (const auto &[index, shown] : columns) {
      if (sheet == root && index == 1) continue;
      std::vector<const ShownCells::Cell *> kept;
      // The root's background column repeats its pictures to the main
      // level's length: the layout's, as the main column.
      for (const ShownCells::Cell &cell : shown)
        if (!(targeted && index == column && cell.row >= fromRow) && !gone.count(cell.strokes) &&
            !(sheet == root && index == 0 && cell.strokes == "-"))
          kept.push_back(&cell);
      if (kept.empty()) continue;
      auto same = [&](const std::vector<ShownCells::Cell> &cells) {
        std::map<int, const ShownCells::Cell *> at;
        for (const ShownCells::Cell &cell : cells) at[cell.row] = &cell;
        for (const ShownCells::Cell *cell : kept) {
          auto it = at.find(cell->row);
          if (it == at.end() || (it->second->image != cell->image && it->second->strokes != cell->strokes))
            return false;
        }
        return true;
      };
      bool found = false;
      for (const auto &entry : now->second) found = found || same(entry.second);
      if (!found)
        return "column " + std::to_string(index + 1) + " of the " + (sheet == root ? "root" : "sub-sheet") +
               (sheet == before.open ? "" : " not open") + " shows other drawings";
    }
  }
  return "";
}

}  // namespace undotest
