/*
 * Edits the selected strokes of a drawing and builds the payloads that reverse the edits. copy()
 * and cut() pack strokes into ImageData; paste() returns an ImageData that records the state it
 * replaced and the ids it gave, which restoreContent() and pasteAgain() read later. The clipboard
 * methods first move the application to the selection's own edit position, so they act on the
 * drawing the strokes were picked in, while changeColorStyle() works on the current image. In
 * spline mode paste and restore replace the whole path by a single stroke.
 */
#include "strokeselection.h"

#include <algorithm>
#include <memory>

#include "imagedata.h"
#include "imagesset.h"
#include "createdframes.h"
#include "imageutils.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "ttool.h"
#include "tvectorpalette.h"
#include "txsheet.h"
#include "xshpastebuffer.h"

namespace {

TApplication *app() { return TApplication::instance(); }

// What a motion path holds when its last stroke goes.
TStroke *makePlaceholderStroke() {
  auto *stroke = new TStroke({TThickPoint(-10, 0, 0), TThickPoint(0, 0, 0), TThickPoint(10, 0, 0)});
  stroke->setStyle(3);
  return stroke;
}

std::vector<int> allIndices(const TVectorImageP &image) {
  std::vector<int> indices(size_t(image->getStrokeCount()));
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = int(i);
  return indices;
}

// The image and the motion path both take the edit.
void commitImage() {
  ToolUtils::commitEdit();
  app()->commitCurrentImage();
}

// The vector images a film-strip or cells payload pastes, in its order.
std::vector<const TVectorImage *> payloadImages(const TData *data) {
  std::vector<const TVectorImage *> images;
  // Images that are not vector images are passed over. The list holds plain pointers, so the
  // payload must stay alive while it is used.
  auto take = [&images](const TImageP &image) {
    if (auto *vi = dynamic_cast<const TVectorImage *>(image.getPointer())) images.push_back(vi);
  };
  if (auto *frames = dynamic_cast<const ImagesSet *>(data)) {
    for (int i = 0; i < frames->getFrameCount(); ++i) take(frames->getImage(i));
  } else if (auto *cells = dynamic_cast<const XshPasteBuffer *>(data)) {
    for (int r = 0; r < cells->getRowCount(); ++r)
      for (int c = 0; c < cells->getColumnCount(); ++c) take(cells->getCell(r, c).getImage());
  }
  return images;
}

}  // namespace

// --- StrokeSelection

TSelection *StrokeSelection::clone() const {
  auto *copy = new StrokeSelection();
  copy->m_indices = m_indices;
  copy->m_position = m_position;
  copy->m_splineMode = m_splineMode;
  return copy;
}

void StrokeSelection::selectNone() {
  m_indices.clear();
  notifyOwner();
}

bool StrokeSelection::assign(TSelection *other) {
  auto *strokes = dynamic_cast<StrokeSelection *>(other);
  if (!strokes) return false;
  m_position = strokes->m_position;
  app()->setEditPosition(m_position);
  // A motion path has one stroke, so index 0 stands for it whatever the saved set held.
  if (m_splineMode)
    m_indices = {0};
  else
    m_indices = strokes->m_indices;
  makeCurrent(this);
  return true;
}

TVectorImageP StrokeSelection::currentImageAtPosition() {
  app()->setEditPosition(m_position);
  return TVectorImageP(app()->getCurrentImage());
}

void StrokeSelection::select(int index, bool on, bool notify) {
  app()->getEditPosition(m_position);
  if (on)
    m_indices.insert(index);
  else
    m_indices.erase(index);
  if (notify) notifyOwner();
}

TDataP StrokeSelection::copy() {
  TVectorImageP image = currentImageAtPosition();
  if (!image || m_indices.empty()) return TDataP();
  std::vector<int> indices;
  // Indices past the end are dropped: the drawing may have lost strokes since they were selected.
  for (int i : m_indices)
    if (i < image->getStrokeCount()) indices.push_back(i);
  // With false the strokes stay in the drawing; cut() passes true to take them out.
  TVectorImageP copied(image->splitImage(indices, false));
  if (m_splineMode)
    for (int i = 0; i < copied->getStrokeCount(); ++i) copied->getStroke(i)->setStyle(22);
  auto *data = new ImageData(copied);
  data->getIndices() = indices;
  return TDataP(data);
}

void StrokeSelection::selectOnlyPlaceholderOrNone(const TVectorImageP &image) {
  m_indices.clear();
  if (image->getStrokeCount() == 0 && app()->isSplineMode()) {
    image->addStroke(makePlaceholderStroke());
    m_indices.insert(0);
  }
}

TDataP StrokeSelection::cut() {
  TVectorImageP image = currentImageAtPosition();
  if (!image || m_indices.empty()) return TDataP();
  std::vector<int> indices;
  for (int i : m_indices)
    if (i < image->getStrokeCount()) indices.push_back(i);
  ToolUtils::RegionStyles fills;
  // Saved before the split, because taking strokes out changes the regions that carry the fills.
  // The payload keeps them with the old indices: cutting strokes 1 and 3 of five stores {1, 3},
  // and restoreContent() puts them back at those places.
  ToolUtils::saveAllRegionStyles(image, &fills);
  auto *data = new ImageData(TVectorImageP(image->splitImage(indices, true)));
  data->getIndices() = indices;
  data->getRegionStyles() = std::move(fills);
  selectOnlyPlaceholderOrNone(image);
  commitImage();
  notifyOwner();
  return TDataP(data);
}

void StrokeSelection::pasteAgain(const TDataP &payload, const TDataP &replaced) {
  auto *first = dynamic_cast<ImageData *>(replaced.getPointer());
  paste(payload, first ? first->getPastedIds() : std::vector<int>());
}

TDataP StrokeSelection::paste(const TDataP &payload, std::vector<int> ids) {
  // Taken first: the tool empties its selection when the image is recomputed.
  const std::vector<int> before(m_indices.begin(), m_indices.end());
  app()->setEditPosition(m_position);
  app()->updateCurrentImage();
  auto *strokes = dynamic_cast<ImageData *>(payload.getPointer());
  const bool emptyStrokes = strokes && (!strokes->getImage() || strokes->getImage()->getStrokeCount() == 0);

  if (m_splineMode) {
    TVectorImageP image(app()->getCurrentImage());
    if (!strokes || emptyStrokes || !image) return TDataP();
    // Only the first stroke of the payload becomes the path. It gets a new id, and style 3 in
    // place of the style 22 that copy() gives in spline mode.
    auto *path = new TStroke(*strokes->getImage()->getStroke(0));
    path->setId(TStroke::newId());
    path->setStyle(3);
    TVectorImageP removed(image->splitImage(allIndices(image), true));
    // restoreContent() ignores a payload without strokes, so an empty path is represented by a
    // placeholder.
    if (removed->getStrokeCount() == 0) removed->addStroke(makePlaceholderStroke());
    image->addStroke(path, true);
    m_indices = {0};
    commitImage();
    auto *result = new ImageData(removed);
    result->getIndices() = {0};
    return TDataP(result);
  }

  // Nothing is made for a payload that pastes nothing.
  std::vector<const TVectorImage *> images;
  if (strokes) {
    if (emptyStrokes) return TDataP();
  } else {
    images = payloadImages(payload.getPointer());
    if (images.empty()) return TDataP();
  }

  // Started before the image is fetched, so that a frame made by getOrCreateCurrentImage() is
  // recorded and can be removed again by restoreContent().
  ToolUtils::CreationRecorder recorder;
  TVectorImageP image(app()->getOrCreateCurrentImage());
  auto *result = new ImageData();
  TDataP resultHandle(result);
  result->getCreatedFrames() = recorder.created();
  if (!image) return TDataP();
  result->getIndices() = before;
  const int oldCount = image->getStrokeCount();
  // One id already in use clears the whole list. After the merge the list holds the ids of the
  // pasted strokes, which are stored for pasteAgain().
  if (std::any_of(ids.begin(), ids.end(), [&image](int id) { return image->getStrokeById(id); })) ids.clear();
  ToolUtils::saveAllRegionStyles(image, &result->getRegionStyles());
  if (strokes)
    image->mergeImage(strokes->getImage().getPointer(), getPastePlacement(strokes->getImage()), &ids);
  else
    image->mergeImage(images, &ids);
  result->getPastedIds() = ids;
  m_indices.clear();
  // Merged strokes come after the old ones: two strokes pasted into a drawing of five are selected
  // as 5 and 6.
  for (int i = oldCount; i < image->getStrokeCount(); ++i) m_indices.insert(i);
  commitImage();
  return resultHandle;
}

void StrokeSelection::restoreContent(const TDataP &payload, bool) {
  auto *data = dynamic_cast<ImageData *>(payload.getPointer());
  if (!data) return;
  TVectorImageP image = currentImageAtPosition();
  if (image && m_splineMode) {
    if (!data->getImage() || data->getImage()->getStrokeCount() == 0) return;
    image->removeStrokes(allIndices(image), true, false);
    image->addStroke(new TStroke(*data->getImage()->getStroke(0)), true);
    commitImage();
    return;
  }
  // When the paste had to create frames and the drawing is empty again, the frames themselves go,
  // and there are no fills to restore.
  if (!data->getCreatedFrames().empty() && ToolUtils::isEmptyDrawing(app()->getCurrentImage())) {
    ToolUtils::removeCreatedFrames(data->getCreatedFrames());
    return;
  }
  if (!image) return;
  // Strokes first: the fills belong to regions that exist only when their outlines are back.
  if (data->getImage()) image->insertImage(data->getImage().getPointer(), data->getIndices());
  ToolUtils::restoreAllRegionStyles(image, data->getRegionStyles());
  commitImage();
}

void StrokeSelection::changeColorStyle(int styleIndex) {
  TColorStyle *style = app()->getScene().getPalette()->getStyle(styleIndex);
  if (!style || !style->isStrokeStyle()) return;
  TVectorImageP image(app()->getCurrentImage());
  if (!image) return;
  const bool sketchStyle = styleIndex >= 10 && styleIndex <= 19;
  auto undo = std::make_unique<UndoSetStrokeStyle>(image, styleIndex);
  for (int i : m_indices) {
    TStroke *stroke = image->getStroke(i);
    if (!stroke || stroke->isSketch() != sketchStyle) continue;
    undo->add(stroke->getId(), stroke->getStyle());
    stroke->setStyle(styleIndex);
  }
  // No selected stroke matched the kind of style: the record is dropped and nothing is committed.
  if (undo->isEmpty()) return;
  commitImage();
  notifyStageChange();
  TUndoManager::manager()->add(undo.release());
}

TAffine StrokeSelection::getPastePlacement(const TVectorImageP &payload) {
  TAffine placement;
  TVectorImageP image(app()->getCurrentImage());
  if (!image || image->getStrokeCount() == 0 || !payload || payload->getStrokeCount() == 0) return placement;
  const TTranslation step(10, -10);
  bool freeSeen = false;
  // While stroke 0 finds a copy in place, the same stroke is tried one step further on: with
  // copies at (0, 0) and (10, -10) the placement ends at (20, -20). Each step moves the box, so a
  // finite drawing ends the search.
  for (int i = 0; i < payload->getStrokeCount();) {
    if (findStrokeByBBox(image, payload->getStroke(i), placement) < 0) {
      freeSeen = true;
      ++i;
    } else if (i == 0) {
      placement = step * placement;
    } else {
      // A later stroke in place: one step more, past the earlier copy.
      if (freeSeen) placement = step * placement;
      break;
    }
  }
  return placement;
}

// --- UndoSetStrokeStyle

void UndoSetStrokeStyle::undo() const {
  // Found by id, because indices shift when strokes are added or removed; a stroke that is gone is
  // skipped.
  for (size_t i = 0; i < m_strokeIds.size(); ++i)
    if (TStroke *stroke = m_image->getStrokeById(m_strokeIds[i])) stroke->setStyle(m_oldStyles[i]);
}

void UndoSetStrokeStyle::redo() const {
  for (int id : m_strokeIds)
    if (TStroke *stroke = m_image->getStrokeById(id)) stroke->setStyle(m_newStyle);
}
