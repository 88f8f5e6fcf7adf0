/*
 * Draws each visited stage image into the Flash movie between pushMatrix and popMatrix, so that
 * one player's placement does not carry over to the next; the mask calls pass straight through.
 */
#include "flashstagepainter.h"

#include "tflash.h"
#include "timage.h"
#include "tvectorrenderdata.h"

void FlashStagePainter::onImage(const Stage::Player &player) {
  if (!player.m_image) return;
  m_flash->pushMatrix();
  // The placement acts first, then the view.
  m_flash->multMatrix(m_view * player.m_placement);
  if (player.m_onionSkinDistance != 0) {
    TColorFaderRGB fader(m_background, player.onionSkinFade());
    m_flash->draw(TImageP(player.m_image), &fader);
  } else {
    m_flash->draw(TImageP(player.m_image));
  }
  m_flash->popMatrix();
}

void FlashStagePainter::beginMask() { m_flash->beginMask(); }
void FlashStagePainter::endMask() { m_flash->endMask(); }
void FlashStagePainter::enableMask() { m_flash->enableMask(); }
void FlashStagePainter::disableMask() { m_flash->disableMask(); }
