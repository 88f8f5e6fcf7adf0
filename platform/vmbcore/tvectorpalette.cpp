/*
 * Keeps colour styles in one vector, where a style's position is its id, and keeps the
 * user-visible order apart from it, as named pages that list ids. Styles are appended or replaced
 * in place, so ids held by strokes, fills and pages stay good through edits. Lookups by page name
 * first turn the name into a page index, then an id, then a style. Saving writes the styles before
 * the pages, and loading builds both aside, checks them against each other and only then replaces
 * the palette's content.
 */
#include "tvectorpalette.h"

#include <algorithm>

#include "texception.h"
#include "tistream.h"
#include "tostream.h"

TPersistDeclarationT<TVectorPalette> TVectorPalette::declaration("vectorpalette");

struct TVectorPalette::Imp {
  // Indexed by style id: removing or reordering entries would make every stored id point to
  // another style.
  std::vector<std::unique_ptr<TColorStyle>> styles;
  // A vector of pairs rather than a map, because the order of pages and of the ids in them is what
  // callers index.
  std::vector<std::pair<std::string, std::vector<int>>> pages;

  void takeOffPages(int id) {
    for (auto &page : pages) page.second.erase(std::remove(page.second.begin(), page.second.end(), id), page.second.end());
  }
  // Finds the first page of that name or appends an empty one. The reference points into the pages
  // vector, so it must be used before another page is added.
  std::vector<int> &page(const std::string &name) {
    for (auto &p : pages)
      if (p.first == name) return p.second;
    pages.push_back({name, {}});
    return pages.back().second;
  }
};

TVectorPalette::TVectorPalette() : m_imp(std::make_unique<Imp>()) {
  // Makes 21 styles: 0 and 20 transparent, 1 to 19 black. No page exists yet.
  for (int id = 0; id <= 20; ++id) {
    TPixelRGBM32 c = (id == 0 || id == 20) ? TPixelRGBM32::Transparent : TPixelRGBM32::Black;
    m_imp->styles.emplace_back(new TSolidColorStyle(c));
  }
}

TVectorPalette::~TVectorPalette() = default;

TVectorPalette *TVectorPalette::clone() const {
  TVectorPalette *p = new TVectorPalette();
  // The constructor has already made its default styles; without clearing them the copies would
  // start at id 21 instead of 0.
  p->m_imp->styles.clear();
  for (auto &s : m_imp->styles) p->m_imp->styles.emplace_back(s->clone());
  p->m_imp->pages = m_imp->pages;
  return p;
}

TPixelRGBM32 TVectorPalette::getBackgroundColor() const {
  // A new palette has 21 styles (0 to 20), so style 4 gives the colour; the first style added
  // takes id 21 and supplies it from then on.
  TColorStyle *style = getStyle(getStyleCount() > 21 ? 21 : 4);
  return style ? style->getMainColor() : TPixelRGBM32::Black;
}

int TVectorPalette::getStyleCount() const { return int(m_imp->styles.size()); }

TColorStyle *TVectorPalette::getStyle(int id) const {
  int n = getStyleCount();
  // Ids outside the palette fall back to style 4, so null comes back only when the palette has
  // fewer than five styles.
  if (id < 0 || id >= n) id = 4;
  return id < n ? m_imp->styles[id].get() : nullptr;
}

void TVectorPalette::setStyle(int id, TColorStyle *style) {
  if (id < 0 || !style) {
    // The palette takes the style even when it refuses the call, so the caller must not use or
    // delete it afterwards.
    delete style;
    return;
  }
  while (getStyleCount() <= id) m_imp->styles.emplace_back(new TSolidColorStyle());
  // The vector now reaches the id: setting id 25 in a palette of 21 first appends 21 to 25, then
  // replaces 25. The style held before is deleted, so pointers to it from getStyle become invalid.
  m_imp->styles[id].reset(style);
}

void TVectorPalette::setStyle(int id, const TPixelRGBM32 &color) {
  setStyle(id, new TSolidColorStyle(color));
}

int TVectorPalette::addStyle(TColorStyle *style) {
  if (!style) return -1;
  int id = getStyleCount();
  m_imp->styles.emplace_back(style);
  if (!m_imp->pages.empty()) m_imp->pages.front().second.push_back(id);
  return id;
}

int TVectorPalette::addStyle(const TPixelRGBM32 &color) { return addStyle(new TSolidColorStyle(color)); }

int TVectorPalette::addStyle(const std::string &pageName, TColorStyle *style) {
  if (!style) return -1;
  int id = getStyleCount();
  m_imp->styles.emplace_back(style);
  m_imp->page(pageName).push_back(id);
  return id;
}

void TVectorPalette::addStyleToPage(int id, const std::string &pageName) {
  if (id < 0 || id >= getStyleCount()) return;
  // Taking the id off first keeps it on one page at most; adding it again to its own page moves it
  // to the end.
  m_imp->takeOffPages(id);
  m_imp->page(pageName).push_back(id);
}

void TVectorPalette::moveStyle(int id, const std::string &pageName, int index) {
  if (id < 0 || id >= getStyleCount()) return;
  m_imp->takeOffPages(id);
  if (pageName.empty()) return;
  std::vector<int> &page = m_imp->page(pageName);
  // The index counts places after the style was taken off: on a page 5, 6, 7, moving 5 to index 2
  // gives 6, 7, 5. Values outside the range mean the end.
  if (index < 0 || index > int(page.size())) index = int(page.size());
  page.insert(page.begin() + index, id);
}

int TVectorPalette::getPageCount() const { return int(m_imp->pages.size()); }

std::string TVectorPalette::getPageName(int page) const {
  return page >= 0 && page < getPageCount() ? m_imp->pages[page].first : std::string();
}

int TVectorPalette::findPage(const std::string &pageName) const {
  for (int i = 0; i < getPageCount(); ++i)
    if (m_imp->pages[i].first == pageName) return i;
  return -1;
}

int TVectorPalette::getStylePage(int id) const {
  for (int i = 0; i < getPageCount(); ++i) {
    const std::vector<int> &ids = m_imp->pages[i].second;
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return i;
  }
  return -1;
}

int TVectorPalette::getPageStyleCount(int page) const {
  return page >= 0 && page < getPageCount() ? int(m_imp->pages[page].second.size()) : 0;
}

int TVectorPalette::getStyleCount(const std::string &pageName) const { return getPageStyleCount(findPage(pageName)); }

int TVectorPalette::getStyleId(int page, int index) const {
  if (page < 0 || page >= getPageCount()) return -1;
  const std::vector<int> &ids = m_imp->pages[page].second;
  return index >= 0 && index < int(ids.size()) ? ids[index] : -1;
}

int TVectorPalette::getStyleId(const std::string &pageName, int index) const {
  return getStyleId(findPage(pageName), index);
}

TColorStyle *TVectorPalette::getStyle(const std::string &pageName, int index) const {
  int id = getStyleId(pageName, index);
  // Unlike the lookup by id, a missing place gives null, not style 4. The id needs no range check
  // because pages list only existing styles.
  return id < 0 ? nullptr : m_imp->styles[id].get();
}

int TVectorPalette::addPage(const std::string &pageName) {
  m_imp->pages.push_back({pageName, {}});
  return getPageCount() - 1;
}

void TVectorPalette::saveData(TOStream &os) {
  os.openChild("styles");
  for (int id = 0; id < getStyleCount(); ++id) {
    const TColorStyle &s = *m_imp->styles[id];
    os.openChild("style", {{"id", std::to_string(id)}, {"tag", std::to_string(s.getTagId())}});
    // Each group of values is preceded by its count, which lets loading step over values a style
    // kind does not take.
    os << s.getColorParamCount();
    for (int i = 0; i < s.getColorParamCount(); ++i) {
      TPixelRGBM32 c = s.getColorParamValue(i);
      os << int(c.r) << int(c.g) << int(c.b) << int(c.m);
    }
    os << s.getParamCount();
    for (int i = 0; i < s.getParamCount(); ++i) os << s.getParamValue(i);
    os << s.getStringParam();
    os.closeChild();
  }
  os.closeChild();
  os.openChild("pages");
  for (auto &[name, ids] : m_imp->pages) {
    os.openChild("page", {{"name", name}});
    for (int id : ids) os << id;
    os.closeChild();
  }
  os.closeChild();
}

void TVectorPalette::loadData(TIStream &is) {
  auto fail = [&](const std::string &what) { throw TException(is.getPlace() + ": " + what); };
  std::vector<std::unique_ptr<TColorStyle>> styles;
  std::vector<std::pair<std::string, std::vector<int>>> pages;
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "styles") {
      std::string child;
      while (is.matchTag(child)) {
        if (child != "style") fail("unknown tag <" + child + ">");
        int id = -1, kind = 0;
        // Ids must run 0, 1, 2 and so on, since the position in the vector becomes the id.
        if (!is.getTagParam("id", id) || id != int(styles.size())) fail("style ids out of order");
        if (!is.getTagParam("tag", kind) || !TColorStyle::isKnownTag(kind))
          fail("unknown style kind " + is.getTagAttribute("tag"));
        std::unique_ptr<TColorStyle> style(TColorStyle::create(kind));
        int colors = 0;
        is >> colors;
        for (int i = 0; i < colors; ++i) {
          int r, g, b, m;
          is >> r >> g >> b >> m;
          auto ok = [](int v) { return v >= 0 && v <= 255; };
          if (!ok(r) || !ok(g) || !ok(b) || !ok(m)) fail("a colour channel out of range");
          // Surplus colours are read but dropped, keeping the stream in step; colours the file
          // lacks keep the created style's values. The parameters below work alike.
          if (i < style->getColorParamCount()) style->setColorParamValue(i, TPixelRGBM32(r, g, b, m));
        }
        int params = 0;
        is >> params;
        for (int i = 0; i < params; ++i) {
          double v;
          is >> v;
          if (i < style->getParamCount()) style->setParamValue(i, v);
        }
        std::wstring text;
        is >> text;
        if (!text.empty()) style->setStoredStringParam(text);
        is.closeChild();
        styles.push_back(std::move(style));
      }
      is.closeChild();
    } else if (tag == "pages") {
      std::string child;
      while (is.matchTag(child)) {
        if (child != "page") fail("unknown tag <" + child + ">");
        pages.push_back({is.getTagAttribute("name"), {}});
        while (!is.eos()) {
          int id;
          is >> id;
          pages.back().second.push_back(id);
        }
        is.closeChild();
      }
      is.closeChild();
    } else {
      fail("unknown tag <" + tag + ">");
    }
  }
  // Page entries must name styles, each at most once.
  std::vector<char> placed(styles.size(), 0);
  for (auto &page : pages)
    for (int id : page.second) {
      // The range test comes first so that placed is indexed only with valid ids. An id listed
      // twice, on one page or on two, fails at its second entry.
      if (id < 0 || id >= int(styles.size()) || placed[id]) fail("a page lists a missing or repeated style");
      placed[id] = 1;
    }
  // Reached only when everything was read and checked; an exception before this leaves the palette
  // as it was.
  m_imp->styles = std::move(styles);
  m_imp->pages = std::move(pages);
}
