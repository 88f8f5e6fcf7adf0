#pragma once
// Level-wide frame operations of the film strip and the drawings between
// two keys. The operations edit the level's frame table and, unless told
// not to, end with notifyFramesChanged. Ids are TFrameIds of the level;
// "renumbered" means the frames become 1, 2, 3 ... without letters.
#include <vector>

#include "tfilepath.h"
#include "tlevel.h"
#include "tvectorimage.h"

// Makes the table the level's frames.
void replaceFrames(TLevel *level, const TLevel::Table &table);

// The frames not listed (those without a drawing too) become 1, 2, 3 ...
void removeFramesAndRenumber(const TLevelP &level, const std::vector<TFrameId> &ids, bool notify = true);
// A copy of the frame's drawing right after it, the later frames moving up
// by one.
void duplicateLevelFrame(const TLevelP &level, const TFrameId &fid);
// Swaps the drawings of the first and last id, the second and next to
// last, and so on.
void reverseLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids);
// Copies of the drawings of all ids but the last, in reverse order, after
// the last id; the later frames move up by n - 1.
void swingLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids);
// Keeps the ids at positions 0, n, 2n ... of the list; the others are
// removed and the level renumbered.
void removeAllButEveryNth(const TLevelP &level, const std::vector<TFrameId> &ids, int n);
// n - 1 copies after each listed frame; the level renumbered.
void stepLevelFrames(const TLevelP &level, const std::vector<TFrameId> &ids, int n);

// The drawings at each t between two keys, made on worker threads and
// answered in the order of ts.
std::vector<TVectorImageP> makeTweens(const TVectorImageP &first, const TVectorImageP &last,
                                      const std::vector<double> &ts);
