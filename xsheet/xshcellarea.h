#pragma once
// The cells of the exposure sheet (area "22"): level cells with name and
// frame, held runs, bands, child-sheet and sound cells, the camera column,
// keyframe strips, the cell selection and its extender grip.
#include <map>
#include <memory>

#include "tpegbar.h"
#include "tpegbarid.h"
#include "xshcellselection.h"
#include "xshcellviewer.h"

class TXshColumn;
class TXshSoundColumn;
class XshKeyFrameSelection;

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

class TXshCellViewer22 : public TXshCellViewer, public TSelectionOwner {
public:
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

  // "W_Level_Move" over a band, "W_Level_CellsRepeat" over the grip, else
  // empty; pos in widget coordinates.
  std::string zoneKey(const TPoint &pos) const;
  std::wstring getTooltipString(const TPoint &pos) override;
  std::string getContextHelpReference(const TPoint &pos) override;

  XshCellSelection &getCellSelection();
  XshKeyFrameSelection &getKeyFrameSelection();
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
    std::map<int, PegbarKeyframe> keys;
  };

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  // The rows a sound scrub plays (column -2: none).
  int m_scrubColumn = -2, m_scrubR0 = 0, m_scrubR1 = -1;

  void rightPressKeyframeZone(int row, int col);
  bool pressKeyframeZone(const TMouseEvent &e, int row, int col, int xin);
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
