#pragma once
// The film strip's scrolling column of cells: one cell per frame of the
// current level, from the top down, with its perforations and number,
// onion-skin marks, the current-frame arrow and the inbetween marker in the
// margins, and the frame's icon. Toolkit coordinates: y up inside the
// panel; the content scrolls down as the vertical offset grows. Position k
// (0-based from the top) shows the level's k-th frame; the current-frame
// arrow stands at the drawing the viewer shows, and the onion-skin marks at
// k stand for row k.
#include <memory>
#include <string>
#include <vector>

#include "filmstripselection.h"
#include "iconcache.h"
#include "tscrollview.h"
#include "tselection.h"
#include "txshlevel.h"

class FSDragTool;

class FilmStripPanel final : public TScrollView, public TSelectionOwner, public TDrawingViewObserver {
public:
  static constexpr int BottomMargin = 10;
  static constexpr int WidthReserve = 8, WidthReserve2 = 2, CellGap = 1, CellInset = 0;
  static constexpr int DigitWidth = 7, DigitHeight = 6;

  // What a press at a point of a cell does.
  enum Area { RelativeOnionMark, FixedOnionMark, CurrentFrameHead, InbetweenMarker, Frame };

  FilmStripPanel(TWidget *parent, const std::string &name);
  ~FilmStripPanel() override;

  // Shows the frames of the level (none allowed). Another level scrolls to
  // the top and empties the selection; before the first configure only the
  // level is kept. Drops a gesture under way.
  void setLevel(TXshLevel *level);
  TXshLevel *getLevel() const { return m_level.getPointer(); }
  FilmStripSelection &getFrameSelection() { return m_selection; }
  SelectionCommandList &getCommands() { return m_commands; }

  // The strip position under a panel y (y up), never below 0; 0 before the
  // first configure.
  int positionAt(int y) const;
  // What a press at (x, y) does, on the cell at that point.
  Area areaAt(int x, int y) const;
  int getIconWidth() const { return m_iconWidth; }
  int getIconHeight() const { return m_iconHeight; }
  int getCellHeight() const { return m_cellHeight; }
  int getFrameCount() const { return m_frameCount; }
  bool isPainted() const { return m_painted; }
  bool isAutoscrolling() const { return m_autoscroll; }
  int getHoverPosition() const { return m_hover; }
  // Cells drawn by the repaints so far (a cell met by the clip rectangle
  // counts once per repaint).
  int getPaintedCellCount() const { return m_paintedCells; }
  // Icon handles whose icon has been rendered.
  int getRenderedIconCount() const;

  void repaint() override;
  void configureNotify(const TDimension &size) override;
  void scrollTo(const TPoint &pos) override;
  void mouseWheel(const TMouseEvent &event, int delta) override;
  // Up and Down step the current frame.
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;

  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void mouseMove(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  void rightButtonUp(const TMouseEvent &event) override;
  // The entries of a frame's menu ("-" a separator); MI_Insert only on a
  // level that is not raster.
  static std::vector<std::string> frameMenuCommands(bool rasterLevel);
  // The 10 ms autoscroll while a gesture holds the mouse outside.
  void onTimer(int ms) override;

  std::string getContextHelpReference(const TPoint &pos) override;
  std::wstring getTooltipString(const TPoint &pos) override;
  // The tooltip and help key of a point, empty when none.
  std::string zoneKey(const TPoint &pos) const;

  void onSelectionChanged() override { invalidate(); }
  bool restoreSelection(TSelection *saved) override;
  void onIconUpdated() override { invalidate(); }

private:
  void clearIcons();
  void stopAutoscroll();
  void dropGesture();
  void drawCell(int k, int o, int t, int w);
  // Whether y lies on the onion-mark rows of its cell, at position k.
  bool isMarkRow(int y, int &k) const;

  std::unique_ptr<FSDragTool> m_dragTool;
  bool m_autoscroll = false;
  int m_lastX = 0, m_lastY = 0;
  bool m_dragArmed = false;
  TXshLevelP m_level;
  int m_frameCount = 0;
  std::vector<std::unique_ptr<IconRef>> m_icons;
  FilmStripSelection m_selection;
  SelectionCommandList m_commands;
  int m_iconWidth = 0, m_iconHeight = 0, m_cellHeight = 0;
  bool m_painted = false;
  int m_lastPosition = -1;
  int m_hover = -1;
  int m_paintedCells = 0;
};
