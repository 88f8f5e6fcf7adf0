#pragma once
// The palette pane's page bar: one tab-shaped button per page of the
// palette, 49 pixels wide from x = 10, the current one filled darker.
// A click shows that page in the chip panel.
#include <string>

#include "pltviewer.h"
#include "tvectorpalette.h"
#include "twidget.h"

class TPltViewer::TabArea final : public TWidget {
public:
  static constexpr int FirstButtonX = 10, ButtonWidth = 49, ButtonHeight = 18;

  explicit TabArea(TWidget *parent);
  ~TabArea() override;

  std::string getContextHelpReference(const TPoint &pos) override;
  std::wstring getTooltipString(const TPoint &pos) override;
  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;

  // Holds the palette and shows its first page; nothing when it is the
  // palette held already.
  void setPalette(TVectorPalette *palette);
  // Makes page i current and shows it in the chip panel, scrolled to the
  // top; nothing for a page outside the palette or the current one.
  void selectPage(int i);
  int getPageCount() const;
  std::string getPageName(int i) const;
  int getCurrentPage() const { return m_currentPage; }
  TVectorPalette *getPalette() const { return m_palette.getPointer(); }

  // The bar and the panel the page bar drives (not owned).
  void setScrollbar(TScrollbar *scrollbar) { m_scrollbar = scrollbar; }
  void setChipPanel(Panel *panel) { m_chipPanel = panel; }

private:
  std::string helpKey(const TPoint &pos) const;

  int m_currentPage = 0;
  TVectorPaletteP m_palette;
  TScrollbar *m_scrollbar = nullptr;
  Panel *m_chipPanel = nullptr;
};
