#pragma once
// Places the players of a stage into the current frame of a Flash movie.
#include "stage.h"
#include "tgeometry.h"
#include "tpixel.h"

class TFlash;

class FlashStagePainter final : public Stage::Visitor {
public:
  // view: stage to movie coordinates; onion skins fade towards background.
  FlashStagePainter(TFlash *flash, const TAffine &view, const TPixelRGBM32 &background)
      : m_flash(flash), m_view(view), m_background(background) {}

  void onImage(const Stage::Player &player) override;
  void beginMask() override;
  void endMask() override;
  void enableMask() override;
  void disableMask() override;

private:
  TFlash *m_flash;
  TAffine m_view;
  TPixelRGBM32 m_background;
};
