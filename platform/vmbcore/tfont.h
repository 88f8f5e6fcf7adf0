#pragma once
// Outline fonts for the text tool, and the font manager that finds them.
//
// Every measure is in font units (the face's own design grid, y up, the
// pen position at the origin); callers scale by size / getMaxHeight().
#include <memory>
#include <string>
#include <vector>

#include "texception.h"
#include "tgeometry.h"
#include "tsmartpointer.h"
#include "tthickpoint.h"

class TImage;
class TVectorImage;

// The font library cannot start or finds no outline font.
class TFontLibraryLoadingError : public TException {
public:
  using TException::TException;
};

// A family or typeface cannot be opened or is unfit (no height).
class TFontCreationError : public TException {
public:
  using TException::TException;
};

class TFont {
public:
  ~TFont();
  TFont(const TFont &) = delete;
  TFont &operator=(const TFont &) = delete;

  std::wstring getFamily() const;
  std::wstring getTypeface() const;

  // The distance between lines (above 0), the height above the baseline
  // (above 0) and the depth below it (0 or less).
  int getMaxHeight() const;
  int getLineAscender() const;
  int getLineDescender() const;
  bool hasKerning() const;
  // Whether characters are laid out with vertical glyphs; never here, so
  // vertical text goes in columns of upright characters.
  bool hasVertical() const { return false; }

  // The outline of a character as closed contours: each is the control
  // points of a chain of quadratic chunks (2n + 1 points, the first equal to
  // the last, thickness 0), ready for TStroke. Returns the advance to the
  // next pen position, kerned towards `next` when it is not 0. A code
  // without glyph gives no contour and the advance of the font's missing
  // glyph; a code that is no character (negative, or beyond U+10FFFF) gives
  // nothing and (0, 0).
  TPoint getCharOutline(int code, int next,
                        std::vector<std::vector<TThickPoint>> &contours) const;
  // Adds the outline of a character to the image, one closed stroke of
  // thickness 0 and style 0 per contour, and brings its regions up to
  // date; returns the advance as getCharOutline does. A null image gets a
  // new one.
  TPoint drawChar(TDerivedSmartPointerT<TVectorImage, TImage> &image, int code, int next) const;
  // The advance of `code` followed by `next` (kerned when next is not 0).
  TPoint getDistance(int code, int next) const;

private:
  friend class TFontManager;
  struct Imp;
  explicit TFont(std::unique_ptr<Imp> imp);
  std::unique_ptr<Imp> m_imp;
};

class TFontManager {
public:
  static TFontManager *instance();

  // Lists the installed scalable outline fonts (fontconfig). Throws
  // TFontLibraryLoadingError when FreeType or fontconfig cannot start or no
  // font is found. Loading again lists them afresh.
  void loadFontNames();

  // Families in code-point order, each once.
  void getAllFamilies(std::vector<std::wstring> &families) const;
  // The typefaces (styles: "Regular", "Bold" ...) of the current family, in
  // code-point order; none before setFamily.
  void getAllTypefaces(std::vector<std::wstring> &typefaces) const;

  // Opens a family in the current typeface when it has one, else "Regular",
  // else its first. Throws TFontCreationError for an unknown family or a
  // face that cannot be opened; the current font stays as it was.
  void setFamily(const std::wstring &family);
  // Opens a typeface of the current family; throws TFontCreationError as
  // setFamily.
  void setTypeface(const std::wstring &typeface);
  void setVertical(bool vertical);
  bool isVertical() const;

  std::wstring getCurrentFamily() const;
  std::wstring getCurrentTypeface() const;
  // The font opened last; null before the first setFamily. Owned by the
  // manager, valid until the next setFamily or setTypeface.
  TFont *getCurrentFont() const;

private:
  TFontManager();
  ~TFontManager();
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
