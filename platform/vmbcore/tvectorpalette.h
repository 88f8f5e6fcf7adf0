#pragma once
// A palette of colour styles addressed by integer ids, with named pages
// that order the styles shown to the user. A style is on at most one page;
// taking it off every page keeps its id. A new palette holds the ids 0 to
// 20 (0 the empty style, 20 transparent) on no page. Reference counted.
#include <memory>
#include <string>
#include <vector>

#include "tcolorstyle.h"
#include "tpersist.h"
#include "tsmartpointer.h"

// Stored under the tag "vectorpalette": its styles (id, kind tag and the
// kind's parameters) and its pages.
class TVectorPalette : public TSmartObject, public TPersist {
public:
  TVectorPalette();
  ~TVectorPalette() override;
  TVectorPalette(const TVectorPalette &) = delete;
  TVectorPalette &operator=(const TVectorPalette &) = delete;

  // A deep copy (styles and pages).
  TVectorPalette *clone() const;

  int getStyleCount() const;
  // The style of an id; an id outside the palette gives style 4.
  TColorStyle *getStyle(int id) const;
  // Replaces the style of an id (the palette takes it); ids beyond the end
  // are created, the gap filled with black.
  void setStyle(int id, TColorStyle *style);
  // Sets the style of an id to a plain colour.
  void setStyle(int id, const TPixelRGBM32 &color);
  // The paper colour: the main colour of style 21 when the palette holds
  // more than 21 styles, else of style 4.
  TPixelRGBM32 getBackgroundColor() const;

  // Adds a style (taken) at the end of the first page (on no page when
  // there is none); returns its new id.
  int addStyle(TColorStyle *style);
  int addStyle(const TPixelRGBM32 &color);
  // Adds a style at the end of the named page, made when missing.
  int addStyle(const std::string &pageName, TColorStyle *style);

  // Puts the style at the end of the named page (made when missing),
  // taking it off any other page.
  void addStyleToPage(int id, const std::string &pageName);
  // Moves the style to `index` of the named page (-1: the end); an empty
  // name takes it off every page.
  void moveStyle(int id, const std::string &pageName, int index);

  int getPageCount() const;
  std::string getPageName(int page) const;
  // The page index of a name, -1 when none.
  int findPage(const std::string &pageName) const;
  // The page that holds the style, -1 when none.
  int getStylePage(int id) const;
  int getPageStyleCount(int page) const;
  int getStyleCount(const std::string &pageName) const;
  // The id at a place of a page, -1 when there is none.
  int getStyleId(const std::string &pageName, int index) const;
  int getStyleId(int page, int index) const;
  // The style at a place of a page, null when none.
  TColorStyle *getStyle(const std::string &pageName, int index) const;

  // Adds an empty page at the end; returns its index.
  int addPage(const std::string &pageName);

  // Replaces the whole palette by the stored one; throws TException on an
  // unknown element or style kind, naming the place.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override { return &declaration; }
  static TPersistDeclarationT<TVectorPalette> declaration;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

using TVectorPaletteP = TSmartPointerT<TVectorPalette>;
