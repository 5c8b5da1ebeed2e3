// The 512-bit intrinsics of the avx512 and apx translation units.
//
// Natively they are the compiler's own.  In the emulated test build
// (FPS_EMULATE_WIDE, the LURVANTO_EMULATE_WIDE option) these units are compiled
// with the AVX2 flags and the same names come from SIMDe, which builds each
// 512-bit operation from two 256-bit ones, corrected and completed by
// avx512_emulation.h: the code that ships then runs on any AVX2 processor with
// results identical to the hardware's.  Include this header before opening the
// variant's namespace.
#pragma once
#include <immintrin.h>

#ifndef FPS_VARIANT_LANES
#error "FPS_VARIANT_LANES must give the variant's vector width"
#endif
#if FPS_VARIANT_LANES != 16
#error "the 512-bit intrinsics belong to the 16-lane variants"
#endif

#if FPS_EMULATE_WIDE
#if defined(__AVX512F__)
#error "the emulated build compiles the 16-lane variants without the AVX-512 flags"
#endif
#define SIMDE_ENABLE_NATIVE_ALIASES
// SIMDe 0.8 declares its alias of __mmask64 as uint64_t, which the compiler's
// own headers declare as unsigned long long: give SIMDe's alias another name.
#define __mmask64 fps_simde_mmask64_alias
#include <simde/x86/avx512.h>
#undef __mmask64
#include "generic/avx512_emulation.h"
#elif !defined(__AVX512F__)
#error "a 16-lane variant needs the AVX-512 flags, or the emulated test build"
#endif
