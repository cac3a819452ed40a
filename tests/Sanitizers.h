#pragma once

// Which sanitizer the build runs under, the same for GCC (__SANITIZE_*__) and clang (__has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define TARVELION_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define TARVELION_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(TARVELION_ADDRESS_SANITIZER)
#define TARVELION_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer) && !defined(TARVELION_THREAD_SANITIZER)
#define TARVELION_THREAD_SANITIZER 1
#endif
#endif
