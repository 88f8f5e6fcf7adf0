#pragma once
// TTabbedWindow: son widgets stacked as pages, one shown at a time, with a
// strip of titled headers along the top; a click on a header shows its
// page. Positions y up.
#include <memory>
#include <string>

#include "twidget.h"

class TTabbedWindow : public TWidget {
public:
  TTabbedWindow(TWidget *parent, const std::string &name);
  ~TTabbedWindow() override;

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  // The current page fills the window under the strip.
  void configureNotify(const TDimension &size) override;

  // The page (already a son) is appended, hidden unless it is the first,
  // titled by the string table.
  void addPanel(TWidget *page);
  int getTabCount() const;
  // Empty outside the pages.
  std::string getTabName(int index) const;
  std::wstring getTabTitle(int index) const;
  TWidget *getCurrentPanel() const;
  // The header under x, or -1.
  int headerAt(int x) const;

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
