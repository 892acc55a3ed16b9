#pragma once

// For the run loop and the small members it calls once per instruction: they must end up in the
// loop's body, where its locals stay in host registers.
#if defined(__GNUC__)
#define TARVIX_ALWAYS_INLINE [[gnu::always_inline]] inline
// A lambda takes the attribute between its parameters and its body.
#define TARVIX_INLINE_LAMBDA __attribute__((always_inline))
#elif defined(_MSC_VER)
#define TARVIX_ALWAYS_INLINE __forceinline
#define TARVIX_INLINE_LAMBDA
#else
#define TARVIX_ALWAYS_INLINE inline
#define TARVIX_INLINE_LAMBDA
#endif
