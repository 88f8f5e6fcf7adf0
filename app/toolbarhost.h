#pragma once
// The widget that holds the buttons of a layout's "toolbar" node: its sons
// in rows from the top left, wrapping to the next row when a row is full.
// A Space leaves a gap of 8 pixels.
#include "twidget.h"

class ToolbarHost final : public TWidget {
public:
  explicit ToolbarHost(TWidget *parent) : TWidget(parent, "boh") { setBackgroundColor(TWidget::White); }
  void configureNotify(const TDimension &size) override;

  class Space final : public TWidget {
  public:
    explicit Space(TWidget *parent) : TWidget(parent, "space") {
      setBackgroundColor(TWidget::White);
      setGeometry(TRect(0, 0, 7, 7));
    }
  };
};
