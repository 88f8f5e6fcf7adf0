// The standard effects. Their ids and parameter names are string-table keys
// ("blurFx", "blurFx.value").
#include "tdoubleparam.h"
#include "tfx.h"
#include "tnotanimatableparam.h"
#include "tpixelparam.h"
#include "tpointparam.h"
#include "tspectrumparam.h"

namespace {

// Makes a new parameter at each call, so no two effects share one. The order is start value,
// lowest, highest, step.
TDoubleParamP number(double value, double min, double max, double step = 1) {
  TDoubleParamP p(new TDoubleParam(value));
  p->setValueRange(min, max, step);
  return p;
}
// No setValueRange call, so the parameter keeps whatever range a new TDoubleParam has.
TDoubleParamP unboundedNumber(double value) { return TDoubleParamP(new TDoubleParam(value)); }
// Channels run from 0 to 1, and a colour is opaque unless a matte is given.
TPixelParamP colour(double r, double g, double b, double m = 1) {
  return TPixelParamP(new TPixelParam(TPixelD(r, g, b, m)));
}
TBoolParamP flag(bool value) { return TBoolParamP(new TBoolParam(value)); }
TPointParamP point(double x, double y) { return TPointParamP(new TPointParam(TPointD(x, y))); }
// Both keys are opaque, so the blend between them is a plain grey ramp: position 0.5 gives 0.5 in
// each colour channel.
TSpectrumParamP blackToWhite() {
  return TSpectrumParamP(
      new TSpectrumParam({{0, TPixelD(0, 0, 0, 1)}, {1, TPixelD(1, 1, 1, 1)}}));
}

// Like the other effects here, this class only declares its parameters, in its constructor. The
// name given to addParam joins the effect's id to form the string-table key, so renaming either
// one breaks the lookup of its text.
class BlurFx final : public TFx {
public:
  BlurFx() { addParam("value", number(20, 0, 1000)); }
};

// Both ranges are symmetric around the starting value 0.
class BrightContFx final : public TFx {
public:
  BrightContFx() {
    addParam("brightness", number(0, -127, 127));
    addParam("contrast", number(0, -127, 127));
  }
};

class ColorCardFx final : public TFx {
public:
  ColorCardFx() { addParam("color", colour(0, 0.6, 0.2)); }
};

class CheckerBoardFx final : public TFx {
public:
  // Starts with white and a light grey, both opaque. The size cannot go below 1.
  CheckerBoardFx() {
    addParam("color1", colour(1, 1, 1));
    addParam("color2", colour(0.6, 0.6, 0.6));
    addParam("size", number(50, 1, 1000));
  }
};

class FadeFx final : public TFx {
public:
  FadeFx() { addParam("value", number(50, 0, 100)); }
};

class GlowFx final : public TFx {
public:
  // Value and brightness share the range 0 to 1000 but start at 20 and 100; fade starts at its
  // lowest value, 0.
  GlowFx() {
    addParam("value", number(20, 0, 1000));
    addParam("brightness", number(100, 0, 1000));
    addParam("color", colour(1, 1, 0.6));
    addParam("fade", number(0, 0, 100));
  }
};

// The three colour flags start on and the matte flag starts off.
class InvertFx final : public TFx {
public:
  InvertFx() {
    addParam("red", flag(true));
    addParam("green", flag(true));
    addParam("blue", flag(true));
    addParam("matte", flag(false));
  }
};

class LinearGradientFx final : public TFx {
public:
  LinearGradientFx() {
    addParam("period", number(100, 0, 10000));
    addParam("colors", blackToWhite());
    // The numbers given to addItem are the values the parameter takes, and the 0 in the
    // constructor selects Linear. Renumbering the items would change what an already chosen value
    // means.
    TIntEnumParamP curve(new TIntEnumParam(0));
    curve->addItem(0, "Linear");
    curve->addItem(1, "Ease In");
    curve->addItem(2, "Ease Out");
    curve->addItem(3, "Ease In-Out");
    addParam("curve", curve);
  }
};

class MotionBlurFx final : public TFx {
public:
  MotionBlurFx() {
    // Without limits an animation can turn past 360 degrees or go negative without a jump.
    addParam("angle", unboundedNumber(0));  // degrees, any value
    addParam("intensity", number(10, 0, 1000));
    TIntEnumParamP direction(new TIntEnumParam(0));
    direction->addItem(0, "Forward");
    direction->addItem(1, "Backward");
    direction->addItem(2, "Both");
    addParam("direction", direction);
    // The step of 0.1 is ten times finer than the default of the number helper.
    addParam("spread", number(1, 0, 10, 0.1), true);
  }
};

// The middle key splits the gradient into two separate blends. Position 0.25 lies halfway between
// the first two keys and gives about (0.45, 0.15, 0.3).
class MultiToneFx final : public TFx {
public:
  MultiToneFx() {
    addParam("colors", TSpectrumParamP(new TSpectrumParam({{0, TPixelD(0, 0, 0.4, 1)},
                                                           {0.5, TPixelD(0.9, 0.3, 0.2, 1)},
                                                           {1, TPixelD(1, 1, 0.7, 1)}})));
  }
};

class PosterizeFx final : public TFx {
public:
  // The lowest setting is 2 levels, not 0 or 1.
  PosterizeFx() { addParam("levels", number(4, 2, 10)); }
};

// Uses the same period range and ramp as LinearGradientFx, and adds a centre at the origin and an
// inner period that starts at 0.
class RadialGradientFx final : public TFx {
public:
  RadialGradientFx() {
    addParam("period", number(100, 0, 10000));
    addParam("innerperiod", number(0, 0, 10000));
    addParam("center", point(0, 0));
    addParam("colors", blackToWhite());
  }
};

// All four channels start at 100 in a range of 0 to 1000, so each can go down to nothing or up to
// ten times its starting value.
class RgbmScaleFx final : public TFx {
public:
  RgbmScaleFx() {
    addParam("red", number(100, 0, 1000));
    addParam("green", number(100, 0, 1000));
    addParam("blue", number(100, 0, 1000));
    addParam("matte", number(100, 0, 1000));
  }
};

class SpinBlurFx final : public TFx {
public:
  SpinBlurFx() {
    addParam("center", point(0, 0));
    addParam("value", number(10, 0, 1000));
  }
};

// Made by the program for the sheet's columns; never offered to the user.
class ColumnFx final : public TFx {};

// These objects are built during static initialisation, one per effect class, and tie the class to
// its id. A new effect needs a line here besides its class.
const TFxDeclarationT<BlurFx> blurFx("blurFx");
const TFxDeclarationT<BrightContFx> brightContFx("brightContFx");
const TFxDeclarationT<CheckerBoardFx> checkerBoardFx("checkerBoardFx");
const TFxDeclarationT<ColorCardFx> colorCardFx("colorCardFx");
// The one declaration with a second argument, in keeping with the note on ColumnFx that users are
// not offered it.
const TFxDeclarationT<ColumnFx> columnFx("columnFx", true);
const TFxDeclarationT<FadeFx> fadeFx("fadeFx");
const TFxDeclarationT<GlowFx> glowFx("glowFx");
const TFxDeclarationT<InvertFx> invertFx("invertFx");
const TFxDeclarationT<LinearGradientFx> linearGradientFx("linearGradientFx");
const TFxDeclarationT<MotionBlurFx> motionBlurFx("motionBlurFx");
const TFxDeclarationT<MultiToneFx> multiToneFx("multiToneFx");
const TFxDeclarationT<PosterizeFx> posterizeFx("posterizeFx");
const TFxDeclarationT<RadialGradientFx> radialGradientFx("radialGradientFx");
const TFxDeclarationT<RgbmScaleFx> rgbmScaleFx("rgbmScaleFx");
const TFxDeclarationT<SpinBlurFx> spinBlurFx("spinBlurFx");

}  // namespace
