#pragma once
// The cells of the exposure sheet (area "22"): level cells with name and
// frame, held runs, bands, child-sheet and sound cells, the camera column,
// keyframe strips, the cell selection and its extender grip.
#include <map>
#include <memory>
#include <vector>

#include "tdragdrop.h"
#include "tfilepath.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "xshcellselection.h"
#include "xshcellviewer.h"

class TXshColumn;
class TXshSoundColumn;
class XshKeyFrameSelection;
class XshPlaybackClock;

// Handle rows of the ease between keys k0 and k1 (ease-out e0 of k0,
// ease-in e1 of k1); false when the keys are too close for handles.
bool computeEaseHandles(int k0, int k1, double e0, double e1, int &h0, int &h1);

// The x of a waveform point's low and high outline in a cell spanning
// x0..x1, the point scaled so that the loudest sample is 10.
void waveformX(int x0, int x1, double low, double high, int &lowX, int &highX);

// Sets the ease-out of key k0 and the ease-in of key k1 of the pegbar, with
// one undo step when they change ("Set constant speed", "Set acceleration",
// "Set deceleration" of the strip's menu between two keys).
void setTransition(const TPegbarId &id, int k0, int k1, double easeOut, double easeIn);

// When the current selection holds keyframes: every key of their columns
// becomes selected.
void selectAllColumnKeyframes();

class TXshCellViewer22 : public TXshCellViewer, public TDragDropListener, public TSelectionOwner {
public:
  // The tool of a left-button drag (xshdragtool.h).
  class DragTool;

  static const TGuiColor LevelColor, LevelBandColor, ChildColor, ChildBandColor, SoundColor,
      SoundSelectedColor, SoundBandColor, WaveformColor;

  TXshCellViewer22(TWidget *parent, const std::string &name);
  ~TXshCellViewer22() override;

  void repaint() override;
  void drawCell(const TRect &, int, int) override {}
  void drawColumns(const TRect &, int, int) override {}

  void leftButtonDown(const TMouseEvent &e) override;
  void leftButtonDrag(const TMouseEvent &e) override;
  void leftButtonUp(const TMouseEvent &e) override;
  void rightButtonDown(const TMouseEvent &e) override;
  // Up and Down step the current frame.
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  // Middle-button panning moves the whole pane.
  using TXshCellViewer::scrollTo;
  void scrollTo(const TPoint &p) override;
  void rightButtonUp(const TMouseEvent &e) override;

  // The key of the zone under pos (widget coordinates): "W_Sound_Scrub" in
  // a sound column's strip, "W_Keyframe_Select", "W_Keyframe_Cycle" and the
  // ease handles' "W_Keyframe_AccelerationLength" and
  // "W_Keyframe_DecelerationLength" in a keyframe strip, "W_Level_Move" over
  // a band, "W_Level_CellsRepeat" over the grip; else empty.
  std::string zoneKey(const TPoint &pos) const;
  std::wstring getTooltipString(const TPoint &pos) override;
  std::string getContextHelpReference(const TPoint &pos) override;

  // One timer serves, in this order: autopanning, loading dropped files,
  // playing scrubbed sound rows.
  void onTimer(int ms) override;
  void autopanningDrag(const TPoint &pos) override;

  // The rows a sound scrub marks in one column (column -1: none).
  void setScrubRange(int row, int pressRow, int column);
  void clearScrubRange();
  bool isScrubbed(int row, int column) const;
  // The current row follows the sound from r0 to r1, a step every 10 ms.
  void playRows(int r0, int r1);
  bool isPlaying() const;
  // Null puts the stopwatch back.
  void setPlaybackClock(std::unique_ptr<XshPlaybackClock> clock);

  // Drops: text from the scene's thumbnails ("__level__\name",
  // "__soundtrack__\id") and from the film strip ("filmStripData"), and
  // files, queued and loaded one a tick.
  bool onDragEnter(const Event &event) override;
  bool onDragOver(const Event &event) override;
  bool onDragDrop(const Event &event) override;
  void onDragLeave() override;
  const std::vector<TFilePath> &getPendingFiles() const;
  bool isLoadingFiles() const;

  XshCellSelection &getCellSelection();
  XshKeyFrameSelection &getKeyFrameSelection();
  // Selects rows r0..r1 of columns c0..c1 (each pair in either order),
  // makes the cell selection current and repaints.
  void selectCells(int r0, int c0, int r1, int c1);
  void getSelectedCells(int &r0, int &c0, int &r1, int &c1) const;
  // Repaints the cells of rows r0..r1 of columns c0..c1.
  void invalidateCells(int r0, int c0, int r1, int c1);

  void onSelectionChanged() override;
  bool restoreSelection(TSelection *saved) override;

  // What one column's painting reads, gathered once per repaint.
  struct PaintRecord {
    TRect cell;  // the current row's cell rectangle
    int row = 0, col = 0;
    TPegbar *pegbar = nullptr;
    int firstRow = 0, lastRow = -1;
    int clipY0 = 0, clipY1 = -1;
    int r0 = 0, c0 = 0, r1 = -1, c1 = -1;  // the cell selection
    // The column's first and last keys; none when hasKeys is false.
    bool hasKeys = false;
    int firstKey = 0, lastKey = -1;
  };

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  int m_scrubColumn = -1, m_scrubR0 = -1, m_scrubR1 = -1;

  // The drag of the press under way, at a content point.
  void dragAt(const TPoint &p);
  // The tool for a press in a keyframe strip or the camera column (none for
  // a one-shot action); false when the press goes on to the cells.
  bool pressKeyframeZone(const TMouseEvent &e, int row, int col, int xin);
  // Restarts the timer for what still needs it once autopanning stops.
  void resumeTimer();
  void loadNextFile();

  void rightPressKeyframeZone(int row, int col);
  void setCellRect(PaintRecord &rec, int row) const;
  void drawGridLines(const PaintRecord &rec, bool light);
  void drawPlainRows(const PaintRecord &rec);
  bool touchesSelection(const PaintRecord &rec) const;
  void drawEmptyColumn(PaintRecord &rec);
  void drawLevelColumn(PaintRecord &rec);
  void drawChildColumn(PaintRecord &rec, TXshColumn *column);
  void drawSoundColumn(PaintRecord &rec, TXshSoundColumn *sound);
  void drawCameraColumn(PaintRecord &rec);
  void drawKeyframeStrip(const PaintRecord &rec);
  void drawGrip(const PaintRecord &rec);
  void drawBand(const PaintRecord &rec, const TGuiColor &band, const TGuiColor &body, bool continues);
};
