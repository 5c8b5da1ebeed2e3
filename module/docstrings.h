// The help texts of the module's functions (their __doc__ after the signature line).
#pragma once

namespace lurvanto::module {

// Bound in module/info.cpp to an empty lambda without parameters: its void return becomes None,
// and a call with an argument raises TypeError. The call form, a blank line and then the
// description is the layout that the other help texts follow too.
inline constexpr const char* EOI_DOC = "eoi() -> None\n\nTakes nothing, does nothing and returns None.";

// Bound the same way as eoi. Neither function keeps state, so uneoi needs no earlier eoi, and
// repeated or unpaired calls change nothing.
inline constexpr const char* UNEOI_DOC = "uneoi() -> None\n\nTakes nothing, does nothing and returns None.";

// The raw literal ends at the first closing parenthesis directly followed by a double quote, so
// the text cannot contain that pair; line breaks and leading spaces reach the reader as typed. The
// binding multiplies db by 0.05f before powf: -6 gives the exponent -0.3 and so 0.501, 20 gives
// the exponent 1 and so 10.0.
inline constexpr const char* DB2LIN_DOC = R"(db2lin(db, /) -> float

Converts a level in decibels to a linear amplitude factor: 10 ** (db / 20),
computed in single precision.  db2lin(-6.0) is about 0.501, db2lin(20.0) 10.0.)";

inline constexpr const char* LIN2DB_DOC = R"(lin2db(x, /) -> float

Converts a linear amplitude factor to decibels: 20 * log10(abs(x)), computed
in single precision.  lin2db(0.5) is about -6.02; lin2db(0.0) is -inf.)";

inline constexpr const char* TRANSFORM_DOC = R"(import_transform(signal, fs, curves, /, **options) -> [output, stats, f0_track]

Changes the pitch and the duration of a recorded voice.

Arguments (positional only):
  signal   the samples, a float32 or float64 NumPy array (or anything that
           exports such an array); any shape is read in row-major order as one
           mono signal.
  fs       the sample rate in Hz.
  curves   a dict of time-varying control curves, {} for none.  A curve is a
           pair of entries, its knot times in seconds (key ending in _ts) and
           its values (_vs), interpolated linearly between the knots and held
           outside them.  Each entry is a one-dimensional sequence of real
           numbers (a NumPy array of any real dtype, a list, a number),
           converted to float32:
             tsfs_ts, tsfs_vs       stretch: a value v > 0 lengthens the local
                                    duration by 1 + v (0.5: 1.5 times longer),
                                    v < 0 shortens it to 1 / (1 - v)
             psfs_ts, psfs_vs       pitch factor, in place of the option psf
             set_f0s_ts, set_f0s_vs target f0 in Hz, in place of set_f0
           A _ts entry without its _vs entry raises KeyError (a _vs entry alone
           is not read); any other key, and complex, text, multi-dimensional or
           ragged entries, raise ValueError.

Options (keywords; each value is read from its str(), so 1.5 and "1.5" are
the same; unknown keywords are ignored):
  psf=1.0             pitch factor: 1.5 raises the pitch by a fifth, 2.0 by an
                      octave, 0.5 lowers it by an octave
  psf_max=2.0         upper limit of the pitch factor (default: the largest
                      value of the psfs curve when it is given, else 2.0)
  set_f0=-1.0         target f0 in Hz that each voiced frame is moved to; 0 or
                      less: off
  pbf                 playback-speed factor: the output lasts the input's
                      duration divided by pbf (default: not set)
  esp=True            keep the spectral envelope (the formants) in place while
                      the pitch changes
  esf=1.0             envelope scale factor: moves the formants by this factor
  es_it_max=5         iterations of the envelope estimate
  es_order_cst_f0=0   f0 in Hz that sets the envelope's detail for every frame;
                      0 or less: each frame's own f0; True: an f0 estimate of
                      the whole input
  es_dcny_window_bandwidth=1936
                      width in Hz of the envelope's edge smoothing
  ps_lowpass_slope=-0.02
                      roll-off in dB per Hz above the new top of the spectrum
                      when the pitch goes down
  eq=True             restore the input's band levels after the change
  clipper_knee=None   knee of a soft clipper (linear amplitude; the output
                      stays within 127/128); None: no clipping
  phase_rand_std=-1.0 amount of phase randomisation; 0 or less: off
  phase_rand_transition_low=3000, phase_rand_transition_high=6000
                      frequencies in Hz where the randomisation starts and
                      where it reaches its full amount
  psf_autotune_enable=False
                      correct the pitch towards the notes of a scale
  psf_autotune_snapping_key="C"
                      key of that scale: a note letter with an optional # or b
  psf_autotune_snapping_scale="chord_major7"
                      "chromatic", "chord_major", "chord_major7", "chord_minor",
                      "pentatonic_major" or "pentatonic_minor"
  psf_autotune_snapping_A4=440.0
                      frequency of A4 in Hz
  psf_autotune_amount_coef=0.8
                      fraction of the distance to the note that is corrected
                      (0 to 1)
  psf_autotune_retune_delay=0.02
                      time constant in seconds of the correction's smoothing
  f0_min=55.0, f0_max=1760.0
                      f0 range in Hz of the frames' f0 estimate
  timestep            hop in samples (default: fs * 0.005)
  winlen_inner        length in samples of the synthesised inner window
                      (default: derived from f0_min)
  output_f0=False     fill the third result with the frames' f0 track
  verbose=0           verbosity level; changes no result
A value that does not parse raises ValueError ("invalid stof argument",
"invalid stoi argument") or IndexError (out of range).

Returns a list of three items:
  output    float32 array: the transformed signal (as long as the input unless
            a stretch curve or pbf changes the duration).
  stats     str: a JSON object of the engine's counters; json.loads(stats).
  f0_track  float32 array of 3 * n values for n frames, flat: time in seconds
            (the frame's output time), f0 in Hz (0.0 when unvoiced) and voicing
            (1.0 voiced, 0.0 unvoiced) for each frame in turn, so
            f0_track.reshape(-1, 3) gives one row per frame.  Empty unless
            output_f0=True.)";

// At 48000 Hz the stated defaults come to a window of 480 samples and a hop of 240, half the
// window. ola_body in module/ola_f0.cpp resets the output ring to the input's sample count before
// the run, which is where the upper bound on the result's length comes from.
inline constexpr const char* OLA_DOC = R"(import_ola(signal, fs, /, **options) -> numpy.ndarray

Re-synthesises a signal by windowed overlap-add alone (no spectral change):
the output equals the input up to rounding, apart from its ends.

Arguments (positional only):
  signal   the samples, a float32 or float64 NumPy array; any shape is read in
           row-major order as one mono signal.
  fs       the sample rate in Hz.

Options (keywords; unknown keywords are ignored):
  winlen     window length in samples (default: fs * 0.01, 10 ms)
  timestep   hop in samples (default: fs * 0.005, 5 ms)

Returns a float32 array of at most as many samples as the signal.)";

// The defaults 55 and 1760 are set by f0_body itself, so a change there must be repeated in this
// text. The default window at 44100 Hz is ceil(88200 / 55) = ceil(1603.6) = 1604 samples; raising
// f0_min to 110 shortens it to 802. The analyser is fed but not flushed, which is why a trailing
// incomplete frame is missing from the track.
inline constexpr const char* F0_DOC = R"(import_estimation_f0(signal, fs, /, **options) -> numpy.ndarray

Estimates the fundamental frequency (f0) of a voice, frame by frame.

Arguments (positional only):
  signal   the samples, a float32 or float64 NumPy array; any shape is read in
           row-major order as one mono signal.
  fs       the sample rate in Hz.

Options (keywords; unknown keywords are ignored):
  f0_min=55.0         lowest f0 in Hz
  f0_max=1760.0       highest f0 in Hz
  winlen              analysis window in samples (default: ceil(2 * fs / f0_min),
                      two periods of the lowest f0)
  timestep            hop in samples (default: fs * 0.005, 5 ms)
  first_frame_at_t0=True
                      centre the first frame on the first sample (zeros stand
                      before the signal); False: the first frame starts there

Returns a flat float32 array of 3 * n values for n frames: time in seconds
(the frame's centre with first_frame_at_t0, else its start), f0 in Hz (0.0
when unvoiced) and voicing (1.0 voiced, 0.0 unvoiced) for each frame in turn;
track.reshape(-1, 3) gives one row per frame, frames one hop apart.  Only the
frames that the signal completes are returned (none for a signal shorter than
the window).)";

// The example's figures follow from the mean: RMS values 0.5 and 1.0 have the mean 0.75, and 0.5 /
// 0.75 = 0.667, 1.0 / 0.75 = 1.333. A silent frame divides 0 by 0, hence the NaN. With 2 channels,
// sample 3 of channel 1 is element 3 * 2 + 1 = 7, so an array of shape (channels, frames) has to
// be transposed before the call.
inline constexpr const char* CHANNEL_LEVELS_DOC = R"(import_estimate_channel_levels(signal, fs, channels, window, hop, /) -> (levels, times)

Measures how loud the channels of a multichannel signal are relative to each
other, frame by frame.

Arguments (all positional):
  signal    the interleaved samples, a float32 or float64 NumPy array (sample k
            of channel c at element k * channels + c, as a C-ordered array of
            shape (frames, channels) holds them).
  fs        the sample rate in Hz.
  channels  the number of channels (int).
  window    frame length in seconds.
  hop       frame step in seconds.

Returns a tuple of two float32 arrays:
  levels    n * channels values, frame after frame: each channel's RMS over the
            frame divided by the mean RMS of all channels, so the levels of a
            frame average 1.0 (a channel at half the amplitude of the other
            gives 0.667 and 1.333); NaN for a frame silent in every channel.
            levels.reshape(-1, channels) gives one row per frame.
  times     n values: the time in seconds of each frame's centre.)";

}  // namespace lurvanto::module
