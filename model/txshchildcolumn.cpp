/*
 * Places a child sheet in the rows of a parent. The used rows run from m_offset to m_offset +
 * frameCount() - 1, computed from the child sheet's present length on each call, so an edit of
 * that sheet needs no refresh here.
 */
#include "txshchildcolumn.h"

#include "modelpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"

namespace {
TPersistDeclarationT<TXshChildColumn> childColumnDeclaration("childColumn");
}

TXshChildColumn::TXshChildColumn() : m_xsheet(new TXsheet()) {}

TXshChildColumn::TXshChildColumn(const TXshChildColumn &other)
    : TXshColumn(other), m_xsheet(other.m_xsheet), m_offset(other.m_offset) {}

TXshChildColumn::~TXshChildColumn() = default;

// Offset 10 and 5 frames give 14. A child sheet without frames gives offset - 1, so -1 at offset
// 0.
int TXshChildColumn::getMaxFrame() const { return m_offset + frameCount() - 1; }

TXshColumn *TXshChildColumn::clone() const { return new TXshChildColumn(*this); }

TRaster32P TXshChildColumn::getIcon() const { return m_xsheet ? m_xsheet->getIcon() : TRaster32P(); }

bool TXshChildColumn::isCellEmpty(int row) const {
  return !(m_offset <= row && row <= m_offset + frameCount() - 1);
}

void TXshChildColumn::shift(int delta) {
  // Widened first, so that the sum cannot overflow int before it is clamped to 0..1000000.
  long long offset = (long long)m_offset + delta;
  m_offset = offset < 0 ? 0 : offset > 1000000 ? 1000000 : int(offset);
}

bool TXshChildColumn::getLevelRange(int row, int &r0, int &r1) const {
  if (isCellEmpty(row)) {
    r0 = r1 = row;
    return false;
  }
  r0 = m_offset;
  r1 = m_offset + frameCount() - 1;
  return true;
}

int TXshChildColumn::getRange(int &r0, int &r1) const {
  r0 = m_offset;
  r1 = m_offset + frameCount() - 1;
  return frameCount();
}

void TXshChildColumn::saveData(TOStream &os) {
  os << static_cast<TPersist *>(m_xsheet.getPointer());
  os.child("offset") << m_offset;
  os.child("status") << m_status;
}

void TXshChildColumn::loadData(TIStream &is) {
  // Dropped before reading: when the read fails, the column is left without a sheet and
  // frameCount() answers 0.
  m_xsheet = TXsheetP();
  TPersist *object = nullptr;
  is >> object;
  auto *sheet = dynamic_cast<TXsheet *>(object);
  if (!sheet) {
    discardStoredObject(object);
    throw readError(is, "childColumn: expected xsheet");
  }
  // Not held: the sheet belongs to the reader that is filling it.
  if (sheet->isLoading()) throw readError(is, "xsheet: a child sheet contains its own parent");
  m_xsheet = TXsheetP(sheet);
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "offset") {
      int offset = 0;
      is >> offset;
      // A negative stored offset becomes 0 in setOffset.
      setOffset(offset);
    } else if (tag == "status") {
      is >> m_status;
    } else {
      throw readError(is, "expected <offset> or <status>");
    }
    if (!is.matchEndTag()) throw readError(is, "expected endtag");
  }
}

const TPersistDeclaration *TXshChildColumn::getDeclaration() const { return &childColumnDeclaration; }
