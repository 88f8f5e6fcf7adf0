#include "xshcellarea.h"

TXshCellViewer22::TXshCellViewer22(TWidget *parent, const std::string &name)
    : TXshCellViewer(parent, name) {
  setBackgroundColor(TWidget::White);
}
