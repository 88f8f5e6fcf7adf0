#pragma once
// The current state of the program: the open scene and where the user is
// editing (row, column, pegbar, level and level frame, the image being
// edited, the edit mode, the current style, the onion-skin masks, the
// playing flag). Panes and tools read it and move the position only through
// its setters, which send the change notifications in a fixed order.
//
// The program works on a fixed column layout: every setter that takes a
// column selects column 1; the column is -1 only while the camera pegbar is
// current. GUI thread only.
#include <memory>
#include <string>

#include "tfilepath.h"
#include "tgeometry.h"
#include "timage.h"
#include "tpegbarid.h"

class EditPosition;
class OnionSkinMask;
class TColorStyle;
class TSceneModel;
class TStroke;
class TXsheet;
class TXshLevel;

// A point in 3-D (the camera box of the 3-D view).
template <class T>
struct T3DPointT {
  T x = 0, y = 0, z = 0;
};

class TApplication {
public:
  enum Mode { CellMode = 0, LevelMode = 1, SplineMode = 2, PegbarMode = 3 };

  // Made on first use with a new empty scene, destroyed at exit.
  static TApplication *instance();

  TSceneModel &getScene();
  // The scene's current sheet (the innermost open child sheet).
  TXsheet *getXsheet();

  int getCurrentRow() const;
  int getCurrentColumn() const;
  TPegbarId getCurrentPegbarId() const;
  TXshLevel *getCurrentLevel() const;
  TFrameId getCurrentLevelFrame() const;
  int getCurrentStyleIndex() const;
  int getMode() const;
  bool isCellMode() const;
  bool isLevelMode() const;
  bool isSplineMode() const;
  bool isPegbarMode() const;
  bool isPlaying() const;

  // None in pegbar mode.
  TImageP getCurrentImage() const;
  // The motion path of the current pegbar in the pegbar modes, else null.
  TStroke *getCurrentPegbarSpline();
  // The style of the current index in the scene palette; style 4 for an
  // index outside the palette.
  TColorStyle *getCurrentStyle();
  TAffine getCurrentPlacement();
  TAffine getCurrentParentPlacement();
  // The level and frame being edited as a title text ("" when none).
  std::wstring getCurrentImagePath();
  bool isCurrentImageEditable();

  // The level-frame mask when `level`, else the scene mask.
  const OnionSkinMask &getOnionSkinMask(bool level) const;
  // Stores the mask, then sends TStageChange.
  void setOnionSkinMask(const OnionSkinMask &mask, bool level);

  // Setters (see the notification orders in tapplication.cpp). They move
  // where the user looks: none marks the scene modified.
  void setPlaying(bool playing);
  void setCurrentRow(int row);
  // In level-frame mode the level frame moves to the id (while playing with
  // no new image); else the row numbered like it, fid - 1.
  void setCurrentLevelFrameNumber(const TFrameId &fid);
  void setCurrentColumn(int column);
  void setCurrentCell(int row, int column);
  // No TFrameChange: for restoring a position and for layout rebuilds.
  void setCurrentCellNoFrameNotify(int row, int column);
  void setCurrentLevelFrameAndRow(const TFrameId &fid);
  // Level-frame mode on the level's frame: the viewer shows that drawing
  // and the tools edit it, whichever cell shows it; the row stays.
  void setCurrentLevelFrame(TXshLevel *level, const TFrameId &fid);
  void enterCellMode();
  void leavePegbarModes();
  void leavePegbarMode();
  // A pegbar without a path is set moving along one: that edit marks.
  void editPegbarSpline(const TPegbarId &id);
  void setCurrentPegbar(const TPegbarId &id);
  void setCurrentStyleIndex(int index);

  // The image being edited.
  void updateCurrentImage();
  void commitPegbarSpline();
  void commitCurrentImage();
  // The current image, making an empty vector drawing when there is none.
  TImageP getOrCreateCurrentImage();

  // Frame stepping.
  void goToStart();
  void goToEnd();
  void goToPrevFrame();
  void goToNextFrame();
  void stepBack();
  void stepForward();
  // Pegbar mode only: toggles the current pegbar's keyframe at the row.
  void toggleKeyFrame();

  // The camera rectangle at the row seen at depth z (corners in order
  // bottom-left, bottom-right, top-right, top-left; stage units, y up).
  void getCameraBox(T3DPointT<double> box[4], int row, double z);

  // Back to a new empty scene and the start position; sends
  // TGlobalChange(true).
  void resetScene();

  void getEditPosition(EditPosition &position);
  void setEditPosition(const EditPosition &position);

  // Told with the image whose icons must be rendered again when an edited
  // image is committed: the icon cache by default (null restores it).
  using IconInvalidator = void (*)(const TImageP &image);
  static void setIconInvalidator(IconInvalidator invalidator);

  TApplication(const TApplication &) = delete;
  TApplication &operator=(const TApplication &) = delete;

private:
  TApplication();
  ~TApplication();
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

// TApplication::instance()->getXsheet().
TXsheet *getCurrentXsheet();
