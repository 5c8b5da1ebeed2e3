// The lane types of the vector sine and cosine of the variant this translation
// unit is compiled for (FPS_VARIANT_LANES, never the compiler's feature macros,
// so that the emulated 16-lane build takes the 16-lane path): TrigF holds W
// singles, TrigD W/2 doubles.  Included inside namespace fps::FPS_VARIANT; the
// variant's vector types of generic/vecf_sse.h, vecf_avx2.h or vecf_avx512.h,
// which the unit includes first.

#if FPS_VARIANT_LANES == 16

// The variant's own vector types (generic/vecf_avx512.h, included by the unit).
using TrigD = VecD<8>;
using TrigF = VecF<16>;

#elif FPS_VARIANT_LANES == 8

// The variant's own vector types (generic/vecf_avx2.h, included by the unit).
using TrigD = VecD<4>;
using TrigF = VecF<8>;

#elif FPS_VARIANT_LANES == 4  // SSE2 to SSE4.1

// The variant's own vector types (generic/vecf_sse.h, included by the unit).
using TrigD = VecD<2>;
using TrigF = VecF<4>;

#else
#error "FPS_VARIANT_LANES must be 4, 8 or 16"
#endif

static_assert(TrigF::W == FPS_VARIANT_LANES, "the lane type must match the variant's vector width");
