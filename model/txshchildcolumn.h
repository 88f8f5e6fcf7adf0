#pragma once
// A column that shows a whole child sheet from a row offset: parent row r
// shows row r - offset of the child sheet. Copies share the child sheet.
// Stored under the tag "childColumn".
#include "txshcolumn.h"
#include "txsheet.h"

class TXshChildColumn final : public TXshColumn {
public:
  // Offset 0 and a new empty child sheet.
  TXshChildColumn();
  ~TXshChildColumn() override;

  TXsheet *getXsheet() const { return m_xsheet.getPointer(); }
  int getOffset() const { return m_offset; }
  void setOffset(int offset) { m_offset = offset < 0 ? 0 : offset; }

  TXshChildColumn *getChildColumn() override { return this; }
  int getMaxFrame() const override;
  // Shares the child sheet.
  TXshColumn *clone() const override;
  bool isEmpty() const override { return false; }
  TRaster32P getIcon() const override;
  bool isCellEmpty(int row) const override;
  void shift(int delta) override;
  bool getLevelRange(int row, int &r0, int &r1) const override;
  int getRange(int &r0, int &r1) const override;

  // The child sheet as a stored object, then "offset" and "status" in any
  // order. A stored object that is not a sheet, or a sheet the stream is
  // still filling (a sheet inside itself), is refused.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  TXshChildColumn(const TXshChildColumn &other);
  int frameCount() const { return m_xsheet ? m_xsheet->getFrameCount() : 0; }

  TXsheetP m_xsheet;
  int m_offset = 0;
};
