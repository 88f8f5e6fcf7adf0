#pragma once
// The frame numbers (area "21"): one row per frame with its number, the
// play-range markers, the current-frame marker and, on the left, the
// onion-skin marks (relative ones x 0..6, fixed ones x 7..12). Presses and
// drags move the current frame, the play-range markers or the onion marks.
#include <memory>

#include "onionskinmaskmodifier.h"
#include "tcontextmenu.h"
#include "tundo.h"
#include "xshcellviewer.h"

class TXshCellViewer21 final : public TXshCellViewer {
public:
  // The gesture of one press: told the rows the pointer passes.
  class DragTool {
  public:
    DragTool(TXshCellViewer21 *area, int row) : m_area(area), m_pressRow(row), m_lastRow(row) {}
    virtual ~DragTool() = default;
    virtual void onRowChange(int) {}
    // A content point.
    virtual void onDrag(const TPoint &p);
    virtual void onRelease(const TPoint &) {}

  protected:
    TXshCellViewer21 *m_area;
    int m_pressRow, m_lastRow;
  };

  TXshCellViewer21(TWidget *parent, const std::string &name);
  ~TXshCellViewer21() override;

  void repaint() override;
  std::wstring getTooltipString(const TPoint &pos) override;
  std::string getContextHelpReference(const TPoint &pos) override;
  void mouseMove(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void rightButtonUp(const TMouseEvent &event) override;
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  using TXshCellViewer::scrollTo;
  void scrollTo(const TPoint &p) override;
  void autopanningDrag(const TPoint &p) override;

  // The tooltip or help key at a widget point ("" for none).
  std::string helpKey(const TPoint &pos) const;
  int getHoverRow() const { return m_hoverRow; }
  DragTool *getDragTool() const { return m_tool.get(); }

private:
  std::unique_ptr<DragTool> m_tool;
  int m_hoverRow = -1;
};

class CurrentFrameModifier final : public TXshCellViewer21::DragTool {
public:
  using DragTool::DragTool;
  void onRowChange(int row) override;
};

class OnionSkinMaskModifierTool final : public TXshCellViewer21::DragTool {
public:
  OnionSkinMaskModifierTool(TXshCellViewer21 *area, int row, bool fixed);
  void onRowChange(int row) override;
  void onRelease(const TPoint &p) override;

private:
  void store();
  OnionSkinMaskModifier m_modifier;
};

class PlayRangeModifier final : public TXshCellViewer21::DragTool {
public:
  PlayRangeModifier(TXshCellViewer21 *area, int row);
  void onRowChange(int row) override;
  void onRelease(const TPoint &p) override;
  // The range after the dragged marker reached row b; the markers never
  // meet, and passing the other marker swaps which one is dragged.
  static void step(int b, int &r0, int &r1, bool &movingStart);

private:
  bool m_movingStart;
  bool m_flagAtPress;
  int m_r0, m_r1;
};

class UndoPlayRangeModifier final : public TUndo {
public:
  UndoPlayRangeModifier(int oldR0, int oldR1, int newR0, int newR1, bool oldFlag, bool newFlag)
      : m_oldR0(oldR0), m_oldR1(oldR1), m_newR0(newR0), m_newR1(newR1), m_oldFlag(oldFlag), m_newFlag(newFlag) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override { set(m_oldR0, m_oldR1, m_oldFlag); }
  void redo() const override { set(m_newR0, m_newR1, m_newFlag); }

private:
  static void set(int r0, int r1, bool flag);
  int m_oldR0, m_oldR1, m_newR0, m_newR1;
  bool m_oldFlag, m_newFlag;
};

class V21ContextMenu final : public TContextMenu {
public:
  V21ContextMenu(TXshCellViewer21 *area, int row);
  void setStartMarker();
  void setStopMarker();

private:
  TXshCellViewer21 *m_area;
  int m_row;
};
