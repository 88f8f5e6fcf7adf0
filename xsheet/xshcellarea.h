#pragma once
// The cells of the exposure sheet (area "22"): for now the plain grid of
// the base.
#include "xshcellviewer.h"

class TXshCellViewer22 : public TXshCellViewer {
public:
  TXshCellViewer22(TWidget *parent, const std::string &name);
};
