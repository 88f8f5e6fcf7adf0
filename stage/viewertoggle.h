#pragma once
// A toggle of the level view pane's title bar: every click flips it and
// tells the viewer the new state. Its 15 x 11 images are drawn from pixel
// tables: a dotted grid or a pencil, on white (off) or yellow (on).
#include "ticonbutton.h"

class TViewer;

class ViewerToggle final : public TIconToggle {
public:
  using Handler = void (TViewer::*)(bool);
  enum class Picture { Grid, Pencil };

  ViewerToggle(TWidget *parent, const std::string &name, Picture picture, TViewer *viewer,
               Handler handler);

  void leftButtonDown(const TMouseEvent &event) override;

  // The image of a picture, on or off.
  static TRaster32P image(Picture picture, bool on);

private:
  TViewer *m_viewer;
  Handler m_handler;
};
