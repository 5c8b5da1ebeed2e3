// The 512-bit intrinsic cases (see avx512_intrinsic_cases.h), compiled with
// the AVX-512 variant's settings.  Nothing here but the intrinsics and byte
// copies, so that no library code is instantiated with these flags.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "generic/avx512_intrinsics.h"

#include <cstring>

#include "avx512_intrinsic_cases.h"

namespace avx512cases {
namespace {

// Reinterprets the first 64 bytes of l.w as sixteen floats. The copy leaves the bits as they are,
// so NaN payloads and negative zero are kept, and l needs no 64-byte alignment, which
// dereferencing a cast pointer would demand.
__m512 ps(const Lanes& l) { __m512 v; std::memcpy(&v, l.w, 64); return v; }
// The same 64 bytes read as eight doubles, so one double spans two neighbouring 32-bit lanes, the
// lower half first in x86 byte order.
__m512d pd(const Lanes& l) { __m512d v; std::memcpy(&v, l.w, 64); return v; }
__m512i si(const Lanes& l) { __m512i v; std::memcpy(&v, l.w, 64); return v; }

// The overloads of put let the case macros store a result without naming its type: the return type
// of the intrinsic picks the overload. The raw bits are kept, so a comparison of r.v.w can tell
// -0.0 from 0.0, which a float comparison cannot.
void put(Result& r, __m512 v) { std::memcpy(r.v.w, &v, 64); }
void put(Result& r, __m512d v) { std::memcpy(r.v.w, &v, 64); }
void put(Result& r, __m512i v) { std::memcpy(r.v.w, &v, 64); }
// Writes the low 32 bytes only. The rest keeps what the assignment of Result{} in the case macros
// put there, so that reset has to come before put; otherwise lanes of an earlier result could
// remain.
void put(Result& r, __m256 v) { std::memcpy(r.v.w, &v, 32); }
void put(Result& r, __m128 v) { std::memcpy(r.v.w, &v, 16); }
void put(Result& r, __m256i v) { std::memcpy(r.v.w, &v, 32); }
void put(Result& r, __m256d v) { std::memcpy(r.v.w, &v, 32); }
// The narrow loads take the lowest lanes of an operand, so a 256-bit case works on the first half
// of the data that a 512-bit case sees.
__m256 ps256(const Lanes& l) { __m256 v; std::memcpy(&v, l.w, 32); return v; }
__m256i si256(const Lanes& l) { __m256i v; std::memcpy(&v, l.w, 32); return v; }
__m256d pd256(const Lanes& l) { __m256d v; std::memcpy(&v, l.w, 32); return v; }
__m128 ps128(const Lanes& l) { __m128 v; std::memcpy(&v, l.w, 16); return v; }

// These shorthands name the lambda parameter o, so they compile only where an Operands called o is
// in scope.
#define FA ps(o.a)
#define FB ps(o.b)
#define FC ps(o.c)
#define DA pd(o.a)
#define DB pd(o.b)
#define DC pd(o.c)
#define IA si(o.a)
// As an index of the float permutes, the low 4 bits of a 32-bit lane count (5 for permutex2var_ps,
// where the fifth selects c), so any bit pattern in b is valid there. Gathers and scatters use the
// full value instead.
#define IB si(o.b)
#define IC si(o.c)
// Keeps the low 16 bits of o.k, one per 32-bit lane of a 512-bit vector: o.k = 0x1A5F3 gives
// 0xA5F3.
#define K16 static_cast<__mmask16>(o.k)
// Keeps the low 8 bits (0xF3 for the same o.k), one per 64-bit lane of a 512-bit vector or per
// 32-bit lane of a 256-bit one.
#define K8 static_cast<__mmask8>(o.k)
// The second mask of the two-mask cases comes from the first element of b, so it can vary
// independently of o.k. Those cases do not use b as a vector.
#define K16B static_cast<__mmask16>(o.b.w[0])
#define K8B static_cast<__mmask8>(o.b.w[0])

// A case with a vector result, and one with a mask or integer result.
#define VEC(name, expr) \
    { #name, [](const Operands& o, Result& r) { r = Result{}; put(r, expr); } }
// The result is widened to 32 bits: a 16-bit mask 0x8001 becomes 0x00008001, and the kortest forms
// give 0 or 1. r.v stays as Result{} made it. Commas in expr must sit inside parentheses, or the
// preprocessor splits the argument.
#define MASK(name, expr) \
    { #name, [](const Operands& o, Result& r) { r = Result{}; r.k = static_cast<std::uint32_t>(expr); } }

// The prefix tells what an unselected lane of a vector result gets: mask_ forms keep a source
// vector (c for mask_add_ps, a for mask_fmadd_ps), mask3_ forms keep the addend c, maskz_ forms
// give zero. The ending of names such as shuffle_ps_4e repeats the immediate, a compile-time
// constant, so another value needs its own entry. alignr_epi32_5 yields b5 to b15 followed by a0
// to a4; a count of 16 wraps to 0 and yields b. Shifts do not wrap: srli by 32 clears a lane, srai
// by 40 fills it with the sign bit.
const RegisterCase kRegisterCases[] = {
    // single-precision arithmetic
    VEC(add_ps, _mm512_add_ps(FA, FB)),
    VEC(sub_ps, _mm512_sub_ps(FA, FB)),
    VEC(mul_ps, _mm512_mul_ps(FA, FB)),
    VEC(div_ps, _mm512_div_ps(FA, FB)),
    VEC(sqrt_ps, _mm512_sqrt_ps(FA)),
    VEC(min_ps, _mm512_min_ps(FA, FB)),
    VEC(max_ps, _mm512_max_ps(FA, FB)),
    VEC(fmadd_ps, _mm512_fmadd_ps(FA, FB, FC)),
    VEC(fmsub_ps, _mm512_fmsub_ps(FA, FB, FC)),
    VEC(fnmadd_ps, _mm512_fnmadd_ps(FA, FB, FC)),
    VEC(fnmsub_ps, _mm512_fnmsub_ps(FA, FB, FC)),
    VEC(fmaddsub_ps, _mm512_fmaddsub_ps(FA, FB, FC)),
    VEC(fmsubadd_ps, _mm512_fmsubadd_ps(FA, FB, FC)),
    VEC(mask_add_ps, _mm512_mask_add_ps(FC, K16, FA, FB)),
    VEC(mask_sub_ps, _mm512_mask_sub_ps(FC, K16, FA, FB)),
    VEC(maskz_mul_ps, _mm512_maskz_mul_ps(K16, FA, FB)),
    VEC(mask_fmadd_ps, _mm512_mask_fmadd_ps(FA, K16, FB, FC)),
    VEC(maskz_fmadd_ps, _mm512_maskz_fmadd_ps(K16, FA, FB, FC)),
    VEC(mask3_fmadd_ps, _mm512_mask3_fmadd_ps(FA, FB, FC, K16)),
    VEC(mask_fmsub_ps, _mm512_mask_fmsub_ps(FA, K16, FB, FC)),
    VEC(mask_fmaddsub_ps, _mm512_mask_fmaddsub_ps(FA, K16, FB, FC)),
    VEC(maskz_fmaddsub_ps, _mm512_maskz_fmaddsub_ps(K16, FA, FB, FC)),
    VEC(mask3_fmaddsub_ps, _mm512_mask3_fmaddsub_ps(FA, FB, FC, K16)),
    VEC(mask_fmsubadd_ps, _mm512_mask_fmsubadd_ps(FA, K16, FB, FC)),
    VEC(maskz_fmsubadd_ps, _mm512_maskz_fmsubadd_ps(K16, FA, FB, FC)),
    VEC(mask3_fmsubadd_ps, _mm512_mask3_fmsubadd_ps(FA, FB, FC, K16)),
    // bitwise
    VEC(and_ps, _mm512_and_ps(FA, FB)),
    VEC(andnot_ps, _mm512_andnot_ps(FA, FB)),
    VEC(or_ps, _mm512_or_ps(FA, FB)),
    VEC(xor_ps, _mm512_xor_ps(FA, FB)),
    // permutes, shuffles, unpacks, blends
    VEC(permutexvar_ps, _mm512_permutexvar_ps(IB, FA)),
    VEC(mask_permutexvar_ps, _mm512_mask_permutexvar_ps(FC, K16, IB, FA)),
    VEC(permutex2var_ps, _mm512_permutex2var_ps(FA, IB, FC)),
    VEC(shuffle_ps_4e, _mm512_shuffle_ps(FA, FB, 0x4E)),
    VEC(shuffle_ps_88, _mm512_shuffle_ps(FA, FB, 0x88)),
    VEC(shuffle_ps_dd, _mm512_shuffle_ps(FA, FB, 0xDD)),
    VEC(shuffle_f32x4_4e, _mm512_shuffle_f32x4(FA, FB, 0x4E)),
    VEC(shuffle_f32x4_ee, _mm512_shuffle_f32x4(FA, FA, 0xEE)),
    VEC(shuffle_f64x2_d8, _mm512_shuffle_f64x2(DA, DB, 0xD8)),
    VEC(shuffle_i32x4_b1, _mm512_shuffle_i32x4(IA, IB, 0xB1)),
    VEC(unpacklo_ps, _mm512_unpacklo_ps(FA, FB)),
    VEC(unpackhi_ps, _mm512_unpackhi_ps(FA, FB)),
    VEC(unpacklo_pd, _mm512_unpacklo_pd(DA, DB)),
    VEC(unpackhi_pd, _mm512_unpackhi_pd(DA, DB)),
    VEC(movehdup_ps, _mm512_movehdup_ps(FA)),
    VEC(moveldup_ps, _mm512_moveldup_ps(FA)),
    VEC(mask_movehdup_ps, _mm512_mask_movehdup_ps(FC, K16, FA)),
    VEC(maskz_moveldup_ps, _mm512_maskz_moveldup_ps(K16, FA)),
    VEC(permute_ps_b1, _mm512_permute_ps(FA, 0xB1)),
    VEC(permute_ps_1b, _mm512_permute_ps(FA, 0x1B)),
    VEC(mask_permute_ps_4e, _mm512_mask_permute_ps(FC, K16, FA, 0x4E)),
    VEC(maskz_permute_ps_93, _mm512_maskz_permute_ps(K16, FA, 0x93)),
    VEC(permute_pd_55, _mm512_permute_pd(DA, 0x55)),
    VEC(permute_pd_a6, _mm512_permute_pd(DA, 0xA6)),
    VEC(alignr_epi32_5, _mm512_alignr_epi32(IA, IB, 5)),
    VEC(alignr_epi32_13, _mm512_alignr_epi32(IA, IB, 13)),
    VEC(alignr_epi32_16, _mm512_alignr_epi32(IA, IB, 16)),
    VEC(mask_alignr_epi32_7, _mm512_mask_alignr_epi32(IC, K16, IA, IB, 7)),
    VEC(maskz_alignr_epi32_3, _mm512_maskz_alignr_epi32(K16, IA, IB, 3)),
    VEC(alignr_epi64_3, _mm512_alignr_epi64(IA, IB, 3)),
    VEC(mask_blend_ps, _mm512_mask_blend_ps(K16, FA, FB)),
    VEC(mask_mov_ps, _mm512_mask_mov_ps(FC, K16, FA)),
    VEC(maskz_mov_ps, _mm512_maskz_mov_ps(K16, FA)),
    // broadcasts, inserts, extracts
    VEC(broadcastss_ps, _mm512_broadcastss_ps(_mm512_castps512_ps128(FA))),
    VEC(broadcast_f32x4, _mm512_broadcast_f32x4(_mm512_castps512_ps128(FA))),
    VEC(broadcast_f32x8, _mm512_broadcast_f32x8(_mm512_castps512_ps256(FA))),
    VEC(extractf32x8_ps_1, _mm512_extractf32x8_ps(FA, 1)),
    VEC(extractf32x4_ps_2, _mm512_extractf32x4_ps(FA, 2)),
    VEC(insertf32x8_1, _mm512_insertf32x8(FA, _mm512_castps512_ps256(FB), 1)),
    VEC(insertf32x4_2, _mm512_insertf32x4(FA, _mm512_castps512_ps128(FB), 2)),
    VEC(maskz_insertf64x4_1, _mm512_maskz_insertf64x4(K8, DA, _mm512_castpd512_pd256(DB), 1)),
    // conversions
    VEC(cvtps_pd, _mm512_cvtps_pd(_mm512_castps512_ps256(FA))),
    VEC(mask_cvtps_pd, _mm512_mask_cvtps_pd(DC, K8, _mm512_castps512_ps256(FA))),
    VEC(maskz_cvtps_pd, _mm512_maskz_cvtps_pd(K8, _mm512_castps512_ps256(FA))),
    VEC(cvtpd_ps, _mm512_cvtpd_ps(DA)),
    VEC(mask_cvtpd_ps, _mm512_mask_cvtpd_ps(_mm512_castps512_ps256(FC), K8, DA)),
    VEC(maskz_cvtpd_ps, _mm512_maskz_cvtpd_ps(K8, DA)),
    // comparisons
    MASK(cmp_ps_mask_nle_uq, _mm512_cmp_ps_mask(FA, FB, _CMP_NLE_UQ)),
    MASK(cmp_ps_mask_lt_oq, _mm512_cmp_ps_mask(FA, FB, _CMP_LT_OQ)),
    MASK(cmp_ps_mask_eq_oq, _mm512_cmp_ps_mask(FA, FB, _CMP_EQ_OQ)),
    MASK(cmp_ps_mask_neq_uq, _mm512_cmp_ps_mask(FA, FB, _CMP_NEQ_UQ)),
    MASK(cmp_ps_mask_unord_q, _mm512_cmp_ps_mask(FA, FB, _CMP_UNORD_Q)),
    MASK(mask_cmp_ps_mask_le_oq, _mm512_mask_cmp_ps_mask(K16, FA, FB, _CMP_LE_OQ)),
    // 32-bit integer lanes
    VEC(add_epi32, _mm512_add_epi32(IA, IB)),
    VEC(sub_epi32, _mm512_sub_epi32(IA, IB)),
    VEC(and_si512, _mm512_and_si512(IA, IB)),
    VEC(or_si512, _mm512_or_si512(IA, IB)),
    VEC(xor_si512, _mm512_xor_si512(IA, IB)),
    VEC(slli_epi32_31, _mm512_slli_epi32(IA, 31)),
    VEC(maskz_slli_epi32_31, _mm512_maskz_slli_epi32(K16, IA, 31)),
    VEC(mask_slli_epi32_3, _mm512_mask_slli_epi32(IC, K16, IA, 3)),
    VEC(mask_srli_epi32_32, _mm512_mask_srli_epi32(IC, K16, IA, 32)),
    VEC(maskz_srli_epi32_5, _mm512_maskz_srli_epi32(K16, IA, 5)),
    VEC(mask_srai_epi32_7, _mm512_mask_srai_epi32(IC, K16, IA, 7)),
    VEC(maskz_srai_epi32_40, _mm512_maskz_srai_epi32(K16, IA, 40)),
    // double precision
    VEC(add_pd, _mm512_add_pd(DA, DB)),
    VEC(sub_pd, _mm512_sub_pd(DA, DB)),
    VEC(mul_pd, _mm512_mul_pd(DA, DB)),
    VEC(fmadd_pd, _mm512_fmadd_pd(DA, DB, DC)),
    VEC(fmaddsub_pd, _mm512_fmaddsub_pd(DA, DB, DC)),
    VEC(fmsubadd_pd, _mm512_fmsubadd_pd(DA, DB, DC)),
    VEC(permutexvar_pd, _mm512_permutexvar_pd(IB, DA)),
    VEC(permutex2var_pd, _mm512_permutex2var_pd(DA, IB, DC)),
    // mask registers
    MASK(kand_mask16, _kand_mask16(K16, K16B)),
    MASK(kandn_mask16, _kandn_mask16(K16, K16B)),
    MASK(kor_mask16, _kor_mask16(K16, K16B)),
    MASK(kxor_mask16, _kxor_mask16(K16, K16B)),
    MASK(kxnor_mask16, _kxnor_mask16(K16, K16B)),
    MASK(knot_mask16, _knot_mask16(K16)),
    MASK(kortestz_mask16_u8, _kortestz_mask16_u8(K16, K16B)),
    MASK(kortestc_mask16_u8, _kortestc_mask16_u8(K16, K16B)),
    MASK(cvtu32_mask16, _cvtmask16_u32(_cvtu32_mask16(o.k))),
    MASK(mm512_kand, _mm512_kand(K16, K16B)),
    MASK(mm512_kor, _mm512_kor(K16, K16B)),
    MASK(mm512_kxor, _mm512_kxor(K16, K16B)),
    MASK(mm512_knot, _mm512_knot(K16)),
    MASK(mm512_kortestz, _mm512_kortestz(K16, K16B)),
    MASK(mm512_int2mask, _mm512_mask2int(_mm512_int2mask(static_cast<int>(o.k)))),
    MASK(kand_mask8, _kand_mask8(K8, K8B)),
    MASK(kor_mask8, _kor_mask8(K8, K8B)),
    MASK(kxor_mask8, _kxor_mask8(K8, K8B)),
    MASK(knot_mask8, _knot_mask8(K8)),
    MASK(cvtu32_mask8, _cvtmask8_u32(_cvtu32_mask8(o.k))),
};

// The parameters come in a different order from the initialiser: vectorBytes is first here but
// follows bytes there. bytes is the size of one element, 4 or 8. (void)o avoids an
// unused-parameter warning for bodies such as loadu_ps that read memory alone. Store and scatter
// bodies leave r at its reset value; their effect shows in the memory at p.
#define MEM_OF(vectorBytes, name, access, bytes, masked, aligned, body)                                  \
    {                                                                                                       \
        #name, [](void* p, const Operands& o, Result& r) { r = Result{}; (void)o; body; }, access, bytes,   \
            vectorBytes, masked, aligned                                                                    \
    }
// Fixes the width at 64 bytes. The body remains one argument when passed on, because its commas
// are inside parentheses.
#define MEM(...) MEM_OF(64, __VA_ARGS__)

// Masked-out elements are not accessed: with K16 = 0x00FF a masked load of floats reads 32 bytes
// at p. Masked Load entries fill the other lanes from a, LoadZeroing entries with zero. Entries
// marked aligned need p at a multiple of the vector width. Gathers and scatters address p + 4 *
// index with b's lanes as signed indices: 3 means byte 12, -1 the four bytes before p, so b must
// stay within the caller's buffer. When scatter indices repeat, the highest selected lane wins.
// With four lanes, as in mm_maskz_loadu_ps, the upper four bits of K8 have no effect.
const MemoryCase kMemoryCases[] = {
    MEM(loadu_ps, Access::Load, 4, false, false, put(r, _mm512_loadu_ps(p))),
    MEM(mask_loadu_ps, Access::Load, 4, true, false, put(r, _mm512_mask_loadu_ps(FA, K16, p))),
    MEM(maskz_loadu_ps, Access::LoadZeroing, 4, true, false, put(r, _mm512_maskz_loadu_ps(K16, p))),
    MEM(mask_load_ps, Access::Load, 4, true, true, put(r, _mm512_mask_load_ps(FA, K16, p))),
    MEM(maskz_load_ps, Access::LoadZeroing, 4, true, true, put(r, _mm512_maskz_load_ps(K16, p))),
    MEM(mask_loadu_epi32, Access::Load, 4, true, false, put(r, _mm512_mask_loadu_epi32(IA, K16, p))),
    MEM(maskz_loadu_epi32, Access::LoadZeroing, 4, true, false, put(r, _mm512_maskz_loadu_epi32(K16, p))),
    MEM(mask_loadu_pd, Access::Load, 8, true, false, put(r, _mm512_mask_loadu_pd(DA, K8, p))),
    MEM(maskz_loadu_pd, Access::LoadZeroing, 8, true, false, put(r, _mm512_maskz_loadu_pd(K8, p))),
    MEM(maskz_load_pd, Access::LoadZeroing, 8, true, true, put(r, _mm512_maskz_load_pd(K8, p))),
    MEM(storeu_ps, Access::Store, 4, false, false, _mm512_storeu_ps(p, FA)),
    MEM(mask_storeu_ps, Access::Store, 4, true, false, _mm512_mask_storeu_ps(p, K16, FA)),
    MEM(mask_store_ps, Access::Store, 4, true, true, _mm512_mask_store_ps(p, K16, FA)),
    MEM(mask_storeu_epi32, Access::Store, 4, true, false, _mm512_mask_storeu_epi32(p, K16, IA)),
    MEM(mask_storeu_pd, Access::Store, 8, true, false, _mm512_mask_storeu_pd(p, K8, DA)),
    MEM(mask_store_pd, Access::Store, 8, true, true, _mm512_mask_store_pd(p, K8, DA)),
    MEM(stream_ps, Access::Store, 4, false, true, _mm512_stream_ps(static_cast<float*>(p), FA)),
    MEM(i32gather_ps, Access::Gather, 4, false, false, put(r, _mm512_i32gather_ps(IB, p, 4))),
    MEM(mask_i32gather_ps, Access::Gather, 4, true, false, put(r, _mm512_mask_i32gather_ps(FA, K16, IB, p, 4))),
    MEM(i32scatter_ps, Access::Scatter, 4, false, false, _mm512_i32scatter_ps(p, IB, FA, 4)),
    MEM(mask_i32scatter_ps, Access::Scatter, 4, true, false, _mm512_mask_i32scatter_ps(p, K16, IB, FA, 4)),
    MEM_OF(32, mm256_mask_loadu_ps, Access::Load, 4, true, false, put(r, _mm256_mask_loadu_ps(ps256(o.a), K8, p))),
    MEM_OF(32, mm256_maskz_loadu_ps, Access::LoadZeroing, 4, true, false, put(r, _mm256_maskz_loadu_ps(K8, p))),
    MEM_OF(32, mm256_maskz_load_ps, Access::LoadZeroing, 4, true, true, put(r, _mm256_maskz_load_ps(K8, p))),
    MEM_OF(32, mm256_mask_storeu_ps, Access::Store, 4, true, false, _mm256_mask_storeu_ps(p, K8, ps256(o.a))),
    MEM_OF(32, mm256_mask_store_ps, Access::Store, 4, true, true, _mm256_mask_store_ps(p, K8, ps256(o.a))),
    MEM_OF(32, mm256_maskz_loadu_epi32, Access::LoadZeroing, 4, true, false, put(r, _mm256_maskz_loadu_epi32(K8, p))),
    MEM_OF(32, mm256_mask_storeu_epi32, Access::Store, 4, true, false, _mm256_mask_storeu_epi32(p, K8, si256(o.a))),
    MEM_OF(32, mm256_mask_loadu_pd, Access::Load, 8, true, false, put(r, _mm256_mask_loadu_pd(pd256(o.a), K8, p))),
    MEM_OF(32, mm256_mask_storeu_pd, Access::Store, 8, true, false, _mm256_mask_storeu_pd(p, K8, pd256(o.a))),
    MEM_OF(16, mm_maskz_loadu_ps, Access::LoadZeroing, 4, true, false, put(r, _mm_maskz_loadu_ps(K8, p))),
    MEM_OF(16, mm_mask_storeu_ps, Access::Store, 4, true, false, _mm_mask_storeu_ps(p, K8, ps128(o.a))),
};

}  // namespace

// Makes the table, which has internal linkage, reachable from other translation units. The count
// is computed from the array, so a new entry needs no change here. count is written without a
// check and must not be null.
const RegisterCase* registerCases(int* count) {
    *count = static_cast<int>(sizeof kRegisterCases / sizeof kRegisterCases[0]);
    // The table has static storage: the pointer stays valid while the program runs, and the caller
    // must not free it.
    return kRegisterCases;
}

// Memory cases have a table of their own because their function takes the address p as well. The
// same rules hold for count and the returned pointer as in registerCases.
const MemoryCase* memoryCases(int* count) {
    *count = static_cast<int>(sizeof kMemoryCases / sizeof kMemoryCases[0]);
    return kMemoryCases;
}

}  // namespace avx512cases
