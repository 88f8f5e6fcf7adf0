/*
 * Turns a pegbar code into a readable name and moves it to and from a stream as one int, remapping
 * old codes and checking the index on the way in.
 */
#include "tpegbarid.h"

#include <ostream>

#include "modelpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"

const TPegbarId TPegbarId::NoneId(0);
const TPegbarId TPegbarId::CameraId(0x10000000);
const TPegbarId TPegbarId::TableId(0x20000000);

namespace {
TPersistDeclarationT<TPegbarId> pegbarIdDeclaration("pegbarId");
}

std::string TPegbarId::getName() const {
  if (m_code > 0x6FFFFFFFu) return "BadPegbar";
  switch (getKind()) {
  case NoneKind: return "None";
  case CameraKind: return "Camera";
  case TableKind: return "Table";
  // Code 0x50000002 has kind 5 and index 2, so it gives Peg3: names count from 1.
  case PegbarKind: return "Peg" + std::to_string(getIndex() + 1);
  case ColumnKind: return "Col" + std::to_string(getIndex() + 1);
  default: return "BadPegbar";
  }
}

void TPegbarId::loadData(TIStream &is) {
  int value = 0;
  is >> value;
  std::uint32_t code = std::uint32_t(value);
  unsigned kind = code >> 28;
  if (kind == 3) code = getPegbarId(50).m_code;
  else if (kind == 4) code = getPegbarId(51).m_code;
  TPegbarId id(code);
  // Checked before m_code is set, so a rejected value leaves the id as it was. Index 10000 still
  // passes, 10001 throws.
  if ((id.isPegbar() || id.isColumn()) && id.getIndex() > MaxStoredIndex)
    throw readError(is, "pegbarId: index out of range: " + std::to_string(id.getIndex()));
  m_code = code;
}

void TPegbarId::saveData(TOStream &os) { os << int(m_code); }

const TPersistDeclaration *TPegbarId::getDeclaration() const { return &pegbarIdDeclaration; }

std::ostream &operator<<(std::ostream &out, const TPegbarId &id) { return out << id.getName(); }
