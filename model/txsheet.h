#pragma once
// The exposure sheet of a scene, or of a child column: a row of column
// slots, the pegbars that place the columns on the stage, the frame count,
// an icon and the last sound mix. Rows and columns count from 0; every edit
// of cells, columns and pegbars goes through the sheet, which keeps the
// frame count, the column header chain and the column pegbars in step.
//
// Only setCell sends TXsheetChange (and marks the scene modified); the other
// operations leave notifications to the command that called them. GUI
// thread only.
#include <memory>
#include <utility>
#include <vector>

#include "tgeometry.h"
#include "tpegbarid.h"
#include "tpersist.h"
#include "traster.h"
#include "tsmartpointer.h"

class TXshCell;
class TXshChildColumn;
class TXshColumn;
class TXshLevel;
class TXshSoundColumn;
class TPegbar;
class TPegbarImp;
class TPegbarTree;
class TStroke;
class TSoundTrack;
class XshPasteBuffer;

// Told about the cells of a rectangle (r0, c0, r1, c1, inclusive).
class TXshCellObserver {
public:
  virtual ~TXshCellObserver() = default;
  virtual void onCellsChanged(int r0, int c0, int r1, int c1) = 0;
};
// Told when a pegbar got a new keyframe through the sheet.
class TXshKeyframeObserver {
public:
  virtual ~TXshKeyframeObserver() = default;
  virtual void onKeyframesChanged() = 0;
};
// Told about the cell box of its row (stage units, y up).
class TXshFrameObserver {
public:
  virtual ~TXshFrameObserver() = default;
  virtual void onFrameChanged(const TRect &box, int row) = 0;
};

class TXsheet final : public TSmartObject, public TPersist {
public:
  static constexpr int IconWidth = 59, IconHeight = 47;

  // No columns, frame count 0, a pegbar tree with the camera and the table.
  TXsheet();
  ~TXsheet() override;
  TXsheet(const TXsheet &) = delete;
  TXsheet &operator=(const TXsheet &) = delete;

  // Cells.
  // The level column's cell; a shared empty cell for a missing slot or a
  // column of another kind.
  const TXshCell &getCell(int row, int col) const;
  // Extends the sheet to col with empty level columns; nothing on a locked
  // column or one of another kind. Sends TXsheetChange.
  void setCell(int row, int col, const TXshCell &cell);
  void getCells(int row, int col, int count, TXshCell cells[]) const;
  void setCells(int row, int col, int count, const TXshCell cells[]);
  // Writes (setCellBlock) or inserts (insertCellBlock) a copied block with
  // its top-left cell at (row, col).
  void setCellBlock(int row, int col, const XshPasteBuffer *block);
  void insertCellBlock(int row, int col, const XshPasteBuffer *block);
  // These do not extend the sheet.
  void insertCells(int row, int col, int count);
  void removeCells(int row, int col, int count);
  void clearCells(int row, int col, int count);
  // Range operations over rows r0..r1 and columns c0..c1.
  void swingCells(int r0, int c0, int r1, int c1);
  void reverseCells(int r0, int c0, int r1, int c1);
  // Each cell repeated n times; n below 1 does nothing.
  void stepCells(int r0, int c0, int r1, int c1, int n);
  // Every n-th row kept; n below 1 does nothing.
  void eachCells(int r0, int c0, int r1, int c1, int n);
  // 1 + the greatest used row over the columns; 0 without used rows. A
  // child column counts its sheet's rows as they are when asked.
  int getFrameCount() const;
  // Counts the sheet's own level and sound columns again.
  void updateFrameCount();
  // Appends every level used by this sheet and its child sheets, once each.
  void getUsedLevels(std::vector<TXshLevel *> &levels) const;
  // The image's box placed by the column pegbar at that row, rounded; empty
  // when the cell has no image.
  TRect getCellBox(int row, int col) const;

  // Columns.
  int getColumnCount() const;
  TXshColumn *getColumn(int index) const;
  bool isColumnEmpty(int index) const;
  TRaster32P getColumnIcon(int index) const;
  int getColumnStatus(int index) const;
  // Sets the status bits; bits 2 and 4 are each kept on at most one column.
  void setColumnStatus(int index, int status);
  void insertEmptyColumn(int index);
  // The sheet takes a reference. Refuses (TException) a child column whose
  // sheet contains this sheet.
  void insertColumn(int index, TXshColumn *column);
  // A new child column, or the one given (put back by an undo).
  void insertChildColumn(int index, TXshChildColumn *column = nullptr);
  void removeColumn(int index);
  // Drops empty level columns from the end while more than columnCount
  // remain, leaving the pegbar tree alone: undoes the extension of the sheet
  // by setCell or insertChildColumn, which made no pegbars.
  void trimEmptyColumns(int columnCount);
  void moveColumn(int from, int to);
  void clear();
  TRaster32P &getIcon();

  // Pegbars. getPegbar makes a missing pegbar (for editing it); the
  // readers below and findPegbar never make one: a missing pegbar answers
  // as the one getPegbar would make.
  TPegbar *getPegbar(const TPegbarId &id) const;
  TPegbarImp *findPegbar(const TPegbarId &id) const;
  TPegbarTree *getPegbarTree() const;
  TAffine getPlacement(const TPegbarId &id, int frame) const;
  TAffine getParentPlacement(const TPegbarId &id, int frame) const;
  double getZ(const TPegbarId &id, int frame) const;
  double getPegbarValue(const TPegbarId &id, int channel, int frame) const;
  void setPegbarValue(const TPegbarId &id, int channel, int frame, double value);
  int getMovementType(const TPegbarId &id) const;
  // With undo: entering a path type keys "pos" 0 and 1 at the ends of the
  // pegbar's rows.
  void setMovementType(const TPegbarId &id, int type);
  TStroke *getPegbarSpline(const TPegbarId &id) const;
  void setPegbarSpline(const TPegbarId &id, const TStroke *stroke);
  TPegbarId getPegbarParent(const TPegbarId &id) const;
  void setPegbarParent(const TPegbarId &id, const TPegbarId &parentId);
  bool pegbarHasChildren(const TPegbarId &id) const;
  TPointD getPegbarCenter(const TPegbarId &id) const;
  void setPegbarCenter(const TPegbarId &id, int frame, const TPointD &center);

  // Sound.
  using SoundColumnList = std::vector<std::pair<TXshSoundColumn *, int>>;
  // Appends the sound columns (with a track and without the off bit) of the
  // sheet and its child sheets with their row offsets; returns the sheet's
  // column count.
  static int gatherSoundColumns(const TXsheet *sheet, int rowOffset, SoundColumnList &list);
  // Mixes the gathered columns at the frame rate; null (and the cached mix
  // dropped) when there is none.
  TSmartPointerT<TSoundTrack> mixSoundtrack(int frameRate);

  // True while a stream is filling the sheet: a child column that refers to
  // it then would nest the sheet inside itself.
  bool isLoading() const;
  // True when `other` is this sheet or one reachable through child columns.
  bool contains(const TXsheet *other) const;

  // Observers (not owned).
  void addCellObserver(TXshCellObserver *observer);
  void removeCellObserver(TXshCellObserver *observer);
  void addKeyframeObserver(TXshKeyframeObserver *observer);
  void removeKeyframeObserver(TXshKeyframeObserver *observer);
  void addFrameObserver(TXshFrameObserver *observer, int row);
  void removeFrameObserver(TXshFrameObserver *observer);

  // "columns" (each column as a stored object) and "pegbars" (the tree).
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  void extendTo(int col);
  // The pegbar for an undoable edit: a missing one is made with an undo
  // record that takes it (and the pegbars made with it) away again. Call
  // inside the edit's undo block.
  TPegbar *makePegbarWithUndo(const TPegbarId &id);
  // Puts the column at index (0 <= index <= column count) and makes its
  // column pegbar.
  void insertColumnAt(int index, TXshColumn *column);
  void relinkAll();
  void notifyCells(int r0, int r1, int col);
};

using TXsheetP = TSmartPointerT<TXsheet>;
