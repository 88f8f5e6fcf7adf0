/*
 * Fills a scene's settings with their defaults and keeps its play range in order.
 */
#include "sceneproperties.h"

SceneProperties::SceneProperties() { reset(); }

void SceneProperties::reset() {
  m_cameraWidth = 640;
  m_cameraHeight = 480;
  m_fps = 12;
  m_scenePath = TFilePath("noname").withType("kov");
  m_playR0 = 0;
  m_playR1 = 10;
  m_playRangeFlag = false;
  m_hGuides.clear();
  m_vGuides.clear();
}

void SceneProperties::setPlayRange(int r0, int r1) {
  m_playR0 = r0;
  // A range of 5 to 2 is stored as 5 to 5.
  m_playR1 = r1 < r0 ? r0 : r1;
}
