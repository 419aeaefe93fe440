#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A windowed-sinc sample-rate converter working on appended blocks.

    Input is appended block by block (append), and each process() call
    produces as many output samples as the input so far allows. After the last
    block, one process() call in flush mode completes the output up to the
    wanted total, treating the input as followed by silence. However the input
    is cut into blocks, the output is the same, sample for sample, as when the
    whole input is appended at once.

    The kernel is one wing of a sinc under a Kaiser window (beta 8) 16 zero
    crossings wide, tabulated at 512 points per crossing and read with linear
    interpolation. When downsampling, the kernel is stretched so that its
    cutoff sits at 0.95 of the output's Nyquist frequency.

    This is the program's one sample-rate converter: import, export (through
    StreamResampler) and the resampling effects all use it.
*/
class SincResampler
{
public:
    /** Entries per zero crossing of the kernel table. */
    static constexpr int kernelResolution = 512;
    /** Zero crossings on each side of the kernel's centre. */
    static constexpr int kernelZeroCrossings = 16;
    /** Entries of the kernel table: 16 crossings of 512, plus two zero guard entries. */
    static constexpr int kernelSize = kernelZeroCrossings * kernelResolution + 2;

    /** A converter from inputRate to outputRate; fewer than 1 channel gives 1. */
    SincResampler (double inputRate, double outputRate, int numChannels);

    /** Appends n new input samples to every channel (one array per channel). */
    void append (const float* const* channelData, int n);

    /** Appends to every output list as many samples as the input allows; in
        flush mode, up to expectedTotal output samples in all (the input ends
        in silence). The list of lists is grown to the channel count first.
        Input no longer needed is dropped afterwards. */
    void process (bool flush, juce::int64 expectedTotal, std::vector<std::vector<float>>& output);

    /** The number of output samples a complete conversion of inputLength
        samples gives at the export's rounding: llround (n x out / in). */
    static juce::int64 exportLength (juce::int64 inputLength, double inputRate, double outputRate);

    /** The same at the import's rounding: ceil (n x out / in - 1e-9). */
    static juce::int64 importLength (juce::int64 inputLength, double inputRate, double outputRate);

    /** The shared kernel table (kernelSize entries). */
    static const std::vector<float>& kernelTable();

    /** The zeroth-order modified Bessel function of the first kind, from the
        first 40 terms of its power series. */
    static double besselI0 (double x);

    int getNumChannels() const noexcept { return channels; }
    double getRatio() const noexcept { return ratio; }
    double getCutoff() const noexcept { return cutoff; }
    int getHalfWidth() const noexcept { return halfWidth; }
    juce::int64 getInputCount() const noexcept { return inputCount; }
    juce::int64 getOutputCount() const noexcept { return outputCount; }
    juce::int64 getHistoryStart() const noexcept { return historyStart; }
    int getHistoryLength() const noexcept { return (int) history[0].size(); }

private:
    /** Where output sample n lies in the input: its integer part and the
        fraction above it. */
    void locate (juce::int64 n, juce::int64& whole, double& fraction, int& phase) const noexcept;

    /** The 2 x halfWidth tap weights for an output whose position lies
        `fraction` above input sample e; tap k belongs to input e - halfWidth + 1 + k. */
    void computeTaps (double fraction, double* taps) const noexcept;

    void dropConsumedHistory();

    double ratio = 1.0;
    int channels = 1;
    double cutoff = 0.95;
    int halfWidth = 17;

    std::vector<std::vector<float>> history;
    const std::vector<float>& kernel;

    juce::int64 historyStart = 0;
    juce::int64 inputCount = 0;
    juce::int64 outputCount = 0;

    // When both rates are whole numbers, output positions repeat their
    // fraction with a period of `phases` outputs: the positions are then
    // computed exactly in integers and the taps of every fraction are
    // computed once, up front.
    juce::int64 stepNumerator = 0;   // input rate / gcd
    juce::int64 stepDenominator = 0; // output rate / gcd; 0 when positions use floating point
    int phases = 0;
    std::vector<double> phaseTaps;   // phases x (2 x halfWidth)
    std::vector<double> scratchTaps; // 2 x halfWidth

    JUCE_DECLARE_NON_COPYABLE (SincResampler)
};
