// The lane types of the vector sine and cosine of the variant this translation
// unit is compiled for (FPS_VARIANT_LANES, never the compiler's feature macros,
// so that the emulated 16-lane build takes the 16-lane path): TrigF holds W
// singles, TrigD W/2 doubles.  Included inside namespace fps::FPS_VARIANT; the
// 16-lane variants include generic/avx512_intrinsics.h first, the four- and
// eight-lane variants use their vector types of generic/vecf_sse.h and
// vecf_avx2.h, which the unit includes first.

#if FPS_VARIANT_LANES == 16

struct TrigD {
    __m512d v;
    friend TrigD operator+(TrigD a, TrigD b) { return {_mm512_add_pd(a.v, b.v)}; }
    friend TrigD operator-(TrigD a, TrigD b) { return {_mm512_sub_pd(a.v, b.v)}; }
    friend TrigD operator*(TrigD a, TrigD b) { return {_mm512_mul_pd(a.v, b.v)}; }
    static TrigD set1(double x) { return {_mm512_set1_pd(x)}; }
};

struct TrigF {
    static constexpr int W = 16;
    __m512 v;
    friend TrigF operator+(TrigF a, TrigF b) { return {_mm512_add_ps(a.v, b.v)}; }
    friend TrigF operator-(TrigF a, TrigF b) { return {_mm512_sub_ps(a.v, b.v)}; }
    friend TrigF operator*(TrigF a, TrigF b) { return {_mm512_mul_ps(a.v, b.v)}; }
    friend TrigF operator&(TrigF a, TrigF b) {
        return {_mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a.v), _mm512_castps_si512(b.v)))};
    }
    friend TrigF operator^(TrigF a, TrigF b) {
        return {_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a.v), _mm512_castps_si512(b.v)))};
    }
    static TrigF set1(float x) { return {_mm512_set1_ps(x)}; }
    static TrigF bits(std::uint32_t x) { return {_mm512_castsi512_ps(_mm512_set1_epi32(static_cast<int>(x)))}; }
    static TrigF load(const float* p) { return {_mm512_loadu_ps(p)}; }
    void store(float* p) const { _mm512_storeu_ps(p, v); }
    // The lowest bit of each lane's encoding moved to the sign position.
    TrigF lowBitToSign() const { return {_mm512_castsi512_ps(_mm512_maskz_slli_epi32(0xFFFF, _mm512_castps_si512(v), 31))}; }
    // One bit per lane: not (lane <= limit), so NaN lanes count.
    unsigned above(float limit) const {
        return _mm512_cmp_ps_mask(v, _mm512_set1_ps(limit), _CMP_NLE_UQ);
    }
    TrigD lowDoubles() const { return {_mm512_maskz_cvtps_pd(0xFF, _mm512_castps512_ps256(v))}; }
    TrigD highDoubles() const {
        return {_mm512_maskz_cvtps_pd(0xFF, _mm512_castps512_ps256(_mm512_shuffle_f32x4(v, v, 0xEE)))};
    }
    static TrigF fromDoubles(TrigD lo, TrigD hi) {
        const __m256 l = _mm512_maskz_cvtpd_ps(0xFF, lo.v), h = _mm512_maskz_cvtpd_ps(0xFF, hi.v);
        return {_mm512_castpd_ps(
            _mm512_maskz_insertf64x4(0xFF, _mm512_castpd256_pd512(_mm256_castps_pd(l)), _mm256_castps_pd(h), 1))};
    }
};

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
