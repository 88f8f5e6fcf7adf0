#pragma once
// The judge of what a step, an undo or a redo edits: every drawing it
// changed (strokes, or a frame added or replaced) belongs to a level the
// scene holds, in its cast, so that a save writes it; and the level being
// edited (the current cell's, level-frame mode's) and the one the strip
// shows are levels of the cast. Judged against the state of its last call:
// called after every step, undo and redo, each call judges one. A level
// the step takes out of the cast (the undo of the step that made it) may
// change with it: the levels judged are those out of the cast before and
// after.
#include <map>
#include <string>

#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "txshlevel.h"
#include "undostate.h"

namespace undotest {

class CastJudge {
public:
  // "" when the edits since the last call kept to the cast, else what did
  // not; `strip`, when given, is the level the strip shows.
  std::string judge(const TXshLevel *strip = nullptr) {
    TApplication *app = TApplication::instance();
    const std::set<TXshLevel *> cast = castNow();
    std::string wrong;
    auto outside = [&](const TXshLevel *level) { return level && !cast.count(const_cast<TXshLevel *>(level)); };
    for (auto &[level, kept] : m_levels) {
      if (!wrong.empty() || kept.inCast || !outside(level)) continue;
      const TLevelP frames = kept.level->getLevel();
      if (!frames) continue;
      for (const auto &[fid, image] : *frames) {
        auto was = kept.frames.find(fid);
        if (was != kept.frames.end() && was->second.first == image && strokesOf(image) == was->second.second)
          continue;
        wrong = "drawing " + std::to_string(fid.getNumber()) + " of level " + narrow(level->getName()) +
                (was == kept.frames.end() ? " was made" : " was changed") + ", a level the cast does not hold";
        break;
      }
    }
    TXshLevel *current = app->getCurrentLevel();
    if (wrong.empty() && outside(current))
      wrong = std::string(app->isLevelMode() ? "level-frame mode is" : "the current cell is") + " on level " +
              narrow(current->getName()) + ", which the cast does not hold";
    if (wrong.empty() && outside(strip))
      wrong = "the strip shows level " + narrow(strip->getName()) + ", which the cast does not hold";
    // Every level seen so far, the cast's and those edited, as they are now.
    for (TXshLevel *level : cast) keep(level);
    keep(current);
    for (auto &[level, kept] : m_levels) {
      kept.inCast = !outside(level);
      kept.frames.clear();
      if (const TLevelP frames = kept.level->getLevel())
        for (const auto &[fid, image] : *frames) kept.frames[fid] = {image, strokesOf(image)};
    }
    return wrong;
  }

private:
  void keep(TXshLevel *level) {
    if (level && !level->isRaster()) m_levels[level].level = TXshLevelP(level);
  }
  struct Kept {
    TXshLevelP level;  // held: no other level takes its address
    std::map<TFrameId, std::pair<TImageP, std::string>> frames;
    bool inCast = false;
  };
  std::map<const TXshLevel *, Kept> m_levels;
};

}  // namespace undotest
