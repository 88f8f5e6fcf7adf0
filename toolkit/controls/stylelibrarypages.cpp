/*
 * Fills three pages of clickable items: textures read from bitmaps, samples of the known style
 * kinds, and icons rendered from vector pattern files. Each loadItems empties the list and adds
 * items one at a time, reporting the count and running pending messages in between, so drawing and
 * input can happen while the list is still growing. A file that cannot be read or a style that
 * cannot be created is left out and the rest go on. Choosing an item builds a style and passes it
 * to the controller.
 */
#include "stylelibrarypages.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "qkconsts.h"
#include "stylepages.h"
#include "styleicons.h"
#include "tcolorstyle.h"
#include "tenv.h"
#include "texception.h"
#include "timagereader.h"
#include "tlevelreader.h"
#include "tmessage.h"
#include "tofflinegl.h"
#include "trop.h"
#include "tstringtable.h"
#include "tsystem.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

constexpr int ItemSide = 26;

// The folder's entries; a failure shows "E_CanNotReadDirectory_%1" with the
// reason when asked to, and gives false.
bool readFolder(TFilePath (*folder)(), std::vector<TFilePath> &paths, bool reportFailure) {
  // The folder arrives as a function, not as a path, so that the exception for a missing root
  // folder is raised inside this try and handled like a failed read.
  try {
    TSystem::loadStandardPlugins();
    paths = TSystem::readDirectory(folder(), true);
    return true;
  } catch (const TException &e) {
    if (reportFailure) TMessage::error("E_CanNotReadDirectory_%1", TMessage::ArgList(toUtf8String(e.getMessage())));
  } catch (const std::exception &e) {
    if (reportFailure) TMessage::error("E_CanNotReadDirectory_%1", TMessage::ArgList(std::string(e.what())));
  }
  return false;
}

// A library page: 26 x 26 items, help texts from its name.
void setUpPage(TItemBrowser *page) {
  page->setItemSize(TDimension(ItemSide, ItemSide));
  setPageHelp(page);
}

}  // namespace

TFilePath getCustomStylesFolder() { return TEnv::getRootDir() + "library" + "custom styles"; }

TFilePath getTexturesFolder() { return TEnv::getRootDir() + "textures"; }

// ------------------------------------------------------------- TextureSubPage

TextureSubPage::TextureSubPage(TWidget *parent, TStyleControl::Controller *controller)
    : TItemBrowser(parent, "W_StyleControl_Texture"), m_controller(controller) {
  setBackgroundColor(QkConsts::KovKelmColors[2]);
  setUpPage(this);
}

void TextureSubPage::drawItem(TWidget *target, const TRect &rect, int index, bool) {
  if (index >= 0 && index < int(m_items.size())) target->rectwrite(m_items[index].icon, TPoint(rect.x0, rect.y0));
}

int TextureSubPage::textureSide(int side) {
  // Doubles while the result still fits: 100 stops at 64 because 128 is too large, 300 stops at
  // the limit of 256, and 3 stays at 2.
  int p = 2;
  while (p < 256 && p * 2 <= side) p *= 2;
  return p;
}

TRaster32P TextureSubPage::makeTexture(const TRasterP &picture) {
  TRaster32P source = picture;
  if (!source || source->getLx() <= 1 || source->getLy() <= 1) return TRaster32P();
  // Width and height are fitted separately, so proportions can change: 300 x 100 becomes 256 x 64,
  // with scales of about 0.853 and 0.64.
  int w = textureSide(source->getLx()), h = textureSide(source->getLy());
  if (w == source->getLx() && h == source->getLy()) return source;
  TRaster32P texture(w, h);
  TRop::resample(texture, source, TScale(double(w) / source->getLx(), double(h) / source->getLy()), 1);
  return texture;
}

bool TextureSubPage::addTexture(const TFilePath &path) {
  TRasterP picture;
  try {
    TImageReader::load(path, picture);
  } catch (const TException &) {
    return false;  // damaged or unreadable: skipped
  } catch (const std::exception &) {
    return false;
  }
  TRaster32P texture = makeTexture(picture);
  if (!texture) return false;
  TRaster32P icon(ItemSide, ItemSide);
  TRop::resample(icon, texture, TScale(double(ItemSide) / texture->getLx(), double(ItemSide) / texture->getLy()), 1);
  // Icon and texture go in together, so one index serves for both drawing and selecting.
  m_items.push_back({icon, texture});
  return true;
}

void TextureSubPage::loadItems() {
  m_items.clear();
  std::vector<TFilePath> paths;
  if (!readFolder(getTexturesFolder, paths, true)) return;
  for (const TFilePath &path : paths) {
    if (path.getType() != "bmp") continue;
    addTexture(path);
    notifyItemCountChange();
    TWidget::processAllPendingMessages();
  }
}

void TextureSubPage::onSelect(int index) {
  if (index < 0 || index >= int(m_items.size())) return;
  TTextureStyle style(m_items[index].texture, TTextureStyle::TEXTURE_FUNCTION);
  m_controller->setStyle(style);
}

// --------------------------------------------------------------- StyleChooser

StyleChooser::StyleChooser(TWidget *parent, TStyleControl::Controller *controller)
    : TItemBrowser(parent, "W_StyleControl_Special"), m_controller(controller) {
  setUpPage(this);
}

void StyleChooser::drawItem(TWidget *target, const TRect &rect, int index, bool) {
  TPoint corner(rect.x0, rect.y0);
  // Shown items are one ahead of m_items: item 0 is fixed, and item 3 is m_items[2].
  if (index == 0)
    target->rectwrite(StyleIcons::backToPlain(), corner);
  else if (index - 1 < int(m_items.size()) && m_items[index - 1].icon)
    target->rectwrite(m_items[index - 1].icon, corner);
  else {
    target->setColor(QkConsts::Red);
    target->fillRect(rect);
  }
}

void StyleChooser::loadItems() {
  m_items.clear();
  std::vector<int> tags;
  TColorStyle::getAllTags(tags);
  for (int tag : tags) {
    // Plain colours have the back-to-plain item; textures and patterns
    // their own pages.
    if (tag == 3 || tag == 4 || tag == 100 || tag == 2000) continue;
    std::unique_ptr<TColorStyle> style;
    try {
      style.reset(TColorStyle::create(tag));
    } catch (const TException &) {
      continue;
    }
    if (!style) continue;
    // Only the tag and the icon are kept. The sample style is freed at the end of the pass, and
    // onSelect and getTooltipString create a new one from the tag when they need it.
    m_items.push_back({tag, style->getIcon(TDimension(ItemSide, ItemSide))});
    notifyItemCountChange();
    TWidget::processAllPendingMessages();
  }
}

void StyleChooser::onSelect(int index) {
  std::unique_ptr<TColorStyle> style;
  if (index == 0)
    style.reset(new TSolidColorStyle(TPixelRGBM32::Black));
  else if (index > 0 && index - 1 < int(m_items.size())) {
    try {
      style.reset(TColorStyle::create(m_items[index - 1].tag));
    } catch (const TException &) {
    }
  }
  // If the style could not be created the pointer is empty, and the controller is not called.
  if (style) m_controller->setStyle(*style);
}

std::wstring StyleChooser::getTooltipString(int index) {
  if (index == 0) return TStringTable::translate("W_Special_BackToPlain");
  if (index < 1 || index - 1 >= int(m_items.size())) return TStringTable::translate("");
  try {
    std::unique_ptr<TColorStyle> style(TColorStyle::create(m_items[index - 1].tag));
    if (style) return TStringTable::translate(toUtf8String(style->getDescription()));
  } catch (const TException &) {
  }
  return TStringTable::translate("");
}

std::string StyleChooser::getContextHelpReference(int index) {
  return index == 0 ? "W_Special_BackToPlain" : std::string();
}

void StyleChooser::repaint() {
  int w = getLx(), h = getLy();
  setColor(QkConsts::Gray150);
  // The right-hand column is gray for the lowest 30 pixels and black above; a page 20 high gets
  // only gray, up to y = 19. The fill afterwards stops at w - 2 so that it does not cover this
  // line.
  drawLine(TPoint(w - 1, 0), TPoint(w - 1, std::min(29, h - 1)));
  if (h > 30) {
    setColor(TWidget::Black);
    drawLine(TPoint(w - 1, 30), TPoint(w - 1, h - 1));
  }
  setColor(getBackgroundColor());
  fillRect(0, 0, w - 2, h - 1);
}

// ---------------------------------------------------------------- PatternPage

PatternPage::PatternPage(TWidget *parent, TStyleControl::Controller *controller)
    : TItemBrowser(parent, "W_StyleControl_PatternColor"), m_controller(controller) {
  setUpPage(this);
}

void PatternPage::drawItem(TWidget *target, const TRect &rect, int index, bool) {
  if (index >= 0 && index < int(m_items.size())) target->rectwrite(m_items[index].icon, TPoint(rect.x0, rect.y0));
}

bool PatternPage::readFolder(std::vector<TFilePath> &paths, bool reportFailure) {
  // The :: is needed: inside the class the plain name finds this member, which hides the function
  // above.
  return ::readFolder(getCustomStylesFolder, paths, reportFailure);
}

bool PatternPage::addPattern(const TFilePath &path) {
  try {
    TLevelReaderP reader(path, 0);
    if (!reader) return false;
    TLevelP level = reader->loadInfo();
    if (!level || level->getFrameCount() == 0) return false;
    TImageReaderP frameReader = reader->getFrameReader(level->begin()->first);
    if (!frameReader) return false;
    TVectorImageP image = frameReader->load();
    if (!image) return false;
    auto *palette = dynamic_cast<TVectorPalette *>(level->getPalette());
    image->setPalette(palette);

    // A pattern needs an extent to be fitted: an empty or one-point drawing
    // is skipped rather than scaled by an infinite factor.
    bool extent = false;
    const TStroke *first = image->getStroke(0);
    for (int i = 0; first && i < image->getStrokeCount() && !extent; ++i)
      for (const TThickPoint &q : image->getStroke(i)->getControlPoints())
        if (q.x != first->getControlPoint(0).x || q.y != first->getControlPoint(0).y) extent = true;
    TRectD box = image->getBBox();
    if (!extent || box.isEmpty()) return false;
    double x0 = box.x0, y0 = box.y0, bw = std::max(0.0, box.x1 - box.x0), bh = std::max(0.0, box.y1 - box.y0);
    if (!std::isfinite(bw) || !std::isfinite(bh) || (bw <= 0 && bh <= 0)) return false;
    const double W = ItemSide, H = ItemSide;
    // The drawing may take 80 percent of the item, 20.8 pixels, along its tighter side. A flat
    // drawing has one side of 0, whose infinite factor loses the min; both cannot be 0 after the
    // test above.
    double s = std::min(bw > 0 ? 0.8 * W / bw : INFINITY, bh > 0 ? 0.8 * H / bh : INFINITY);

    TOfflineGL *gl = TOfflineGL::getStock(TDimension(ItemSide, ItemSide));
    gl->clear(TPixelRGBM32::White);
    // Applied from right to left: the box corner goes to the origin, then the scale, then the
    // centring. A box of 100 x 50 gives s = 0.208, a size of 20.8 x 10.4 and margins of 2.6 and
    // 7.8.
    TAffine aff = TTranslation((W - bw * s) / 2, (H - bh * s) / 2) * TScale(s) * TTranslation(-x0, -y0);
    TVectorRenderData rd(nullptr, palette, aff, TRect(0, 0, ItemSide - 1, ItemSide - 1));
    gl->draw(image, rd);
    // The clone gives the item pixels of its own, so that a later drawing in this context cannot
    // change them.
    TRaster32P icon = gl->getRaster()->clone();
    ++m_renderCount;
    m_items.push_back({icon, path.getName()});
    return true;
  } catch (...) {
    return false;  // any failure skips the file
  }
}

void PatternPage::loadItems() {
  m_items.clear();
  std::vector<TFilePath> paths;
  if (!readFolder(paths, true)) return;
  for (const TFilePath &path : paths) {
    if (path.getType() != "pli") continue;
    addPattern(path);
    notifyItemCountChange();
    TWidget::processAllPendingMessages();
  }
}

void PatternPage::onSelect(int index) {
  if (index < 0 || index >= int(m_items.size())) return;
  try {
    TImagePatternStrokeStyle style(m_items[index].name);
    m_controller->setStyle(style);
  } catch (const TException &) {
    // the file went away or was damaged since the page showed it
  }
}

void PatternPage::onKey(int key, int index) {
  if (key != 'd' || index < 0 || index >= int(m_items.size())) return;
  // Only the list loses the entry. The next refresh does not find the name among the old items and
  // renders the file again if it is still there.
  m_items.erase(m_items.begin() + index);
  notifyItemCountChange();
}

// Rebuilds the list in the order the folder is read. Items whose name still turns up are copied
// over with their icon, new files are rendered, and items whose file is gone drop out because
// nothing copies them. Matching is by name alone; the contents of a file already shown are not
// compared. If the folder cannot be read, the page ends up empty, without a message.
void PatternPage::refresh() {
  notifyItemCountChange();
  std::vector<Item> old;
  old.swap(m_items);
  std::vector<TFilePath> paths;
  if (!readFolder(paths, false)) {
    notifyItemCountChange();
    return;
  }
  for (const TFilePath &path : paths) {
    if (path.getType() != "pli") continue;
    std::string name = path.getName();
    auto kept = std::find_if(old.begin(), old.end(), [&](const Item &item) { return item.name == name; });
    if (kept != old.end()) {
      m_items.push_back(*kept);
      continue;
    }
    addPattern(path);
    notifyItemCountChange();
    TWidget::processAllPendingMessages();
  }
  // Kept items were added without a report, so the final count is announced here.
  notifyItemCountChange();
  TWidget::processAllPendingMessages();
}
