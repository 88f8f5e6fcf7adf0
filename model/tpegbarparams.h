#pragma once
// A snapshot of a pegbar's settings, independent of the pegbar: what the
// clipboard of copied columns carries.
#include <memory>
#include <string>

#include "tdoubleparam.h"
#include "tgeometry.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tstroke.h"

struct TPegbarParams {
  TPegbarId m_id;
  std::string m_name;
  TPointD m_center, m_offset;
  int m_movementType = 0;
  bool m_cycle = false;
  std::unique_ptr<TStroke> m_spline;  // a copy of the path, or none
  TDoubleParamP m_channels[PegbarKeyframe::ChannelCount];
};
