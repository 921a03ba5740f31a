#include "platform/render/Material.h"

#include <cmath>

#include "platform/core/Reflection.h"

namespace hue {

Material& Material::operator=(const Material& o) {
  if (this != &o) {
    name = o.name;
    shader_ = o.shader_;
    values_ = o.values_;
  }
  return *this;
}

namespace {

bool ReadNumbers(const Json& j, size_t minCount, size_t maxCount, float* out, std::string& error) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
    error = "expected a list of " + std::to_string(minCount) + " to " + std::to_string(maxCount) + " numbers";
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      error = "expected numbers, found " + JsonTypeName(j[i]) + " at [" + std::to_string(i) + "]";
      return false;
    }
    out[i] = j[i].get<float>();
    if (!std::isfinite(out[i])) {
      error = "number out of range at [" + std::to_string(i) + "]";
      return false;
    }
  }
  return true;
}

bool ReadHexColor(const std::string& s, Color& out, std::string& error) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
    error = "expected a colour \"#RRGGBB\" or [r, g, b, a], found \"" + s + "\"";
    return false;
  }
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 1; i + 1 < s.size(); i += 2) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      char ch = s[i + k];
      int d = (ch >= '0' && ch <= '9')   ? ch - '0'
              : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
              : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                         : -1;
      if (d < 0) {
        error = "bad hex digit in colour \"" + s + "\"";
        return false;
      }
      v = v * 16 + d;
    }
    c[i / 2] = static_cast<float>(v) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace

std::shared_ptr<Material> MaterialFromJson(const Json& j, std::string& error, const TextureResolver& textures) {
  error.clear();
  if (!j.is_object()) {
    error = "a material must be an object, found " + JsonTypeName(j);
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  bool haveShader = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    if (key == "name") {
      if (!v.is_string()) {
        error = "name: expected a string, found " + JsonTypeName(v);
        return nullptr;
      }
      m->name = v.get<std::string>();
    } else if (key == "shader") {
      if (!v.is_string() || v.get<std::string>().empty()) {
        error = "shader: expected a shader name, found " + JsonTypeName(v);
        return nullptr;
      }
      m->SetShader(v.get<std::string>());
      haveShader = true;
    } else if (key == "floats" || key == "colors" || key == "vectors" || key == "textures") {
      if (!v.is_object()) {
        error = key + ": expected an object of properties, found " + JsonTypeName(v);
        return nullptr;
      }
      for (auto p = v.begin(); p != v.end(); ++p) {
        const std::string where = key + "." + p.key() + ": ";
        const Json& pv = p.value();
        std::string e;
        if (key == "floats") {
          if (!pv.is_number() || !std::isfinite(pv.get<float>())) {
            error = where + "expected a number, found " + JsonTypeName(pv);
            return nullptr;
          }
          m->SetFloat(std::string_view(p.key()), pv.get<float>());
        } else if (key == "vectors") {
          float f[4] = {0, 0, 0, 0};
          if (!ReadNumbers(pv, 2, 4, f, e)) {
            error = where + e;
            return nullptr;
          }
          m->SetVector(std::string_view(p.key()), Vec4{f[0], f[1], f[2], f[3]});
        } else if (key == "colors") {
          Color c;
          if (pv.is_string()) {
            if (!ReadHexColor(pv.get<std::string>(), c, e)) {
              error = where + e;
              return nullptr;
            }
          } else {
            float f[4] = {0, 0, 0, 1};
            if (!ReadNumbers(pv, 3, 4, f, e)) {
              error = where + e;
              return nullptr;
            }
            // Emission colours may run above 1; nothing is below 0.
            for (float x : f)
              if (x < 0) {
                error = where + "colour channel below 0";
                return nullptr;
              }
            c = {f[0], f[1], f[2], f[3]};
          }
          m->SetColor(std::string_view(p.key()), c);
        } else {  // textures
          if (pv.is_null()) {
            m->SetTexture(std::string_view(p.key()), nullptr);
          } else if (pv.is_string()) {
            std::shared_ptr<RenderTexture> t = textures ? textures(pv.get<std::string>()) : nullptr;
            if (!t) {
              error = where + "no texture named \"" + pv.get<std::string>() + "\"";
              return nullptr;
            }
            m->SetTexture(std::string_view(p.key()), std::move(t));
          } else {
            error = where + "expected a texture name or null, found " + JsonTypeName(pv);
            return nullptr;
          }
        }
      }
    } else {
      error = "unknown member \"" + key + "\"";
      return nullptr;
    }
  }
  if (!haveShader) {
    error = "missing \"shader\"";
    return nullptr;
  }
  return m;
}

}  // namespace hue
