/*
 * Offers the registered effects and their presets as a tree from which an effect can be built. The
 * constructor takes the effects that are not hidden, groups them by the folders named in the list
 * files, hangs presets under them and puts the ungrouped ones at the root. Selecting an item
 * records its name, and getSelectedFxBuilder hands out the item itself, whose create makes the
 * effect. A list that cannot be read is noted in m_skipped and the rest of the tree is still
 * built.
 */
#include "tfxbrowser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "qkconsts.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tfx.h"
#include "tistream.h"
#include "tpicturetable.h"
#include "tscrollbar.h"
#include "tstringtable.h"
#include "tsystem.h"

// ---------------------------------------------------------------- pictures

namespace FxBrowserPictures {

namespace {

// A picture needs exactly 16 strings, one per row, as make and withPresets count on that number.
// Its letters are keys of the palette in make.
const char *const closedFolder[] = {
    "", "", " kkkkk", "kyyyyyk", "kyyyyyykkkkkkkk", "kyyyyyyyyyyyyyyk", "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk", "kyyyyyyyyyyyyyyk", "kyyyyyyyyyyyyyyk", "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk", "kyyyyyyyyyyyyyyk", " kkkkkkkkkkkkkk", "", "",
};
const char *const openFolder[] = {
    "", "", " kkkkk", "kyyyyyk", "kyyyyyykkkkkkk", "kyyyyyyyyyyyyyk", "kyykkkkkkkkkkkkk",
    "kyykoooooooooook", "kykoooooooooook", "kykoooooooooook", "kkoooooooooook", "kkoooooooooook",
    "kooooooooooook", " kkkkkkkkkkkkk", "", "",
};
const char *const effect[] = {
    "", "       m", "       m", "      mmm", "      mmm", "  mmmmmmmmmmm", "   mmmmmmmmm",
    "    mmmmmmm", "     mmmmm", "    mmmmmmm", "    mmm mmm", "   mmm   mmm", "   mm     mm",
    "  m         m", "", "",
};

TRaster32P make(const char *const *rows) {
  return PictureTable::make(rows, 16, 16,
                            {{'k', TPixelRGBM32(40, 40, 40)},
                             {'y', TPixelRGBM32(236, 196, 80)},
                             {'o', TPixelRGBM32(250, 224, 140)},
                             {'m', TPixelRGBM32(120, 60, 200)},
                             {'w', TPixelRGBM32(255, 255, 255)}});
}

// The effect with a small box holding a plus (closed) or a minus (open).
TRaster32P withPresets(bool open) {
  std::vector<std::string> rows(effect, effect + 16);
  // Rows are padded to full width first, since the box writes to columns 9 to 15, beyond the end
  // of the shorter strings.
  for (std::string &row : rows) row.resize(16, ' ');
  for (int r = 0; r < 7; ++r) {
    std::string &row = rows[9 + r];
    for (int c = 0; c < 7; ++c) {
      bool edge = r == 0 || r == 6 || c == 0 || c == 6;
      // The middle row draws the bar of both signs; the middle column is added only when closed,
      // which turns the minus into a plus.
      bool mark = r == 3 || (!open && c == 3);
      row[9 + c] = edge || mark ? 'k' : 'w';
    }
  }
  std::vector<const char *> pointers;
  // These point into the strings of rows, which must not change or go away before make returns.
  for (const std::string &row : rows) pointers.push_back(row.c_str());
  return make(pointers.data());
}

}  // namespace

TRaster32P get(Kind kind) {
  // Built at the first call and kept. The kind is used as the index, so this order must follow the
  // values of Kind.
  static const TRaster32P pictures[] = {make(closedFolder), make(openFolder), make(effect),
                                        withPresets(false), withPresets(true)};
  return pictures[kind];
}

}  // namespace FxBrowserPictures

// ------------------------------------------------------------------- items

FxBrowserBaseItem::FxBrowserBaseItem(TTreeViewItemParent *parent, const std::string &id,
                                     const std::string &name)
    : TTreeViewItem(parent), m_id(id), m_name(name) {}

FxBrowserBaseItem::~FxBrowserBaseItem() = default;

std::wstring FxBrowserBaseItem::getName() const { return toWideString(m_name); }

void FxBrowserBaseItem::drawName(TTreeView *view, const TPoint &p) {
  const TDimension icon = getIconSize();
  // Only the drawn text is translated; getName gives the name as stored, so a selection does not
  // depend on the language.
  const std::wstring name = TStringTable::translate(m_name);
  const TDimension text = view->getTextSize(name);
  if (isSelected()) {
    view->setColor(QkConsts::Yellow);
    view->fillRect(p.x + icon.lx, p.y, p.x + icon.lx + text.lx + 4, p.y + icon.ly - 1);
  }
  view->setColor(TWidget::Black);
  view->drawText(TPoint(p.x + icon.lx, p.y + icon.ly / 2 - text.ly / 2), name);
}

void FxBrowserBaseItem::drawPicture(TTreeView *view, const TPoint &p, const TRaster32P &picture) {
  view->rectwrite(PictureTable::onBackground(picture, view->getBackgroundColor()), TPoint(p.x + 3, p.y + 3));
}

FxFolderItem::FxFolderItem(TTreeViewItemParent *parent, const std::string &tag)
    : FxBrowserBaseItem(parent, tag, tag) {}

void FxFolderItem::drawIcon(TTreeView *view, const TPoint &p) {
  drawPicture(view, p, FxBrowserPictures::get(isOpen() ? FxBrowserPictures::OpenFolder : FxBrowserPictures::ClosedFolder));
}

FxBrowserItem::FxBrowserItem(TTreeViewItemParent *parent, const std::string &fxId)
    : FxBrowserBaseItem(parent, fxId, fxId) {
  setIsLeaf(true);
}

void FxBrowserItem::drawIcon(TTreeView *view, const TPoint &p) {
  using namespace FxBrowserPictures;
  // An effect without presets is still a leaf and gets the plain picture; the box with its sign
  // appears only where there is something to open.
  drawPicture(view, p, get(isLeaf() ? Effect : isOpen() ? PresetsOpen : PresetsClosed));
}

TFx *FxBrowserItem::create() { return TFx::create(m_name); }

FxPresetItem::FxPresetItem(TTreeViewItemParent *parent, const std::string &fxId, const TFilePath &path)
    : FxBrowserBaseItem(parent, fxId, path.getName()), m_path(path) {
  setIsLeaf(true);
}

void FxPresetItem::drawIcon(TTreeView *view, const TPoint &p) {
  drawPicture(view, p, FxBrowserPictures::get(FxBrowserPictures::Effect));
}

TFx *FxPresetItem::create() {
  // Not yet held by any handle: deleted here when the preset fails.
  std::unique_ptr<TFx> fx(TFx::create(m_id));
  // No effect could be made for this id, so there is nothing to load the preset into.
  if (!fx) return nullptr;
  try {
    TIStream is(m_path);
    fx->loadPreset(is);
  } catch (...) {
    // A damaged preset (or a folder among the presets) builds nothing.
    return nullptr;
  }
  return fx.release();
}

// -------------------------------------------------------------------- view

std::vector<TFxBrowser::Folder> TFxBrowser::readList(const TFilePath &path) {
  // Expects an outer fxs tag holding one tag per folder, with effect ids as the text inside. A
  // folder tag Blur around the ids a and b gives one Folder with tag Blur and two ids. Every
  // departure from this throws, so the caller gets either the whole list or nothing.
  TIStream is(path);
  if (!is) throw TException(path.getString() + ": cannot be read");
  std::string tag;
  if (!is.matchTag(tag) || tag != "fxs")
    throw TException("Fx browser: unknown tag " + tag);
  std::vector<Folder> folders;
  while (!is.matchEndTag()) {
    // A file cut short has no end tag to match, so without this test the loop would not end
    // properly.
    if (is.eos()) throw TException(is.getPlace() + ": the list ends before </fxs>");
    Folder folder;
    if (!is.matchTag(folder.tag)) throw TException(is.getPlace() + ": text outside a folder");
    while (!is.matchEndTag()) {
      if (is.eos()) throw TException(is.getPlace() + ": the folder " + folder.tag + " is not closed");
      std::string id;
      is >> id;
      folder.ids.push_back(id);
    }
    folders.push_back(std::move(folder));
  }
  return folders;
}

TFxBrowser::TFxBrowser(TWidget *parent, const TFilePath &effectsFolder, const TFilePath &listFolder,
                       const std::string &name)
    : TTreeView(parent, name), m_scrollbar(nullptr) {
  std::vector<TFxInfo> infos;
  TFx::listFxs(infos);
  std::map<std::string, bool> known;
  // Maps each registered id to whether it is hidden.
  for (const TFxInfo &info : infos) known[info.m_id] = info.m_isHidden;
  std::set<std::string> placed;

  std::vector<TFilePath> files;
  if (TFileStatus(listFolder).isDirectory()) {
    try {
      files = TSystem::readDirectory(listFolder, true);
    } catch (const TException &e) {
      m_skipped.push_back(listFolder.getString() + ": " + toUtf8String(e.getMessage()));
    }
  }
  for (const TFilePath &file : files) {
    if (file.getType() != "fls") continue;
    std::vector<Folder> folders;
    try {
      // The whole file is read before any item is made, so a damaged list leaves no half-filled
      // folder in the tree.
      folders = readList(file);
    } catch (const TException &e) {
      m_skipped.push_back(file.getString() + ": " + toUtf8String(e.getMessage()));
      continue;
    }
    for (const Folder &folder : folders) {
      FxFolderItem *folderItem = new FxFolderItem(this, folder.tag);
      for (const std::string &id : folder.ids) {
        auto it = known.find(id);
        // A list may name effects that are not registered or are hidden; both are passed over.
        if (it == known.end() || it->second) continue;
        // Keeps the effect out of the root level below. It does not stop a second folder from
        // listing the same effect.
        placed.insert(id);
        FxBrowserItem *item = new FxBrowserItem(folderItem, id);
        const TFilePath presets = effectsFolder + id + "presets";
        // The effect's item already exists here, so this and the next two exits only leave it
        // without presets.
        if (!TFileStatus(presets).isDirectory()) continue;
        std::vector<TFilePath> entries;
        try {
          entries = TSystem::readDirectory(presets, true);
        } catch (const TException &) {
          continue;
        }
        if (entries.empty()) continue;
        // Items start as leaves; this one becomes openable only now that it is sure to have sons.
        item->setIsLeaf(false);
        for (const TFilePath &entry : entries) new FxPresetItem(item, id, entry);
      }
    }
  }
  for (const TFxInfo &info : infos)
    if (!info.m_isHidden && !placed.count(info.m_id)) new FxBrowserItem(this, info.m_id);

  // Made once the tree is filled and passed as the second bar; there is none for the first.
  m_scrollbar = new TScrollbar(this, "scrollbar");
  setScrollbars(nullptr, m_scrollbar);
}

TFxBrowser::~TFxBrowser() = default;

void TFxBrowser::onSelect(TTreeViewItem *item) {
  // Cleared first, so that selecting nothing, or an item of another kind, leaves no old name
  // behind.
  m_selectedFxId.clear();
  if (auto *fxItem = dynamic_cast<FxBrowserBaseItem *>(item)) m_selectedFxId = toUtf8String(fxItem->getName());
}

FxBuilder *TFxBrowser::getSelectedFxBuilder() const {
  TTreeViewItem *item = const_cast<TFxBrowser *>(this)->getSelectedItem();
  // The cast gives null when nothing is selected. A folder item passes it too, so a builder here
  // does not prove that an effect is selected.
  return dynamic_cast<FxBrowserBaseItem *>(item);
}

void TFxBrowser::leftButtonDoubleClick(const TMouseEvent &) {
  TTreeViewItem *item = getSelectedItem();
  if (!item) return;
  if (item->isOpen())
    item->close();
  else
    item->open();
  // Opening or closing changes which rows are shown, so the list of visible items is renewed
  // before the repaint.
  updateVisibleItems();
  invalidate();
}

void TFxBrowser::mouseWheel(const TMouseEvent &, int delta) {
  // Brings the bar's range up to date before its value and maximum are used.
  updateScrollbars();
  const int previous = m_scrollbar->getValue();
  // A delta of 120 moves the view by 10 pixels, a positive one toward the start; a delta under 12
  // either way moves nothing. The inner max keeps the upper limit from falling below 0, which
  // std::clamp does not allow.
  const int y = std::clamp(previous - delta / 12, 0, std::max(0, m_scrollbar->getMaximum()));
  m_scrollbar->setValue(y, m_scrollbar->getMinimum(), m_scrollbar->getMaximum(), m_scrollbar->getPage());
  m_scrollbar->invalidate();
  // The view gets the same clamped position as the bar, so the two stay in step.
  scrollToY(y);
}
