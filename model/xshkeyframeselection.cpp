/*
 * Copies, cuts, pastes, shifts and toggles pegbar keyframes picked by (frame, column) position.
 * Copying turns the positions into offsets from the smallest selected frame and column, and
 * pasting adds those offsets to a new corner. Paste goes through cut, and cut through copy, so the
 * keys they take away come back to the caller as a payload. Lookups that only read or remove use
 * findPegbar; those that set keys use getPegbar.
 */
#include "xshkeyframeselection.h"

#include <algorithm>
#include <climits>

#include "tapplication.h"
#include "tobserverregistry.h"
#include "tpegbarimp.h"

namespace {

// Maps every negative column to the camera, not just -1, so a caller that computes columns has to
// drop those below -1 itself.
TPegbarId pegbarOf(int column) {
  return column < 0 ? TPegbarId::CameraId : TPegbarId::getColumnId(column);
}

void notifyKeyframes() {
  TObserverRegistry::instance()->notify(TKeyFrameChange());
  TObserverRegistry::instance()->notify(TStageChange());
}

}  // namespace

void toggleKeyframe(TPegbar *pegbar, int frame) {
  if (!pegbar) return;
  if (pegbar->isKeyframe(frame))
    pegbar->removeKeyframeWithUndo(frame);
  else
    pegbar->setKeyframeHere(frame);
  TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
  // The global refresh marks nothing: the key is an edit.
  TObserverRegistry::instance()->setSceneModified(true);
}

TData *XshKeyFrameData::clone() const {
  // The copy refers to the same source sheet; only the keyframe table is duplicated.
  XshKeyFrameData *copy = new XshKeyFrameData(m_source.getPointer());
  copy->m_keyframes = m_keyframes;
  return copy;
}

TDataP XshKeyFrameData::pasteAt(int frame, int column, TXsheet *sheet) const {
  if (!sheet) sheet = m_source.getPointer();
  if (!sheet) return TDataP();
  for (const auto &entry : m_keyframes) {
    int c = column + entry.first.second;
    // Without this test a target column of -2 would reach pegbarOf and key the camera.
    if (c < -1) continue;
    sheet->getPegbar(pegbarOf(c))->setKeyframe(frame + entry.first.first, entry.second);
  }
  notifyKeyframes();
  return TDataP();
}

bool XshKeyFrameSelection::isKeyFrameData(const TDataP &data) {
  return dynamic_cast<XshKeyFrameData *>(data.getPointer()) != nullptr;
}

TSelection *XshKeyFrameSelection::clone() const {
  XshKeyFrameSelection *copy = new XshKeyFrameSelection();
  copy->m_positions = m_positions;
  return copy;
}

bool XshKeyFrameSelection::assign(TSelection *other) {
  auto *keys = dynamic_cast<XshKeyFrameSelection *>(other);
  if (!keys) return false;
  // Assigning the selection to itself leaves the positions alone but still reaches makeCurrent.
  if (keys != this) m_positions = keys->m_positions;
  makeCurrent(this);
  return true;
}

TDataP XshKeyFrameSelection::copy() {
  if (m_positions.empty()) return TDataP();
  // The two minima are taken separately, so the corner need not be a selected position: (5, 1) and
  // (2, 3) give the corner (2, 1) and the offsets (3, 0) and (0, 2).
  int frame0 = INT_MAX, column0 = INT_MAX;
  for (const Position &p : m_positions) {
    frame0 = std::min(frame0, p.first);
    column0 = std::min(column0, p.second);
  }
  TXsheet *sheet = getCurrentXsheet();
  XshKeyFrameData *data = new XshKeyFrameData(sheet);
  TDataP held(data);
  for (const Position &p : m_positions) {
    TPegbar *pegbar = sheet->findPegbar(pegbarOf(p.second));
    // Selected positions without a key are skipped, so a selection with no keys at all gives a
    // payload that is empty but not null.
    if (pegbar && pegbar->isKeyframe(p.first))
      data->m_keyframes[{p.first - frame0, p.second - column0}] = pegbar->getKeyframe(p.first);
  }
  return held;
}

TDataP XshKeyFrameSelection::cut() {
  if (m_positions.empty()) return TDataP();
  TDataP data = copy();
  TXsheet *sheet = getCurrentXsheet();
  // A missing pegbar has no keyframe to remove: it is not made for that.
  for (const Position &p : m_positions)
    if (TPegbar *pegbar = sheet->findPegbar(pegbarOf(p.second))) pegbar->removeKeyframe(p.first);
  m_positions.clear();
  notifyKeyframes();
  return data;
}

TDataP XshKeyFrameSelection::paste(const TDataP &data) {
  auto *keys = dynamic_cast<XshKeyFrameData *>(data.getPointer());
  if (!keys || m_positions.empty()) return TDataP();
  // Keeps the payload alive while keys points into it, even if the caller's handle changes during
  // the edit.
  TDataP held(data);
  // The corner has to be read before cut(), which empties the positions.
  int frame0 = INT_MAX, column0 = INT_MAX;
  for (const Position &p : m_positions) {
    frame0 = std::min(frame0, p.first);
    column0 = std::min(column0, p.second);
  }
  TDataP old = cut();
  TXsheet *sheet = getCurrentXsheet();
  for (const auto &entry : keys->m_keyframes) {
    // With the corner at (2, 1), a key at offset (3, 0) lands on frame 5 of column 1.
    Position p(frame0 + entry.first.first, column0 + entry.first.second);
    sheet->getPegbar(pegbarOf(p.second))->setKeyframe(p.first, entry.second);
    m_positions.insert(p);
  }
  notifyKeyframes();
  return old;
}

void XshKeyFrameSelection::restoreContent(const TDataP &data, bool) { restoreAt(data); }

void XshKeyFrameSelection::restoreAt(const TDataP &data) {
  auto *keys = dynamic_cast<XshKeyFrameData *>(data.getPointer());
  if (!keys) return;
  Position first = m_positions.empty() ? Position(0, 0) : *m_positions.begin();
  keys->pasteAt(first.first, first.second, keys->m_source.getPointer());
  notifyKeyframes();
}

bool XshKeyFrameSelection::shiftKeyframes(int delta) {
  if (delta == 0) return false;
  std::map<int, std::set<int>> byColumn;
  for (const Position &p : m_positions) byColumn[p.second].insert(p.first);
  TXsheet *sheet = getCurrentXsheet();
  // All columns are checked before the first one moves, so a refusal by a later pegbar leaves the
  // earlier ones unchanged. A column's frames are tested together as one set. An empty selection
  // passes and answers true for a nonzero delta.
  for (const auto &entry : byColumn) {
    TPegbar *pegbar = sheet->findPegbar(pegbarOf(entry.first));
    if (!pegbar || !pegbar->canMoveKeyframes(entry.second, delta)) return false;
  }
  for (const auto &entry : byColumn)
    sheet->getPegbar(pegbarOf(entry.first))->moveKeyframes(entry.second, delta);
  // The elements of a set cannot be changed in place, so a new set is built to keep the selection
  // on the moved keys.
  std::set<Position> moved;
  for (const Position &p : m_positions) moved.insert({p.first + delta, p.second});
  m_positions = moved;
  return true;
}

int XshKeyFrameSelection::getFirstFrame() const {
  return m_positions.empty() ? 0 : m_positions.begin()->first;
}

void XshKeyFrameSelection::setKeyframes() {
  TXsheet *sheet = getCurrentXsheet();
  if (m_positions.empty() || !sheet) return;
  const Position &first = *m_positions.begin();
  toggleKeyframe(sheet->getPegbar(pegbarOf(first.second)), first.first);
}
