#include "tvectorpalette.h"

#include <algorithm>

struct TVectorPalette::Imp {
  std::vector<std::unique_ptr<TColorStyle>> styles;
  std::vector<std::pair<std::string, std::vector<int>>> pages;

  void takeOffPages(int id) {
    for (auto &page : pages) page.second.erase(std::remove(page.second.begin(), page.second.end(), id), page.second.end());
  }
  std::vector<int> &page(const std::string &name) {
    for (auto &p : pages)
      if (p.first == name) return p.second;
    pages.push_back({name, {}});
    return pages.back().second;
  }
};

TVectorPalette::TVectorPalette() : m_imp(std::make_unique<Imp>()) {
  for (int id = 0; id <= 20; ++id) {
    TPixelRGBM32 c = (id == 0 || id == 20) ? TPixelRGBM32::Transparent : TPixelRGBM32::Black;
    m_imp->styles.emplace_back(new TSolidColorStyle(c));
  }
}

TVectorPalette::~TVectorPalette() = default;

TVectorPalette *TVectorPalette::clone() const {
  TVectorPalette *p = new TVectorPalette();
  p->m_imp->styles.clear();
  for (auto &s : m_imp->styles) p->m_imp->styles.emplace_back(s->clone());
  p->m_imp->pages = m_imp->pages;
  return p;
}

int TVectorPalette::getStyleCount() const { return int(m_imp->styles.size()); }

TColorStyle *TVectorPalette::getStyle(int id) const {
  int n = getStyleCount();
  if (id < 0 || id >= n) id = 4;
  return id < n ? m_imp->styles[id].get() : nullptr;
}

void TVectorPalette::setStyle(int id, TColorStyle *style) {
  if (id < 0 || !style) {
    delete style;
    return;
  }
  while (getStyleCount() <= id) m_imp->styles.emplace_back(new TSolidColorStyle());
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
  m_imp->takeOffPages(id);
  m_imp->page(pageName).push_back(id);
}

void TVectorPalette::moveStyle(int id, const std::string &pageName, int index) {
  if (id < 0 || id >= getStyleCount()) return;
  m_imp->takeOffPages(id);
  if (pageName.empty()) return;
  std::vector<int> &page = m_imp->page(pageName);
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
  return id < 0 ? nullptr : m_imp->styles[id].get();
}

int TVectorPalette::addPage(const std::string &pageName) {
  m_imp->pages.push_back({pageName, {}});
  return getPageCount() - 1;
}
