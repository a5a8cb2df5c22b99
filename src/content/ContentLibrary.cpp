// Placeholder translation unit until the scenes land.
namespace hd {}
