#pragma once
// The base of every exposure-sheet column. Columns are reference counted
// (through TColumnHeader) and shared by sheets, clipboard payloads and undo
// records. Rows count from 0, one row per frame of the sheet.
#include <string>

#include "tcolumnheader.h"
#include "tpersist.h"
#include "traster.h"

class TXshLevelColumn;
class TXshSoundColumn;
class TXshChildColumn;

class TXshColumn : public TColumnHeader, public TPersist {
public:
  // Status bits.
  enum StatusBit {
    Off = 1,       // not shown; a sound column is left out of the mix
    FirstMark = 2, // at most one column of a sheet carries it
    SecondMark = 4,
    Locked = 8,    // the sheet's cell operations leave the column alone
    MaskMode = 16, // used as a mask when the stage is drawn
  };

  TXshColumn() = default;
  ~TXshColumn() override;

  virtual TXshLevelColumn *getLevelColumn() { return nullptr; }
  virtual TXshSoundColumn *getSoundColumn() { return nullptr; }
  virtual TXshChildColumn *getChildColumn() { return nullptr; }
  // The last used row, -1 when none.
  virtual int getMaxFrame() const = 0;
  // A new column of the same kind with the same content, owned by the caller
  // (hold it in a TXshColumnP at once).
  virtual TXshColumn *clone() const = 0;
  virtual bool isEmpty() const { return true; }
  virtual TRaster32P getIcon() const { return m_icon; }
  virtual bool isCellEmpty(int row) const;
  virtual void shift(int delta);
  // The run of the row: r0..r1 and true, or row, row and false.
  virtual bool getLevelRange(int row, int &r0, int &r1) const;
  // The used rows r0..r1 and their count; 0, -1 and 0 when none.
  virtual int getRange(int &r0, int &r1) const;

  std::wstring getName() const { return m_name; }
  void setName(const std::wstring &name) { m_name = name; }
  int getStatus() const { return m_status; }
  void setStatus(int status) { m_status = status; }
  bool isLocked() const { return (m_status & Locked) != 0; }

protected:
  // Copies name and status (not the links).
  TXshColumn(const TXshColumn &other);

  std::wstring m_name;
  int m_status = 0;
  TRaster32P m_icon;
};

using TXshColumnP = TSmartPointerT<TXshColumn>;
