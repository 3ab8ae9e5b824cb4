// The neutral synth's cutoff is a frequency as heard, so that a filter keeps its sound when it changes device.
// These measured curves lead from each device's knob to that frequency, and back.
#pragma once

namespace trell::StockSynth {

// Drift has two low-pass types: 0 falls by 12 dB per octave, 1 by 24. Its knob is labelled in Hz.
double drift3dB(double knob, int driftType);
double driftFreq(double hertz, int driftType);

struct DriftLowPass {
    int type;
    double knob;
};
// The setting that sounds most like a neutral low-pass.
DriftLowPass driftLP(double hertz, int slope, int character);

// Retro Synth's knob runs from 0 to 1, on a curve that depends on the filter type.
double rsCutoffHz(double knob, int filterType);
double rsCutoffX(double hertz, int filterType);

}  // namespace trell::StockSynth
