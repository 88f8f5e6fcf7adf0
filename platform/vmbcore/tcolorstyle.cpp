/*
 * Creates colour styles from numeric tags and works out their chips, average colours and patterns.
 * Solid, texture and pattern styles have classes of their own, while the tags in kSpecials share
 * TParamColorStyle, which looks up its name, colours and uses there. Textures load as soon as a
 * path is set and fall back to a neutral grey; patterns load in the constructor or at first use.
 * The places for stored texture paths and the pattern root folder are shared by all styles, so
 * they must be set before such styles load.
 */
#include "tcolorstyle.h"

#include <filesystem>
#include <mutex>

#include <cmath>

#include "texception.h"
#include "timagereader.h"

namespace {
// One row describes one tag. The stroke and region flags say where the style may be used, and the
// two colours are the starting values of a new style.
struct SpecialKind {
  int tag;
  const wchar_t *name;
  bool stroke, region;
  TPixelRGBM32 main, second;
};
// The special styles of the library and their looks.
const SpecialKind kSpecials[] = {
    {106, L"Dotted Line", true, false, {0, 0, 0}, {255, 255, 255}},
    {107, L"Chain", true, false, {60, 60, 60}, {200, 200, 200}},
    {109, L"Sponge", true, true, {255, 180, 0}, {255, 255, 255}},
    {113, L"Rope", true, false, {180, 120, 60}, {90, 60, 30}},
    {120, L"Zigzag", true, false, {0, 0, 255}, {255, 255, 255}},
    {123, L"Blend", true, false, {255, 0, 0}, {0, 0, 255}},
    {125, L"Dashes", true, false, {0, 128, 0}, {255, 255, 255}},
    {130, L"Braid", true, false, {200, 50, 150}, {80, 20, 60}},
    {138, L"Outline", true, false, {0, 0, 0}, {255, 255, 0}},
    {1130, L"Radial Gradient", false, true, {255, 255, 255}, {0, 0, 0}},
    {1131, L"Linear Gradient", false, true, {255, 255, 0}, {255, 0, 0}},
    {1132, L"Dots", false, true, {255, 255, 255}, {0, 0, 255}},
    {1135, L"Checkerboard", false, true, {255, 255, 255}, {0, 0, 0}},
    {1137, L"Stripes", false, true, {255, 255, 255}, {255, 0, 0}},
    {1138, L"Circles", false, true, {255, 255, 255}, {0, 128, 255}},
    {1139, L"Mosaic", false, true, {200, 200, 255}, {50, 50, 150}},
    {1140, L"Points", false, true, {255, 255, 255}, {0, 0, 0}},
    {1142, L"Shading", false, true, {255, 230, 200}, {120, 80, 40}},
};

// The result points into a constant table, so it stays valid for the whole run; null means the tag
// is not a special one.
const SpecialKind *findSpecial(int tag) {
  for (const SpecialKind &k : kSpecials)
    if (k.tag == tag) return &k;
  return nullptr;
}
}  // namespace

// The main colour is simply colour parameter 0. A style without colour parameters reads as black
// and ignores setMainColor.
TPixelRGBM32 TColorStyle::getMainColor() const {
  return getColorParamCount() > 0 ? getColorParamValue(0) : TPixelRGBM32::Black;
}

void TColorStyle::setMainColor(const TPixelRGBM32 &color) {
  if (getColorParamCount() > 0) setColorParamValue(0, color);
}

TRasterPT<TPixelRGBM32> TColorStyle::getIcon(const TDimension &size) const {
  // At least 1 x 1, even for an empty or negative size.
  TRasterPT<TPixelRGBM32> ras(std::max(size.lx, 1), std::max(size.ly, 1));
  TPixelRGBM32 c = getAverageColor();
  // Premultiply the chip colour.
  TPixelRGBM32 p((c.r * c.m + 127) / 255, (c.g * c.m + 127) / 255, (c.b * c.m + 127) / 255, c.m);
  for (int y = 0; y < ras->getLy(); ++y)
    for (int x = 0; x < ras->getLx(); ++x) ras->pixels(y)[x] = p;
  return ras;
}

// Leaves both bounds as the caller set them.
void TColorStyle::getParamRange(int, double &, double &) const {}

// Appends to the list without clearing it. This method, isKnownTag and create must agree: a
// special style needs just a row in kSpecials, but a style with its own class has to be added to
// all three.
void TColorStyle::getAllTags(std::vector<int> &tags) {
  tags.push_back(TSolidColorStyle::tag);
  tags.push_back(TTextureStyle::tag);
  tags.push_back(TImagePatternStrokeStyle::tag);
  for (const SpecialKind &k : kSpecials) tags.push_back(k.tag);
}

bool TColorStyle::isKnownTag(int tagId) {
  return tagId == TSolidColorStyle::tag || tagId == TTextureStyle::tag ||
         tagId == TImagePatternStrokeStyle::tag || findSpecial(tagId);
}

// Returns a new object that the caller must own.
TColorStyle *TColorStyle::create(int tagId) {
  switch (tagId) {
  case TSolidColorStyle::tag: return new TSolidColorStyle();
  case TTextureStyle::tag: return new TTextureStyle();
  case TImagePatternStrokeStyle::tag: return new TImagePatternStrokeStyle();
  default:
    if (findSpecial(tagId)) return new TParamColorStyle(tagId);
  }
  throw TException("Unknown colour style tag " + std::to_string(tagId));
}

bool operator==(const TColorStyle &a, const TColorStyle &b) {
  // Tag, text and counts are compared first, so the loops below can use one index for both styles.
  // Numbers must match exactly, without tolerance.
  if (a.getTagId() != b.getTagId() || a.getStringParam() != b.getStringParam()) return false;
  if (a.getColorParamCount() != b.getColorParamCount() || a.getParamCount() != b.getParamCount()) return false;
  for (int i = 0; i < a.getColorParamCount(); ++i)
    if (a.getColorParamValue(i) != b.getColorParamValue(i)) return false;
  for (int i = 0; i < a.getParamCount(); ++i)
    if (a.getParamValue(i) != b.getParamValue(i)) return false;
  return true;
}

// --- texture ---------------------------------------------------------------

TTextureStyle::TTextureStyle(const TFilePath &path, int function) : m_path(path), m_function(function) { load(); }

// No path is set here; the style works from the raster it was given.
TTextureStyle::TTextureStyle(const TRasterPT<TPixelRGBM32> &raster, int function) : m_function(function) {
  setTexture(raster);
}

void TTextureStyle::setStringParam(const std::wstring &path) {
  m_path = TFilePath(path);
  load();
}

namespace {

// Guards g_places, which setStoredPlaces replaces and storedFile reads.
std::mutex g_placesMutex;
std::vector<std::filesystem::path> g_places;

// The file a stored path may read: inside one of the places, links
// resolved; empty when there is none.
TFilePath storedFile(const TFilePath &stored) {
  namespace fs = std::filesystem;
  fs::path path(stored.getString());
  // An absolute path is its only candidate; a relative one is tried under each place in order.
  std::vector<fs::path> candidates;
  std::lock_guard<std::mutex> lock(g_placesMutex);
  if (path.is_absolute())
    candidates.push_back(path);
  else
    for (const fs::path &place : g_places) candidates.push_back(place / path);
  for (const fs::path &candidate : candidates) {
    std::error_code ec;
    // Links and ".." are resolved before the test, so a link inside a place that leads elsewhere
    // is judged by its target. Parts that do not exist are accepted here.
    fs::path real = fs::weakly_canonical(candidate, ec);
    if (ec) continue;
    for (const fs::path &place : g_places) {
      // For the place /a/b, the file /a/b/c.png gives "c.png" and passes, /a/x.png gives
      // "../x.png" and fails, and the place itself gives "." and fails. An empty result means the
      // paths have no common root.
      fs::path relative = real.lexically_relative(place);
      if (!relative.empty() && *relative.begin() != ".." && relative != ".") return TFilePath(real.string());
    }
  }
  return TFilePath();
}

}  // namespace

void TTextureStyle::setStoredPlaces(const std::vector<TFilePath> &folders) {
  std::vector<std::filesystem::path> places;
  for (const TFilePath &folder : folders) {
    if (folder.isEmpty()) continue;
    std::error_code ec;
    // Places are resolved the same way as candidates, as the later comparison is purely textual. A
    // folder that cannot be resolved is dropped.
    std::filesystem::path real = std::filesystem::weakly_canonical(folder.getString(), ec);
    if (!ec) places.push_back(real);
  }
  // The lock covers only the swap, not the file system calls above.
  std::lock_guard<std::mutex> lock(g_placesMutex);
  g_places = std::move(places);
}

void TTextureStyle::setStoredStringParam(const std::wstring &path) {
  // The style keeps the path as stored, and only the loading uses the resolved file. With no
  // permitted file, load gets an empty path and leaves the neutral grey.
  m_path = TFilePath(path);
  load(storedFile(m_path));
}

void TTextureStyle::load() { load(m_path); }

void TTextureStyle::load(const TFilePath &file) {
  // Resets first, so each early return below leaves no texture and the grey average instead of the
  // previous picture.
  m_texture = TRasterPT<TPixelRGBM32>();
  m_average = TPixelRGBM32(128, 128, 128);
  if (file.isEmpty()) return;
  TRasterP raster;
  try {
    TImageReader::load(file, raster);
  } catch (const TException &) {
    return;  // a missing or bad picture leaves the neutral average
  }
  // The conversion gives null for a raster of another pixel type. Grey pictures are expanded next;
  // for other types setTexture receives null and keeps the neutral state.
  TRasterPT<TPixelRGBM32> picture = raster;
  if (TRasterPT<TPixelGR8> grey = raster) {
    picture = TRasterPT<TPixelRGBM32>(grey->getLx(), grey->getLy());
    for (int y = 0; y < grey->getLy(); ++y)
      for (int x = 0; x < grey->getLx(); ++x) {
        int v = grey->pixels(y)[x].value;
        picture->pixels(y)[x] = TPixelRGBM32(v, v, v);
      }
  }
  setTexture(picture);
}

void TTextureStyle::setTexture(const TRasterPT<TPixelRGBM32> &picture) {
  m_texture = TRasterPT<TPixelRGBM32>();
  m_average = TPixelRGBM32(128, 128, 128);
  if (!picture || picture->getLx() <= 0 || picture->getLy() <= 0) return;
  m_texture = picture;
  double r = 0, g = 0, b = 0, m = 0;
  for (int y = 0; y < picture->getLy(); ++y)
    for (int x = 0; x < picture->getLx(); ++x) {
      const TPixelRGBM32 &p = picture->pixels(y)[x];
      r += p.r, g += p.g, b += p.b, m += p.m;
    }
  // A fully transparent picture stays as the texture but keeps the grey average, since its colour
  // would need a division by zero.
  if (m <= 0) return;
  // Premultiplied sums: the straight colour is sum / matte sum.
  auto channel = [&](double c) { return int(std::lround(std::min(255.0, 255.0 * c / m))); };
  // Example: one opaque red and one empty pixel sum to 255 in both red and matte. The average is
  // full red with matte 128, not a darkened red. The count is a double so that large pictures
  // cannot overflow it.
  double count = double(picture->getLx()) * picture->getLy();
  m_average = TPixelRGBM32(channel(r), channel(g), channel(b), int(std::lround(m / count)));
}

TRasterPT<TPixelRGBM32> TTextureStyle::getIcon(const TDimension &size) const {
  if (!m_texture) return TColorStyle::getIcon(size);
  // Repeats the texture from its first pixel at original size: a smaller picture is tiled, a
  // larger one is cut off, and nothing is scaled.
  TRasterPT<TPixelRGBM32> ras(std::max(size.lx, 1), std::max(size.ly, 1));
  for (int y = 0; y < ras->getLy(); ++y)
    for (int x = 0; x < ras->getLx(); ++x)
      ras->pixels(y)[x] = m_texture->pixels(y % m_texture->getLy())[x % m_texture->getLx()];
  return ras;
}

// --- pattern ---------------------------------------------------------------

int TColorStyle::m_currentFrame = 0;
// Pattern names are resolved against this folder at load time, so changing it does not affect
// patterns already loaded.
TFilePath TImagePatternStrokeStyle::m_rootDir;

// --- special styles --------------------------------------------------------------

TParamColorStyle::TParamColorStyle(int tagId) : m_tag(tagId) {
  // An unknown tag is accepted here, unlike in create, and gets black and white.
  const SpecialKind *k = findSpecial(tagId);
  m_colors[0] = k ? k->main : TPixelRGBM32::Black;
  m_colors[1] = k ? k->second : TPixelRGBM32::White;
  m_params[0] = 1;
  m_params[1] = 0.5;
}

std::wstring TParamColorStyle::getDescription() const {
  const SpecialKind *k = findSpecial(m_tag);
  return k ? k->name : L"Style";
}

// A tag missing from the table counts as usable for both strokes and regions.
bool TParamColorStyle::isStrokeStyle() const {
  const SpecialKind *k = findSpecial(m_tag);
  return k ? k->stroke : true;
}

bool TParamColorStyle::isRegionStyle() const {
  const SpecialKind *k = findSpecial(m_tag);
  return k ? k->region : true;
}

#include "tpli.h"

namespace {
// Collects the frames that have at least one stroke, in the level's order; frames without strokes
// are skipped, so list positions need not match frame numbers. Throws when none is left, so a
// returned list is never empty.
std::shared_ptr<std::vector<TSmartPointerT<TVectorImage>>> readPatterns(const TFilePath &path) {
  TPliLevel level = TPli::load(path);
  auto list = std::make_shared<std::vector<TSmartPointerT<TVectorImage>>>();
  for (auto &[fid, image] : level.frames)
    if (image && image->getStrokeCount() > 0) list->push_back(image);
  if (list->empty()) throw TException(L"Empty pattern " + path.getWideString());
  return list;
}
}  // namespace

TImagePatternStrokeStyle::TImagePatternStrokeStyle(const std::string &name) : m_name(name) {
  // Loads at once, so a missing or empty pattern makes the constructor throw.
  m_patterns = readPatterns(m_rootDir + (name + ".pli"));
}

const std::vector<TSmartPointerT<TVectorImage>> &TImagePatternStrokeStyle::getPatterns() const {
  // Loads at first use for a style that has no patterns yet. A failure is remembered as an empty
  // list, so callers must expect no patterns, and the file is not read again at each call.
  if (!m_patterns) {
    try {
      m_patterns = readPatterns(m_rootDir + (m_name + ".pli"));
    } catch (const TException &) {
      m_patterns = std::make_shared<std::vector<TSmartPointerT<TVectorImage>>>();
    }
  }
  return *m_patterns;
}
