#pragma once
// The judge of a step's own result, taken around every step of the undo
// sequences: each drawing, known by its strokes, that a cell of the scene's
// sheets showed before the step is shown by some cell after it, unless the
// step deleted or replaced it (a level file loaded replaces the main
// level); every cell of the open sheet but those of the root's main column
// still shows what it showed, in some column, unless the step targeted it;
// and a sound loaded at the root replaces the soundtrack there is.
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
  TXsheet *open = nullptr;
  bool root = true;
  // Each drawing a cell of a sheet shows, with its strokes (held, so that
  // no other takes its address).
  std::map<TImageP, std::string> images;
  std::set<std::string> drawings;
  // The open sheet's level columns: the cells that show a vector drawing.
  std::map<int, std::vector<Cell>> columns;
  // The drawings of the strip's level (that of the main column's first
  // cell), in order.
  std::vector<std::string> strip;
  // The open sheet's sound columns that hold a sound, and whether the scene
  // has a soundtrack.
  int sounds = 0;
  bool soundtrack = false;
};

inline void addShownDrawings(TXsheet *sheet, ShownCells &out, std::set<TXsheet *> &seen) {
  if (!sheet || !seen.insert(sheet).second) return;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (!column) continue;
    if (TXshChildColumn *child = column->getChildColumn()) {
      addShownDrawings(child->getXsheet(), out, seen);
      continue;
    }
    if (!column->getLevelColumn()) continue;
    for (int r = 0, last = column->getMaxFrame(); r <= last; ++r)
      if (TImageP image = sheet->getCell(r, c).getImage()) {
        auto it = out.images.find(image);
        if (it == out.images.end()) it = out.images.emplace(image, strokesOf(image)).first;
        if (!it->second.empty() && it->second != "-") out.drawings.insert(it->second);
      }
  }
}

inline ShownCells shownCells() {
  TApplication *app = TApplication::instance();
  TSceneModel &scene = app->getScene();
  ShownCells out;
  std::set<TXsheet *> seen;
  addShownDrawings(scene.getParentXsheet(), out, seen);
  TXsheet *sheet = app->getXsheet();
  out.open = sheet;
  out.root = scene.getChildDepth() == 0;
  out.soundtrack = scene.getSoundtrack() != nullptr;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    if (column && column->getSoundColumn() && !column->isEmpty()) ++out.sounds;
    if (!column || !column->getLevelColumn()) continue;
    std::vector<ShownCells::Cell> &cells = out.columns[c];
    for (int r = 0, last = column->getMaxFrame(); r <= last; ++r)
      if (TImageP image = sheet->getCell(r, c).getImage()) {
        auto known = out.images.find(image);
        cells.push_back({r, known != out.images.end() ? known->second : strokesOf(image), image});
      }
  }
  TXshColumn *main = sheet->getColumn(1);
  for (int r = 0, last = main ? main->getMaxFrame() : -1; r <= last; ++r) {
    const TXshCell &cell = sheet->getCell(r, 1);
    if (cell.isEmpty()) continue;
    if (TLevelP level = cell.getLevel()->getLevel())
      for (const auto &frame : *level) out.strip.push_back(strokesOf(frame.second));
    break;
  }
  return out;
}

// "" when the step kept what the cells showed, else what it lost. A drawing
// still shown, edited by a tool or not, is kept.
inline std::string stepLoss(const ShownCells &before, const ShownCells &after, std::string step) {
  if (step.find("(nothing)") != std::string::npos || step.find("(no ") != std::string::npos) return "";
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
    if (before.columns.count(column))
      for (const ShownCells::Cell &cell : before.columns.at(column))
        if (cell.row >= fromRow) gone.insert(cell.strokes);
  } else if (step.rfind("level file", 0) == 0) {
    // A level file loaded in the main level's place replaces it, and its
    // cells with it.
    gone.insert(before.strip.begin(), before.strip.end());
  } else if (space != std::string::npos && std::sscanf(step.c_str() + space, " %d+%d", &first, &count) == 2) {
    // The strip's commands that take frames out, draw over them or swap
    // their drawings (a cell may then show one it did not).
    for (const char *taking : {"each", "cut frames", "delete frames", "inbetween", "reverse"})
      if (step.rfind(taking, 0) == 0)
        for (int k = first - 1; k < first - 1 + count && k < int(before.strip.size()); ++k)
          gone.insert(before.strip[size_t(k)]);
  }
  for (const auto &[image, strokes] : before.images)
    if (!strokes.empty() && strokes != "-" && !after.images.count(image) && !after.drawings.count(strokes) &&
        !gone.count(strokes))
      return "a drawing of " + std::to_string(std::count(strokes.begin(), strokes.end(), '|')) +
             " strokes is shown by no cell";
  if (step.rfind("sound ", 0) == 0 && before.root && after.root && before.soundtrack &&
      after.sounds > before.sounds)
    return "the sound went in beside the soundtrack";
  // A sub-sheet opened, closed or made changes the columns seen.
  if (before.open != after.open || step.find("sub-sheet") != std::string::npos) return "";
  for (const auto &[index, shown] : before.columns) {
    if (before.root && index == 1) continue;
    std::vector<const ShownCells::Cell *> kept;
    for (const ShownCells::Cell &cell : shown)
      if (!(index == column && cell.row >= fromRow) && !gone.count(cell.strokes)) kept.push_back(&cell);
    if (kept.empty()) continue;
    auto same = [&](const std::vector<ShownCells::Cell> &now) {
      std::map<int, const ShownCells::Cell *> at;
      for (const ShownCells::Cell &cell : now) at[cell.row] = &cell;
      for (const ShownCells::Cell *cell : kept) {
        auto it = at.find(cell->row);
        if (it == at.end() || (it->second->image != cell->image && it->second->strokes != cell->strokes)) return false;
      }
      return true;
    };
    bool found = false;
    for (const auto &entry : after.columns) found = found || same(entry.second);
    if (!found) return "column " + std::to_string(index + 1) + " shows other drawings";
  }
  return "";
}

}  // namespace undotest
