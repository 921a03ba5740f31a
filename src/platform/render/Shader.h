#pragma once
#include <string>
#include <string_view>

namespace hue {

// A shader is known by its name: the front end picks the GLSL program by it, the paint
// device its C++ kernel. Property names are interned to small integer ids so that
// materials and kernels look values up without comparing strings.
class Shader {
 public:
  static constexpr const char* kAssetKind = "shader";

  Shader() = default;
  explicit Shader(std::string n) : name(std::move(n)) {}

  std::string name;

  // The same name always gives the same id within a run; ids start at 0.
  static int PropertyToID(std::string_view property);
  // The name of an id handed out by PropertyToID; "" for any other value.
  static const std::string& PropertyName(int id);
};

}  // namespace hue
