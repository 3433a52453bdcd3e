// std::bit_cast for every standard library the program is built with. A C++
// library older than its compiler (libc++ before version 14) lacks it; the
// compiler's own builtin does the same reinterpretation of the bytes there,
// under the same conditions.
#pragma once

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {

template <class To, class From,
          class = enable_if_t<sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                              is_trivially_copyable_v<From>>>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
