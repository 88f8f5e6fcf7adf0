#pragma once
// The column headers (area "12"): a 60-pixel header per column above the
// cells and the camera strip left of column 0. Clicks select columns and
// flip the visibility and lock toggles; drags move columns, link pegbars
// and set a sound column's volume. The area owns the column selection and
// its commands.
#include <string>

#include "tselection.h"
#include "xshcellviewer.h"
#include "xshcolumnselection.h"

class TPopupMenu;

class TXshCellViewer12 final : public TXshCellViewer, public TSelectionOwner {
public:
  // What a press at a header point does, in the order they are tested.
  enum Target {
    NoTarget,
    CameraPathType,  // camera strip: path row left of x 11
    CameraPathEdit,  // camera strip: rest of the path row
    CameraLink,      // camera strip: link mark
    CameraToggle,    // camera strip elsewhere
    MaskButton,
    Visibility,
    Lock,
    SoundPlay,    // play or stop
    SoundMove,    // badge row: select and arm a move
    SoundVolume,  // the volume slider
    PathType,
    PathEdit,
    Link,
    SelectAndMove,  // icon and badge row
    Select,         // master mark, gaps of the bottom rows
  };

  TXshCellViewer12(TWidget *parent, const std::string &name);
  ~TXshCellViewer12() override;

  void repaint() override;
  std::wstring getTooltipString(const TPoint &pos) override;
  std::string getContextHelpReference(const TPoint &pos) override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void rightButtonDown(const TMouseEvent &event) override;
  void rightButtonUp(const TMouseEvent &event) override;
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;

  void onSelectionChanged() override { invalidate(); }
  bool restoreSelection(TSelection *saved) override;

  // The column under a widget point and the point relative to its header
  // (the content point itself for the camera strip).
  void locate(const TPoint &widgetPos, int &column, TPoint &local) const;
  // The target of a press at a header point of the current sheet's column.
  static Target classify(int column, const TPoint &local);
  // The tooltip key (translate: false gives the context-help key, with the
  // help's differences) of a header point; "" for none.
  static std::string helpKey(int column, const TPoint &local, bool tooltip);
  // Column c alone, or toggled with shift; the selection becomes current.
  void updateSelection(int column, bool shift);
  XshColumnSelection &getColumnSelection() { return m_selection; }
  // The screen point the movement-type menu of the column (-1 the camera)
  // opens at for movement type t.
  TPoint movementMenuPoint(int column, int type) const;
  TPopupMenu *getMovementMenu() const { return m_movementMenu; }
  // The knob rectangle in widget coordinates for a volume at a column.
  TRect knobRect(int column, double volume) const;

private:
  void drawLevelHeader(int column, int x);
  void drawSoundHeader(int column, int x);
  void drawCameraStrip();
  void openMovementMenu(int column);
  void editPath(int column);
  void dragVolume(const TPoint &widgetPos);
  void releaseParentDrag(const TPoint &widgetPos);

  int m_movedIndex = 0;
  int m_moveStart = -1;
  bool m_volumeDrag = false;
  int m_volumeColumn = -1;
  bool m_parentDrag = false;
  int m_parentSource = -1;
  TPopupMenu *m_movementMenu = nullptr;
  XshColumnSelection m_selection;
  SelectionCommandList m_commands;
  class SelectionCommand *m_deleteCommand = nullptr;
};
