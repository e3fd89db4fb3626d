// Placeholder translation unit until the C interface frame lands.
namespace zerqana::ffi {}
