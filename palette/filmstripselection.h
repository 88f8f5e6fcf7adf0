#pragma once
// The selection of the film strip: frame ids of one level, and the
// inbetween range (the strip positions strictly between the first and last
// frame of a contiguous run of three or more). The strip shows the level's
// frames in their order, position k the k-th frame (numbered on past the
// last one). Copy, cut and delete give an ImagesSet; paste takes an
// ImagesSet, strokes (ImageData) or exposure-sheet cells (XshPasteBuffer).
#include <set>
#include <utility>
#include <vector>

#include "tfilepath.h"
#include "timage.h"
#include "tselection.h"
#include "txshlevel.h"

class FilmStripSelection;
class ImagesSet;

// After the frames of a level changed: lays the scene out again, refreshes
// the current image and sends TLevelChange (scene modified) and an empty
// TStageChange.
void notifyFramesChanged();

// The current row goes to the first row of the open sheet's main column
// that shows the level's frame (its number is no row: other levels' cells
// and holds sit between); false, the row unchanged, when none shows it.
bool goToDrawing(const TXshLevel *level, const TFrameId &fid);

// The level's frame made current: its row (goToDrawing), or where no row
// of the open sheet's main column shows it, level-frame mode on it, so the
// viewer shows it and the tools edit it. Nothing for an id the level lacks.
void showDrawing(TXshLevel *level, const TFrameId &fid);

// The strip position of the level's drawing the viewer shows: the level
// frame in level-frame mode, else the current cell's; -1 when that is
// another level's, or none.
int shownPosition(const FilmStripSelection &strip);

// Whether a level's drawings are raster images: the first frame holding an
// image decides; a level without images is a vector level.
bool hasRasterFrames(const TLevel *level);

class FilmStripSelection final : public TSelection {
public:
  FilmStripSelection() = default;

  TSelection *clone() const override;
  void selectNone() override;
  bool assign(TSelection *other) override;
  // Empty when nothing is selected or the level has no frames object.
  TDataP copy() override;
  // Removes the selected frames; the others (those without a drawing too)
  // become 1, 2, 3 ... in their order.
  TDataP cut() override;
  // Empties the selected drawings: a new empty vector drawing, or a raster
  // filled with the scene's background colour.
  TDataP deleteContent() override;
  // Inserts copies of the payload's drawings at the first selected frame
  // (after the last frame when nothing is selected); answers an ImagesSet
  // without frames that keeps the frames and cells from before.
  TDataP paste(const TDataP &data) override;
  // Puts back the frames and cells an ImagesSet kept from before its cut,
  // delete or paste, and selects the frames it holds.
  void restoreContent(const TDataP &data, bool insert) override;
  // Redo of a paste, delete or cut: the frames and cells it left, the same
  // drawings under the same ids (a cut's own payload for the clipboard).
  void pasteAgain(const TDataP &data, const TDataP &replaced) override;
  void deleteAgain(const TDataP &deleted) override;
  TDataP cutAgain(const TDataP &cut) override;

  // Adds or removes an id between the level's first and last frame.
  void select(const TFrameId &fid, bool on);
  void selectAll();
  bool isSelected(const TFrameId &fid) const { return m_frames.count(fid) > 0; }
  bool isEmpty() const { return m_frames.empty(); }
  // The frame id shown at a strip position: the level's k-th frame, past
  // the last one the numbers that follow it.
  TFrameId frameAt(int position) const;
  // The strip position of a frame of the level, -1 for none.
  int positionOf(const TFrameId &fid) const;
  const std::set<TFrameId> &getFrames() const { return m_frames; }
  // The selected ids, ascending, whose frame holds an image.
  void getDrawnFrames(std::vector<TFrameId> &out) const;
  // `count` blank frames at the first selected frame, the later frames
  // renumbered after them.
  void insertBlankFrames(int count);

  TXshLevel *getLevel() const { return m_level.getPointer(); }
  // Another level empties the selection.
  void setLevel(TXshLevel *level);

  int getInbetweenFirst() const { return m_inbetweenFirst; }
  int getInbetweenLast() const { return m_inbetweenLast; }
  bool isInInbetweenRange(int position) const {
    return m_inbetweenFirst <= position && position <= m_inbetweenLast;
  }

  // The frame commands; each adds one undo record when it changed the level
  // and does nothing otherwise.
  void duplicateCurrentFrame();
  void insertFrame();
  void reverseFrames();
  void swingFrames();
  void stepFrames(int n);
  void eachFrames(int n);
  void step2() { stepFrames(2); }
  void step3() { stepFrames(3); }
  void each2() { eachFrames(2); }
  void each3() { eachFrames(3); }
  // The frames strictly between the first and last selected ones become
  // drawings between those two keys.
  void inbetweenFrames();

private:
  TLevel *frames() const { return m_level ? m_level->getLevel().getPointer() : nullptr; }
  void updateInbetweenRange();
  // The frames a cut's or paste's redo left selected, on the level it was
  // made for.
  void selectAfter(const ImagesSet &set);
  TFrameId insertionId() const;

  std::set<TFrameId> m_frames;
  int m_inbetweenFirst = 0, m_inbetweenLast = -1;
  TXshLevelP m_level;
};
