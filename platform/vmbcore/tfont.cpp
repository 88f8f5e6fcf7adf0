/*
 * Lists the installed outline fonts through fontconfig, opens them with FreeType and turns their
 * glyphs into strokes of quadratic chunks. loadFontNames fills a table from family and typeface to
 * font file, and setFamily and setTypeface look a face up there, so it must run before them. A
 * glyph then goes from FreeType's outline through a set of callbacks into OutlineBuilder, whose
 * contours become the strokes of a vector image. Faces belong to the one FreeType library held by
 * the manager, so the open font must go before the library does.
 */
#include "tfont.h"

#include "tstroke.h"
#include "tvectorimage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Contour = std::vector<TThickPoint>;

// Gathers the contours of an outline as chains of quadratic chunks.
struct OutlineBuilder {
  // Receives the closed contours; it belongs to the caller and must outlive the builder.
  std::vector<Contour> *contours;
  Contour current;
  // Where the last move or chunk ended, and so where the next chunk starts.
  TPointD pen;
  double tolerance;  // font units a cubic may stray when made quadratic

  // Closes the current contour and hands it over. A lone moveTo leaves one point and is dropped,
  // since even one chunk takes three. FreeType does not announce the end of a contour, so each
  // moveTo calls this for the contour before it, and the caller once more after the last.
  void finish() {
    if (current.size() >= 3) {
      TPointD start(current.front().x, current.front().y);
      if (pen != start) lineTo(start);
      contours->push_back(std::move(current));
    }
    // A moved-from vector has unspecified content, so it is emptied before the next contour.
    current.clear();
  }
  void moveTo(const TPointD &p) {
    finish();
    current.push_back(TThickPoint(p.x, p.y, 0));
    pen = p;
  }
  // Adds only two points, because a chunk shares its first point with the end of the one before;
  // that keeps n chunks at 2n + 1 points.
  void conicTo(const TPointD &c, const TPointD &p) {
    if (current.empty()) current.push_back(TThickPoint(pen.x, pen.y, 0));
    current.push_back(TThickPoint(c.x, c.y, 0));
    current.push_back(TThickPoint(p.x, p.y, 0));
    pen = p;
  }
  // A line is a quadratic with its control point halfway: from (0, 0) to (10, 0) it adds (5, 0)
  // and (10, 0).
  void lineTo(const TPointD &p) { conicTo(0.5 * (pen + p), p); }
  // Uses one quadratic if it is close enough, else halves the cubic and treats each half alike. A
  // halving divides d, and with it the error, by 8: with |d| = 100 and a tolerance of 0.5 the
  // error goes 4.81, 0.60, 0.075, which gives four chunks. The depth limit caps a cubic at 256
  // chunks.
  void cubicTo(const TPointD &c1, const TPointD &c2, const TPointD &p, int depth = 0) {
    const TPointD p0 = pen;
    // The quadratic nearest to the cubic, and a bound of its distance.
    TPointD d = p - 3.0 * c2 + 3.0 * c1 - p0;
    double error = std::sqrt(3.0) / 36.0 * norm(d);
    if (error <= tolerance || depth >= 8) {
      conicTo(0.25 * (3.0 * (c1 + c2) - p0 - p), p);
      return;
    }
    // De Casteljau's split at the middle. The first half must be added first: it leaves the pen at
    // mid, where the second half starts.
    TPointD a = 0.5 * (p0 + c1), b = 0.5 * (c1 + c2), c = 0.5 * (c2 + p);
    TPointD ab = 0.5 * (a + b), bc = 0.5 * (b + c), mid = 0.5 * (ab + bc);
    cubicTo(a, ab, mid, depth + 1);
    cubicTo(bc, c, p, depth + 1);
  }
};

TPointD toPoint(const FT_Vector *v) { return TPointD(double(v->x), double(v->y)); }
OutlineBuilder &builderOf(void *user) { return *static_cast<OutlineBuilder *>(user); }

// FreeType stops decomposing at a non-zero return, so each callback yields 0 through the comma
// operator. The last two fields, shift and delta, are 0 to leave the coordinates unchanged.
const FT_Outline_Funcs kOutlineCalls = {
    [](const FT_Vector *to, void *user) { return builderOf(user).moveTo(toPoint(to)), 0; },
    [](const FT_Vector *to, void *user) { return builderOf(user).lineTo(toPoint(to)), 0; },
    [](const FT_Vector *c, const FT_Vector *to, void *user) {
      return builderOf(user).conicTo(toPoint(c), toPoint(to)), 0;
    },
    [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
      return builderOf(user).cubicTo(toPoint(c1), toPoint(c2), toPoint(to)), 0;
    },
    0, 0};

std::wstring fromFc(const FcChar8 *text) {
  return toWideString(reinterpret_cast<const char *>(text));
}

// The index picks a face in a file that holds several, such as a TrueType collection.
struct FaceFile {
  std::string path;
  int index = 0;
};

}  // namespace

// Owns the face, and keeps the names and line measures fixed when it was opened.
struct TFont::Imp {
  FT_Face face = nullptr;
  std::wstring family, typeface;
  int maxHeight = 0, ascender = 0, descender = 0;

  ~Imp() {
    if (face) FT_Done_Face(face);
  }

  bool isCharacter(int code) const { return code >= 0 && code <= 0x10ffff; }

  // Loads the glyph of a character unscaled; its index (0 for none).
  FT_UInt load(int code) const {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    // Unscaled loading keeps outline and advance in font units. The glyph lands in the face's
    // slot, which the next load overwrites. A failure returns FT_UInt(-1), as 0 already means the
    // missing glyph.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
      return FT_UInt(-1);
    return index;
  }

  // Kerning changes x alone: an advance of 600 with a kern of -40 gives 560. If the pair cannot be
  // read, the plain advance stands.
  TPoint advance(int code, int next) const {
    if (!isCharacter(code)) return TPoint();
    FT_UInt index = load(code);
    if (index == FT_UInt(-1)) return TPoint();
    TPoint result(int(face->glyph->advance.x), int(face->glyph->advance.y));
    if (next != 0 && isCharacter(next) && FT_HAS_KERNING(face)) {
      FT_Vector kern = {0, 0};
      if (!FT_Get_Kerning(face, index, FT_Get_Char_Index(face, FT_ULong(next)),
                          FT_KERNING_UNSCALED, &kern))
        result.x += int(kern.x);
    }
    return result;
  }
};

TFont::TFont(std::unique_ptr<Imp> imp) : m_imp(std::move(imp)) {}
TFont::~TFont() = default;

std::wstring TFont::getFamily() const { return m_imp->family; }
std::wstring TFont::getTypeface() const { return m_imp->typeface; }
int TFont::getMaxHeight() const { return m_imp->maxHeight; }
int TFont::getLineAscender() const { return m_imp->ascender; }
int TFont::getLineDescender() const { return m_imp->descender; }
bool TFont::hasKerning() const { return FT_HAS_KERNING(m_imp->face); }

TPoint TFont::getDistance(int code, int next) const { return m_imp->advance(code, next); }

TPoint TFont::getCharOutline(int code, int next, std::vector<Contour> &contours) const {
  contours.clear();
  if (!m_imp->isCharacter(code)) return TPoint();
  FT_Face face = m_imp->face;
  FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
  // Glyph 0 is the font's missing-glyph picture; leaving it out is why a code without glyph gives
  // no contour.
  if (index != 0 && m_imp->load(code) == index &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The tolerance is 1/2000 of the em, for example 0.5 units in a face of 1000 units per em.
    OutlineBuilder builder{&contours, {}, TPointD(), face->units_per_EM / 2000.0};
    FT_Outline_Decompose(&face->glyph->outline, &kOutlineCalls, &builder);
    // No moveTo follows the last contour, so without this call it would be lost.
    builder.finish();
  }
  // This loads the glyph again and overwrites the slot, which is harmless once the points are
  // copied into contours.
  return m_imp->advance(code, next);
}

TPoint TFont::drawChar(TVectorImageP &image, int code, int next) const {
  std::vector<Contour> contours;
  TPoint advance = getCharOutline(code, next, contours);
  if (!image) image = TVectorImageP(new TVectorImage());
  for (const Contour &contour : contours) {
    auto stroke = new TStroke(contour);
    stroke->setSelfLoop(true);
    image->addStroke(stroke, false);
  }
  // A character without contours, such as a space, adds no stroke, so the regions need no new
  // search.
  if (!contours.empty()) image->findRegions(true);
  return advance;
}

// The family and typeface name what is open in `font`; they change only after an open has
// succeeded.
struct TFontManager::Imp {
  FT_Library library = nullptr;
  // family -> typeface -> file
  std::map<std::wstring, std::map<std::wstring, FaceFile>> families;
  std::wstring family, typeface;
  std::unique_ptr<TFont> font;
  bool vertical = false;

  // Members are destroyed after this body, so without the reset the font would close its face
  // after the library had gone.
  ~Imp() {
    font.reset();
    if (library) FT_Done_FreeType(library);
  }

  // Opens a face without touching the current font. On a throw the unique_ptr closes a face that
  // was already open.
  std::unique_ptr<TFont> open(const std::wstring &familyName, const std::wstring &typefaceName) {
    auto f = families.find(familyName);
    if (f == families.end())
      throw TFontCreationError(L"Unknown font family: " + familyName);
    auto t = f->second.find(typefaceName);
    if (t == f->second.end())
      throw TFontCreationError(L"Unknown typeface: " + familyName + L" " + typefaceName);
    auto imp = std::make_unique<TFont::Imp>();
    if (FT_New_Face(library, t->second.path.c_str(), t->second.index, &imp->face) || !imp->face) {
      imp->face = nullptr;
      throw TFontCreationError(L"Can't open the font " + familyName + L" " + typefaceName);
    }
    FT_Face face = imp->face;
    if (!FT_IS_SCALABLE(face))
      throw TFontCreationError(L"Not an outline font: " + familyName);
    imp->ascender = face->ascender;
    // A positive descender counts as 0, so the depth is never above 0.
    imp->descender = std::min<int>(face->descender, 0);
    // Without a line height the bounding box serves: yMax 900 and yMin -200 give 1100.
    imp->maxHeight = face->height > 0 ? face->height : face->bbox.yMax - face->bbox.yMin;
    // Callers divide by these.
    if (imp->maxHeight <= 0 || imp->ascender <= 0)
      throw TFontCreationError(L"The font has no height: " + familyName);
    imp->family = familyName;
    imp->typeface = typefaceName;
    return std::unique_ptr<TFont>(new TFont(std::move(imp)));
  }
};

TFontManager::TFontManager() : m_imp(std::make_unique<Imp>()) {}
TFontManager::~TFontManager() = default;

TFontManager *TFontManager::instance() {
  static TFontManager manager;
  return &manager;
}

void TFontManager::loadFontNames() {
  // The library is started once and kept across reloads, because the face of the open font belongs
  // to it.
  if (!m_imp->library && FT_Init_FreeType(&m_imp->library)) {
    m_imp->library = nullptr;
    throw TFontLibraryLoadingError("The font library cannot start");
  }
  FcConfig *config = FcInitLoadConfigAndFonts();
  if (!config) throw TFontLibraryLoadingError("The font list cannot be read");
  FcPattern *pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, FC_SCALABLE,
                                      FcTypeBool, FcTrue, nullptr);
  FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
  FcFontSet *fonts = FcFontList(config, pattern, objects);
  // Filled apart from the current table, so a load that throws leaves the earlier list in place.
  std::map<std::wstring, std::map<std::wstring, FaceFile>> families;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
    int index = 0;
    // The strings fetched here belong to the pattern, so they are copied into the table before the
    // font set is destroyed.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
      continue;
    std::wstring typeface = L"Regular";
    if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
      typeface = fromFc(style);
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    // The first file found for a family and typeface wins.
    families[fromFc(family)].emplace(typeface,
                                     FaceFile{reinterpret_cast<const char *>(file), index});
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  if (families.empty()) throw TFontLibraryLoadingError("No outline font is installed");
  m_imp->families = std::move(families);
}

void TFontManager::getAllFamilies(std::vector<std::wstring> &families) const {
  families.clear();
  for (const auto &f : m_imp->families) families.push_back(f.first);
}

void TFontManager::getAllTypefaces(std::vector<std::wstring> &typefaces) const {
  typefaces.clear();
  // The current family may be gone after a reload; the list is then empty.
  auto f = m_imp->families.find(m_imp->family);
  if (f == m_imp->families.end()) return;
  for (const auto &t : f->second) typefaces.push_back(t.first);
}

// Falling back on the first typeface works because loadFontNames creates a family only together
// with a typeface. The names are stored after open, which may throw.
void TFontManager::setFamily(const std::wstring &family) {
  auto f = m_imp->families.find(family);
  if (f == m_imp->families.end()) throw TFontCreationError(L"Unknown font family: " + family);
  std::wstring typeface = m_imp->typeface;
  if (!f->second.count(typeface))
    typeface = f->second.count(L"Regular") ? L"Regular" : f->second.begin()->first;
  m_imp->font = m_imp->open(family, typeface);
  m_imp->family = family;
  m_imp->typeface = typeface;
}

void TFontManager::setTypeface(const std::wstring &typeface) {
  // The assignment destroys the previous font, and pointers to it from getCurrentFont dangle from
  // here on.
  m_imp->font = m_imp->open(m_imp->family, typeface);
  m_imp->typeface = typeface;
}

void TFontManager::setVertical(bool vertical) { m_imp->vertical = vertical; }
bool TFontManager::isVertical() const { return m_imp->vertical; }
std::wstring TFontManager::getCurrentFamily() const { return m_imp->family; }
std::wstring TFontManager::getCurrentTypeface() const { return m_imp->typeface; }
TFont *TFontManager::getCurrentFont() const { return m_imp->font.get(); }
